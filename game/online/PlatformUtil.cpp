/*
 * Forwards device requests to static methods of the Java activity, naming each by its name and JNI
 * signature. Each call first looks the method up and falls back to doing nothing, or to status 0,
 * when the lookup fails. The cache path comes from the engine instead, without touching Java.
 */
#include "game/online/PlatformUtil.h"

#include "engine/base/FileUtils.h"
#include "platform/JavaActivity.h"

namespace {

constexpr const char* kShowNotification = "showLocalNotification";
// JNI notation for a String and two ints returning void. It must match the Java method exactly,
// and the argument list below must keep the same order: text, delay, id.
constexpr const char* kShowNotificationSignature = "(Ljava/lang/String;II)V";
constexpr const char* kCancelNotification = "cancelLocalNotification";
constexpr const char* kCancelNotificationSignature = "(I)V";
constexpr const char* kConnectionStatus = "getConnectionStatus";
constexpr const char* kConnectionStatusSignature = "()I";

}  // namespace

std::string PlatformUtil::getCachePath() { return engine::FileUtils::getInstance()->getWritablePath(); }

void PlatformUtil::initNotification() {}

void PlatformUtil::sendNotification(const std::string& text, int delaySeconds, int id) {
    auto& activity = platform::javaActivity();
    if (!activity.getStaticMethodInfo(kShowNotification, kShowNotificationSignature)) return;
    activity.callStaticVoidMethod(
        kShowNotification, kShowNotificationSignature,
        {platform::JavaValue{text}, platform::JavaValue{delaySeconds}, platform::JavaValue{id}});
}

void PlatformUtil::cancelNotification(int id) {
    auto& activity = platform::javaActivity();
    if (!activity.getStaticMethodInfo(kCancelNotification, kCancelNotificationSignature)) return;
    activity.callStaticVoidMethod(kCancelNotification, kCancelNotificationSignature, {platform::JavaValue{id}});
}

int PlatformUtil::getConnectionStatus() {
    auto& activity = platform::javaActivity();
    // The fallback 0 makes isConnected() false.
    if (!activity.getStaticMethodInfo(kConnectionStatus, kConnectionStatusSignature)) return 0;
    return activity.callStaticIntMethod(kConnectionStatus, kConnectionStatusSignature, {});
}

bool PlatformUtil::isConnected() { return getConnectionStatus() > 0; }
