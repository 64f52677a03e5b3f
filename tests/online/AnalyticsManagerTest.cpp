/*
 * Checks that analytics reports leave at once and that sessions follow the app between background
 * and foreground. The desktop plugin records its calls and the hits it has sent, and the test
 * compares both as exact ordered lists.
 */
#include "game/online/AnalyticsManager.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/DesktopAnalyticsPlugin.h"
#include "tests/support/NullPlatform.h"

namespace {

using Calls = std::vector<std::string>;

TEST(AnalyticsManager, EveryReportIsDispatchedAtOnceAndSessionsFollowTheApp) {
    kvlma::test::NullPlatform phone;
    const auto& plugin = phone.analytics;

    // The first getInstance() initialises the plugin and opens a session, so the platform object
    // must exist before it.
    AnalyticsManager* analytics = AnalyticsManager::getInstance();
    EXPECT_EQ(plugin->calls(), (Calls{"init", "startSession"}));

    analytics->logLevel(12);
    analytics->logScreen("GameScene");
    analytics->logDiamondUse("ReviveNPC3", 150);
    EXPECT_TRUE(plugin->pendingHits().empty()) << "nothing waits for a later dispatch";
    EXPECT_EQ(plugin->sentHits(),
              (Calls{"screen:Level:12", "screen:GameScene", "event:Game,DiamondUse,ReviveNPC3,150"}));

    analytics->toBackground();
    EXPECT_FALSE(plugin->inSession());
    analytics->toForeground();
    EXPECT_TRUE(plugin->inSession());
    // Each report is followed by its own dispatchHits, and a return to the foreground starts a
    // session without a second init.
    EXPECT_EQ(
        plugin->calls(),
        (Calls{"init", "startSession", "logScreen(Level:12)", "dispatchHits", "logScreen(GameScene)", "dispatchHits",
               "logEvent(Game,DiamondUse,ReviveNPC3,150)", "dispatchHits", "stopSession", "startSession"}));
    EXPECT_EQ(AnalyticsManager::getInstance(), analytics);
}

}  // namespace
