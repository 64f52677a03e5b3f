#pragma once

#include <memory>
#include <string>

// The analytics plug-in: screen views and events, sent in batches when dispatched.
namespace platform {

class AnalyticsPlugin {
public:
    virtual ~AnalyticsPlugin() = default;
    virtual void init() = 0;
    virtual void startSession() = 0;
    virtual void stopSession() = 0;
    virtual void logScreen(const std::string& screenName) = 0;
    virtual void logEvent(const std::string& category, const std::string& action, const std::string& label,
                          int value) = 0;
    // Sends the hits logged so far.
    virtual void dispatchHits() = 0;
};

// The plug-in in force: a desktop plug-in until another is installed. Game thread only.
AnalyticsPlugin& analyticsPlugin();
void installAnalyticsPlugin(std::shared_ptr<AnalyticsPlugin> plugin);  // nullptr installs a fresh desktop one

}  // namespace platform
