#include "game/online/PlatformUtil.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/Settings.h"
#include "engine/base/Device.h"
#include "engine/base/FileUtils.h"
#include "game/online/OpenUrl.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/support/NullPlatform.h"
#include "tests/support/TempDir.h"

namespace {

using Calls = std::vector<std::string>;

class PlatformUtilTest : public kvlma::test::TempDirTest {
protected:
    kvlma::test::NullPlatform phone;
    // Declared after phone because members initialise in declaration order and this reference
    // binds to a field of it.
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
};

TEST_F(PlatformUtilTest, CachePathIsTheWritableFolderWithItsSeparator) {
    engine::FileUtils::getInstance()->setWritablePath(tempPath().string());
    EXPECT_EQ(PlatformUtil::getCachePath(), tempDir());
    EXPECT_EQ(PlatformUtil::getCachePath() + "data.db", tempDir() + "data.db");
}

TEST_F(PlatformUtilTest, ConnectionStatusAboveZeroIsOnlineAndAMissingMethodIsOffline) {
    EXPECT_EQ(PlatformUtil::getConnectionStatus(), 1) << "the desktop activity is online by default";
    struct Case {
        int status;
        bool connected;
    };
    for (const Case c : {Case{-1, false}, Case{0, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(c.status);
        activity->setConnectionStatus(c.status);
        EXPECT_EQ(PlatformUtil::getConnectionStatus(), c.status);
        EXPECT_EQ(PlatformUtil::isConnected(), c.connected);
    }
    // A known online status is set first, so the 0 below can only come from the missing method and
    // not from the stored value.
    activity->setConnectionStatus(1);
    activity->removeMethod("getConnectionStatus");
    EXPECT_EQ(PlatformUtil::getConnectionStatus(), 0);
    EXPECT_FALSE(PlatformUtil::isConnected());
}

TEST_F(PlatformUtilTest, NotificationsGoToTheActivityAndAMissingMethodDoesNothing) {
    PlatformUtil::initNotification();
    PlatformUtil::cancelNotification(1);
    PlatformUtil::sendNotification("Your gold is piling up!", 86400, 1);
    PlatformUtil::cancelNotification(0);
    PlatformUtil::sendNotification("The heroes are back.", 300, 0);
    EXPECT_EQ(activity->calls(),
              (Calls{"cancelLocalNotification(1)", "showLocalNotification(Your gold is piling up!,86400,1)",
                     "cancelLocalNotification(0)", "showLocalNotification(The heroes are back.,300,0)"}));
    // Notifications are looked up by id, the last argument of sendNotification, so id 0 yields the
    // 300 second delay; at() throws if nothing was scheduled.
    EXPECT_EQ(activity->scheduledNotifications().at(0).delaySeconds, 300);

    activity->removeMethod("showLocalNotification");
    activity->removeMethod("cancelLocalNotification");
    EXPECT_NO_THROW(PlatformUtil::sendNotification("ignored", 1, 1));
    EXPECT_NO_THROW(PlatformUtil::cancelNotification(1));
    // Still the four entries from above: calls to removed methods leave no trace in the log.
    EXPECT_EQ(activity->calls().size(), 4u);
}

TEST_F(PlatformUtilTest, OpenUrlHandsPagesToTheDevice) {
    OpenUrl::exec(kvlma::settings::privacyPageUrl());
    OpenUrl::openStore();
    EXPECT_EQ(engine::Device::openedURLs(),
              (Calls{kvlma::settings::privacyPageUrl(), kvlma::settings::storePageUrl()}));
}

}  // namespace
