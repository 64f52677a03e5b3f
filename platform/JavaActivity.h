#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

// The application's Java activity, reached through static methods looked up by name and Java
// signature, and the native callbacks it makes back into the library.
namespace platform {

// An argument of a static method: int ("I"), a string ("Ljava/lang/String;") or an array of
// strings ("[Ljava/lang/String;").
using JavaValue = std::variant<int, std::string, std::vector<std::string>>;

class JavaActivity {
public:
    virtual ~JavaActivity() = default;
    // Whether the activity has a static method of that name and signature.
    virtual bool getStaticMethodInfo(const std::string& name, const std::string& signature) const = 0;
    // Calls a method that getStaticMethodInfo found; the arguments must match its signature (a missing
    // method or a mismatch throws std::logic_error, where the phone would abort).
    virtual void callStaticVoidMethod(const std::string& name, const std::string& signature,
                                      const std::vector<JavaValue>& args) = 0;
    virtual int callStaticIntMethod(const std::string& name, const std::string& signature,
                                    const std::vector<JavaValue>& args) = 0;
};

// The activity in force: a desktop activity until another is installed. Game thread only.
JavaActivity& javaActivity();
void installJavaActivity(std::shared_ptr<JavaActivity> activity);  // nullptr installs a fresh desktop one

// The library's native entry points that the activity calls. They may be called from any thread:
// each hands its call to the game thread, where the handler the game registered runs (none
// registered: the call is dropped).
class JavaNatives {
public:
    using ProductIdsHandler = std::function<void(const std::vector<std::string>& productIds)>;
    using NotifyHandler = std::function<void()>;

    static void setUnConsumedItemsHandler(ProductIdsHandler handler);
    static void setInterstitialClosedHandler(NotifyHandler handler);
    static void setInterstitialErrorHandler(NotifyHandler handler);

    // The owned but unconsumed store product ids, in the activity's order.
    static void returnUnConsumedItems(std::vector<std::string> productIds);
    static void interstitialClosed();
    static void interstitialError();
};

// The parameter types of a Java method signature, e.g. "(Ljava/lang/String;II)V" gives
// {"Ljava/lang/String;", "I", "I"}; the return type goes to *returnType when given. Throws
// std::invalid_argument for a malformed signature.
std::vector<std::string> javaParameterTypes(const std::string& signature, std::string* returnType = nullptr);

}  // namespace platform
