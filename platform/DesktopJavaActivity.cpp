/*
 * Plays the Java side with a table of C++ functions keyed by method name. Both call entry points
 * go through one routine that checks name, signature, result type and arguments, records the call
 * and then runs the function. Answers that come later are posted for delivery and return through
 * JavaNatives, while notifications and the connection status are handled at once from members.
 */
#include "platform/DesktopJavaActivity.h"

#include <algorithm>
#include <stdexcept>

namespace platform {
namespace {

std::string describe(const JavaValue& value) {
    if (const int* i = std::get_if<int>(&value)) return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&value)) return *s;
    std::string joined = "[";
    for (const auto& s : std::get<std::vector<std::string>>(value)) joined += (joined.size() > 1 ? "|" : "") + s;
    return joined + "]";
}

// A parameter type other than these three matches no value, so a new method taking, say, "Z" needs
// a case here before it can be called.
bool matches(const std::string& type, const JavaValue& value) {
    if (type == "I") return std::holds_alternative<int>(value);
    if (type == "Ljava/lang/String;") return std::holds_alternative<std::string>(value);
    if (type == "[Ljava/lang/String;") return std::holds_alternative<std::vector<std::string>>(value);
    return false;
}

}  // namespace

DesktopJavaActivity::DesktopJavaActivity() {
    methods_["getUnConsumedItemName"] = {
        "([Ljava/lang/String;)V", [this](const std::vector<JavaValue>& args) {
            // The store is asked which of these products are owned and not consumed; it answers later.
            std::vector<std::string> owned;
            for (const auto& id : std::get<std::vector<std::string>>(args[0])) {
                // The answer follows the order of the ids asked for, not of the scripted ones.
                if (std::find(unConsumed_.begin(), unConsumed_.end(), id) != unConsumed_.end()) owned.push_back(id);
            }
            // The list is captured by value because it is a local that is gone by the time the
            // delivery runs.
            delivery_.post([owned] { JavaNatives::returnUnConsumedItems(owned); });
            return 0;
        }};
    methods_["initInters"] = {"()V", [](const std::vector<JavaValue>&) { return 0; }};
    methods_["showInters"] = {
        "(I)V", [this](const std::vector<JavaValue>&) {
            // The outcome is fixed when the interstitial is shown; changing the script before the
            // delivery does not alter it.
            const bool fails = interstitialFails_;
            delivery_.post([fails] { fails ? JavaNatives::interstitialError() : JavaNatives::interstitialClosed(); });
            return 0;
        }};
    methods_["showLocalNotification"] = {
        "(Ljava/lang/String;II)V", [this](const std::vector<JavaValue>& args) {
            // Arguments arrive as text, delay, id. Scheduling an id again replaces its earlier
            // text and delay.
            notifications_[std::get<int>(args[2])] = {std::get<std::string>(args[0]), std::get<int>(args[1])};
            return 0;
        }};
    methods_["cancelLocalNotification"] = {"(I)V", [this](const std::vector<JavaValue>& args) {
                                               notifications_.erase(std::get<int>(args[0]));
                                               return 0;
                                           }};
    methods_["getConnectionStatus"] = {"()I", [this](const std::vector<JavaValue>&) { return connectionStatus_; }};
}

bool DesktopJavaActivity::getStaticMethodInfo(const std::string& name, const std::string& signature) const {
    const auto it = methods_.find(name);
    // A name has one signature here, and the text must match exactly, so overloads cannot coexist.
    return it != methods_.end() && it->second.signature == signature;
}

void DesktopJavaActivity::callStaticVoidMethod(const std::string& name, const std::string& signature,
                                               const std::vector<JavaValue>& args) {
    invoke(name, signature, args, 'V');
}

int DesktopJavaActivity::callStaticIntMethod(const std::string& name, const std::string& signature,
                                             const std::vector<JavaValue>& args) {
    return invoke(name, signature, args, 'I');
}

int DesktopJavaActivity::invoke(const std::string& name, const std::string& signature,
                                const std::vector<JavaValue>& args, char expectedReturn) {
    if (!getStaticMethodInfo(name, signature))
        throw std::logic_error("the activity has no static method " + name + " " + signature);
    std::string returnType;
    const auto types = javaParameterTypes(signature, &returnType);
    // For example, "getConnectionStatus" "()I" called through the void entry point gives "I"
    // against "V" and throws.
    if (returnType != std::string(1, expectedReturn))
        throw std::logic_error(name + " " + signature + " called for the wrong result type");
    // The counts must agree before the loop below indexes args; the method bodies then read their
    // arguments without checks of their own.
    if (types.size() != args.size())
        throw std::logic_error(name + " " + signature + " called with the wrong arguments");
    for (std::size_t i = 0; i < types.size(); ++i) {
        if (!matches(types[i], args[i]))
            throw std::logic_error(name + " " + signature + " called with the wrong arguments");
    }
    std::string record = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (i > 0) record += ',';
        record += describe(args[i]);
    }
    // With 1000 kept calls, the record grows to 2000, then drops its oldest 1000 and continues at
    // 1001. Trimming in blocks avoids shifting the whole vector on every call.
    if (calls_.size() >= kKeptCalls * 2)
        calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(kKeptCalls));
    // Recorded after the checks and before the body, so a rejected call leaves no record.
    calls_.push_back(record + ")");
    return methods_.at(name).body(args);
}

}  // namespace platform
