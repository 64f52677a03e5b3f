#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/Delivery.h"
#include "platform/JavaActivity.h"

namespace platform {

// The Java activity on this machine. It has the activity's six static methods:
//   "getUnConsumedItemName" "([Ljava/lang/String;)V"  answers through JavaNatives::returnUnConsumedItems
//                                                      with the scripted owned ids among those asked
//   "initInters" "()V", "showInters" "(I)V"            the Java side's interstitials; a shown one reports
//                                                      JavaNatives::interstitialClosed (or Error) later
//   "showLocalNotification" "(Ljava/lang/String;II)V"  schedules (text, delay in seconds, id)
//   "cancelLocalNotification" "(I)V"                   withdraws the id
//   "getConnectionStatus" "()I"                        the scripted status, 1 (online) by default
// Every invocation is recorded; tests remove methods to play an activity that lacks them.
class DesktopJavaActivity final : public JavaActivity {
public:
    struct Notification {
        std::string text;
        int delaySeconds = 0;
        bool operator==(const Notification&) const = default;
    };

    DesktopJavaActivity();

    bool getStaticMethodInfo(const std::string& name, const std::string& signature) const override;
    void callStaticVoidMethod(const std::string& name, const std::string& signature,
                              const std::vector<JavaValue>& args) override;
    int callStaticIntMethod(const std::string& name, const std::string& signature,
                            const std::vector<JavaValue>& args) override;

    // Scripting.
    void removeMethod(const std::string& name) { methods_.erase(name); }
    void setConnectionStatus(int status) { connectionStatus_ = status; }
    void setUnConsumedProductIds(std::vector<std::string> productIds) { unConsumed_ = std::move(productIds); }
    void setInterstitialFails(bool fails) { interstitialFails_ = fails; }

    // Records: "<method>(<arguments joined by ','>)", string arrays as "[a|b]", in call order; the
    // latest kKeptCalls to kKeptCalls * 2 of them, so that a game that runs for days keeps no more.
    static constexpr std::size_t kKeptCalls = 1000;
    const std::vector<std::string>& calls() const { return calls_; }
    // Notifications scheduled and not cancelled, by id.
    const std::map<int, Notification>& scheduledNotifications() const { return notifications_; }

private:
    struct Method {
        std::string signature;
        std::function<int(const std::vector<JavaValue>&)> body;
    };

    int invoke(const std::string& name, const std::string& signature, const std::vector<JavaValue>& args,
               char expectedReturn);

    std::map<std::string, Method> methods_;
    std::vector<std::string> calls_;
    std::map<int, Notification> notifications_;
    std::vector<std::string> unConsumed_;
    int connectionStatus_ = 1;
    bool interstitialFails_ = false;
    Delivery delivery_;
};

}  // namespace platform
