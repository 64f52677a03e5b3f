/*
 * Keeps analytics in memory as text. Each call is appended to one record, and the two logging
 * calls also queue a hit that waits until a dispatch moves it to the sent list. Hits are queued
 * whether or not a session is open.
 */
#include "platform/DesktopAnalyticsPlugin.h"

namespace platform {

void DesktopAnalyticsPlugin::init() { calls_.push_back("init"); }

void DesktopAnalyticsPlugin::startSession() {
    calls_.push_back("startSession");
    inSession_ = true;
}

void DesktopAnalyticsPlugin::stopSession() {
    calls_.push_back("stopSession");
    inSession_ = false;
}

void DesktopAnalyticsPlugin::logScreen(const std::string& screenName) {
    calls_.push_back("logScreen(" + screenName + ")");
    pending_.push_back("screen:" + screenName);
}

void DesktopAnalyticsPlugin::logEvent(const std::string& category, const std::string& action, const std::string& label,
                                      int value) {
    const std::string fields = category + "," + action + "," + label + "," + std::to_string(value);
    calls_.push_back("logEvent(" + fields + ")");
    pending_.push_back("event:" + fields);
}

void DesktopAnalyticsPlugin::dispatchHits() {
    calls_.push_back("dispatchHits");
    // Appending keeps sent hits in logging order across dispatches, and the clear stops the next
    // dispatch from sending them again.
    sent_.insert(sent_.end(), pending_.begin(), pending_.end());
    pending_.clear();
}

}  // namespace platform
