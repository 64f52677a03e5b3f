/*
 * Follows a desktop analytics session from init to stop, checking that logged screens and events
 * wait in a pending list until dispatchHits moves them to the sent list, while a separate log
 * records the calls themselves.
 */
#include <gtest/gtest.h>

#include "platform/DesktopAnalyticsPlugin.h"

namespace {

TEST(DesktopAnalyticsPlugin, RecordsCallsAndSendsHitsOnlyWhenDispatched) {
    platform::DesktopAnalyticsPlugin analytics;
    analytics.init();
    analytics.startSession();
    EXPECT_TRUE(analytics.inSession());
    analytics.logScreen("Level:12");
    analytics.logEvent("Game", "DiamondUse", "ReviveNPC3", 50);
    EXPECT_EQ(analytics.pendingHits(),
              (std::vector<std::string>{"screen:Level:12", "event:Game,DiamondUse,ReviveNPC3,50"}));
    EXPECT_TRUE(analytics.sentHits().empty());

    analytics.dispatchHits();
    EXPECT_TRUE(analytics.pendingHits().empty());
    EXPECT_EQ(analytics.sentHits().size(), 2u);
    analytics.stopSession();
    EXPECT_FALSE(analytics.inSession());
    // Queries such as inSession and pendingHits are not logged, and dispatching does not empty
    // this log.
    EXPECT_EQ(analytics.calls(),
              (std::vector<std::string>{"init", "startSession", "logScreen(Level:12)",
                                        "logEvent(Game,DiamondUse,ReviveNPC3,50)", "dispatchHits", "stopSession"}));
}

}  // namespace
