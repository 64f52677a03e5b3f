#pragma once

#include <string>

#include "game/core/Singleton.h"

// Reports screen views, reached levels and diamond spending to the analytics plug-in. It keeps no
// state: every report is dispatched at once.
class AnalyticsManager : public Singleton<AnalyticsManager> {
    friend class Singleton<AnalyticsManager>;

public:
    void logScreen(const std::string& screenName);
    // The screen "Level:<level>", e.g. "Level:12".
    void logLevel(int level);
    // The event ("Game", "DiamondUse", label, value).
    void logDiamondUse(const std::string& label, int value);
    void toBackground();  // stops the session
    void toForeground();  // starts a new session

private:
    AnalyticsManager();  // initialises the plug-in and starts a session
};
