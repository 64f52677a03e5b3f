#pragma once

#include <memory>

#include "platform/AdSdk.h"
#include "platform/AnalyticsPlugin.h"
#include "platform/DesktopAdSdk.h"
#include "platform/DesktopAnalyticsPlugin.h"
#include "platform/DesktopJavaActivity.h"
#include "platform/DesktopStorePlugin.h"
#include "platform/JavaActivity.h"
#include "platform/StorePlugin.h"

namespace kvlma::test {

// The phone's platform as desktop stand-ins while the object lives: a fresh Java activity,
// advertisement SDK, store plug-in and analytics plug-in, installed at once, that a test scripts and
// reads through the members. Going, it installs fresh default stand-ins in their place.
class NullPlatform {
public:
    NullPlatform() {
        platform::installJavaActivity(activity);
        platform::installAdSdk(adSdk);
        platform::installStorePlugin(store);
        platform::installAnalyticsPlugin(analytics);
    }
    ~NullPlatform() {
        platform::installAnalyticsPlugin(nullptr);
        platform::installStorePlugin(nullptr);
        platform::installAdSdk(nullptr);
        platform::installJavaActivity(nullptr);
    }
    NullPlatform(const NullPlatform&) = delete;
    NullPlatform& operator=(const NullPlatform&) = delete;

    const std::shared_ptr<platform::DesktopJavaActivity> activity = std::make_shared<platform::DesktopJavaActivity>();
    const std::shared_ptr<platform::DesktopAdSdk> adSdk = std::make_shared<platform::DesktopAdSdk>();
    const std::shared_ptr<platform::DesktopStorePlugin> store = std::make_shared<platform::DesktopStorePlugin>();
    const std::shared_ptr<platform::DesktopAnalyticsPlugin> analytics =
        std::make_shared<platform::DesktopAnalyticsPlugin>();
};

}  // namespace kvlma::test
