#pragma once

#include <string>
#include <vector>

#include "platform/AnalyticsPlugin.h"

namespace platform {

// Analytics on this machine: records every call, and keeps the hits logged since the last dispatch
// apart from those already sent.
class DesktopAnalyticsPlugin final : public AnalyticsPlugin {
public:
    void init() override;
    void startSession() override;
    void stopSession() override;
    void logScreen(const std::string& screenName) override;
    void logEvent(const std::string& category, const std::string& action, const std::string& label, int value) override;
    void dispatchHits() override;

    // "init", "startSession", "stopSession", "logScreen(<name>)",
    // "logEvent(<category>,<action>,<label>,<value>)", "dispatchHits", in call order.
    const std::vector<std::string>& calls() const { return calls_; }
    // Hits as "screen:<name>" and "event:<category>,<action>,<label>,<value>".
    const std::vector<std::string>& pendingHits() const { return pending_; }
    const std::vector<std::string>& sentHits() const { return sent_; }
    bool inSession() const { return inSession_; }

private:
    std::vector<std::string> calls_;
    std::vector<std::string> pending_;
    std::vector<std::string> sent_;
    bool inSession_ = false;
};

}  // namespace platform
