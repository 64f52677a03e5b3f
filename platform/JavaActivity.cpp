/*
 * Holds the one activity the process calls into and the handlers for what Java reports back, and
 * splits method signatures into types. Reports hop to the game thread, where the handler current
 * at that moment is copied under the mutex and run after it is released. An empty handler means
 * the report is dropped.
 */
#include "platform/JavaActivity.h"

#include <mutex>
#include <stdexcept>

#include "engine/base/GameThread.h"
#include "platform/DesktopJavaActivity.h"

namespace platform {
namespace {

std::shared_ptr<JavaActivity>& installed() {
    // Allocated once and never deleted, so it can still be used while other static objects are
    // being destroyed at exit.
    static auto* activity = new std::shared_ptr<JavaActivity>();
    return *activity;
}

struct Handlers {
    std::mutex mutex;
    JavaNatives::ProductIdsHandler unConsumed;
    JavaNatives::NotifyHandler closed;
    JavaNatives::NotifyHandler error;
};

Handlers& handlers() {
    static auto* h = new Handlers;
    return *h;
}

// Parses one type at signature[pos], advancing pos.
std::string parseType(const std::string& signature, std::size_t& pos) {
    // Marks the place before any '[', so the returned text keeps the array prefix, as in
    // "[Ljava/lang/String;".
    const std::size_t start = pos;
    while (pos < signature.size() && signature[pos] == '[') ++pos;
    if (pos >= signature.size()) throw std::invalid_argument("malformed Java signature " + signature);
    const char c = signature[pos];
    if (c == 'L') {
        const auto end = signature.find(';', pos);
        if (end == std::string::npos) throw std::invalid_argument("malformed Java signature " + signature);
        // Steps past the ';', which belongs to the class type.
        pos = end + 1;
    } else if (std::string("ZBCSIJFDV").find(c) != std::string::npos) {
        ++pos;
    } else {
        throw std::invalid_argument("malformed Java signature " + signature);
    }
    return signature.substr(start, pos - start);
}

}  // namespace

JavaActivity& javaActivity() {
    // The desktop activity is created on first use unless one was installed earlier.
    if (!installed()) installed() = std::make_shared<DesktopJavaActivity>();
    return *installed();
}

void installJavaActivity(std::shared_ptr<JavaActivity> activity) {
    // Null does not leave the slot empty: it puts in a fresh desktop activity, without the old
    // one's records or scripting.
    installed() = activity ? std::move(activity) : std::make_shared<DesktopJavaActivity>();
}

void JavaNatives::setUnConsumedItemsHandler(ProductIdsHandler handler) {
    std::lock_guard lock(handlers().mutex);
    handlers().unConsumed = std::move(handler);
}

void JavaNatives::setInterstitialClosedHandler(NotifyHandler handler) {
    std::lock_guard lock(handlers().mutex);
    handlers().closed = std::move(handler);
}

void JavaNatives::setInterstitialErrorHandler(NotifyHandler handler) {
    std::lock_guard lock(handlers().mutex);
    handlers().error = std::move(handler);
}

// The handler is read when the call runs on the game thread, so one registered in between is used.
void JavaNatives::returnUnConsumedItems(std::vector<std::string> productIds) {
    engine::runOnGameThread([ids = std::move(productIds)] {
        ProductIdsHandler handler;
        {
            std::lock_guard lock(handlers().mutex);
            // Copied so that the lock is gone before the handler runs; a handler that registers
            // another one would otherwise lock the same mutex twice.
            handler = handlers().unConsumed;
        }
        if (handler) handler(ids);
    });
}

void JavaNatives::interstitialClosed() {
    engine::runOnGameThread([] {
        NotifyHandler handler;
        {
            std::lock_guard lock(handlers().mutex);
            handler = handlers().closed;
        }
        if (handler) handler();
    });
}

void JavaNatives::interstitialError() {
    engine::runOnGameThread([] {
        NotifyHandler handler;
        {
            std::lock_guard lock(handlers().mutex);
            handler = handlers().error;
        }
        if (handler) handler();
    });
}

// Splits the text between the parentheses one type at a time. "(Ljava/lang/String;II)V" gives
// "Ljava/lang/String;", "I" and "I", with "V" as the result type; "()I" gives an empty list.
std::vector<std::string> javaParameterTypes(const std::string& signature, std::string* returnType) {
    if (signature.empty() || signature[0] != '(') throw std::invalid_argument("malformed Java signature " + signature);
    std::vector<std::string> types;
    std::size_t pos = 1;
    while (pos < signature.size() && signature[pos] != ')') {
        std::string type = parseType(signature, pos);
        // The type parser accepts "V" because results use it, so a void parameter has to be
        // refused here.
        if (type == "V") throw std::invalid_argument("malformed Java signature " + signature);
        types.push_back(std::move(type));
    }
    // The loop also stops at the end of the text, which means the ')' never came.
    if (pos >= signature.size()) throw std::invalid_argument("malformed Java signature " + signature);
    ++pos;
    const std::string result = parseType(signature, pos);
    // Anything after the result type is an error, as in "()VI".
    if (pos != signature.size()) throw std::invalid_argument("malformed Java signature " + signature);
    // Written only once the whole signature has parsed, so a throw leaves the caller's string as
    // it was.
    if (returnType != nullptr) *returnType = result;
    return types;
}

}  // namespace platform
