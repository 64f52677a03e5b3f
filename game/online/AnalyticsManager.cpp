/*
 * Forwards screen, level and spending reports and the session's start and stop to the analytics
 * plug-in, which the constructor initialises before any other call can reach it.
 */
#include "game/online/AnalyticsManager.h"

#include "platform/AnalyticsPlugin.h"

AnalyticsManager::AnalyticsManager() {
    // init() comes first, as startSession() already works on the initialised plug-in.
    platform::analyticsPlugin().init();
    platform::analyticsPlugin().startSession();
}

void AnalyticsManager::logScreen(const std::string& screenName) {
    platform::analyticsPlugin().logScreen(screenName);
    platform::analyticsPlugin().dispatchHits();
}

void AnalyticsManager::logLevel(int level) { logScreen("Level:" + std::to_string(level)); }

void AnalyticsManager::logDiamondUse(const std::string& label, int value) {
    platform::analyticsPlugin().logEvent("Game", "DiamondUse", label, value);
    platform::analyticsPlugin().dispatchHits();
}

void AnalyticsManager::toBackground() { platform::analyticsPlugin().stopSession(); }

void AnalyticsManager::toForeground() { platform::analyticsPlugin().startSession(); }
