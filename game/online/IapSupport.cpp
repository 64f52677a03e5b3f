/*
 * Carries the question about un-consumed store products to the Java activity and its answer back
 * to IapManager. The question is a static Java call that returns nothing; the ids arrive
 * separately through the handler installed by registerNativeCallback, which therefore has to run
 * before the first question.
 */
#include "game/online/IapSupport.h"

#include <stdexcept>

#include "game/online/IapManager.h"
#include "platform/JavaActivity.h"

namespace {

constexpr const char* kMethod = "getUnConsumedItemName";
constexpr const char* kSignature = "([Ljava/lang/String;)V";

}  // namespace

void IapSupport::getUnConsumedItemName(const std::vector<std::string>& productIds) {
    platform::JavaActivity& activity = platform::javaActivity();
    if (!activity.getStaticMethodInfo(kMethod, kSignature)) throw std::runtime_error("failed");
    activity.callStaticVoidMethod(kMethod, kSignature, {platform::JavaValue{productIds}});
}

void IapSupport::onUnConsumedItemsReturned(const std::vector<std::string>& productIds) {
    const std::vector<std::string> ids(productIds.begin(), productIds.end());
    IapManager::getInstance()->onProductIdReturned(ids);
}

void IapSupport::registerNativeCallback() {
    platform::JavaNatives::setUnConsumedItemsHandler(&IapSupport::onUnConsumedItemsReturned);
}
