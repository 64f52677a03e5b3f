#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/Manager.h"
#include "game/core/EventSubscription.h"

class CustomDialog;

// The supply drops of the battle: a container drops in at intervals, stays a while, warns that it is
// about to leave and leaves unless the player taps it (the head-up display's supply button) first.
// A tap draws a reward (Supply::getAppearingSupply) and shows it in a dialog; the video kinds offer a
// rewarded movie for a larger reward. The cycle waits while a reward is being handed out and starts
// over when it is granted or declined.
class SupplyManager : public Manager, public std::enable_shared_from_this<SupplyManager> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // The cycle's states.
    static constexpr int STATE_IDLE = 0;     // nothing on screen
    static constexpr int STATE_DROPPED = 1;  // the drop is offered
    static constexpr int STATE_LEAVING = 2;  // offered, with the alert shown
    static constexpr int STATE_TAKEN = 3;    // a reward dialog or video is in progress

    SupplyManager();
    virtual ~SupplyManager();
    SupplyManager(const SupplyManager&) = delete;
    SupplyManager& operator=(const SupplyManager&) = delete;

    // Manager: the first drop comes after 50 to 99 whole seconds (from the random device).
    void run() override;
    // The cycle; stands still at the last level and until the skills tutorial was shown.
    void onFrame(float dt) override;
    // Grants the reward of the kind taken, then the next drop comes after a full interval. Acts only
    // while a taken drop waits for its reward, so one drop is granted once.
    virtual void getSupply(int kind);

    void setTimer(float seconds) { timer = seconds; }
    // The head-up display's supply button: takes the drop, draws its reward and shows the dialog.
    // Ignored unless a drop is offered.
    void onSupplyButtonTouched();
    // The video offer of the video kinds: yes plays a rewarded movie, no starts the cycle over.
    void videoReward(int kind, const std::string& message);

    // The amount of a kind: the gold of the current level times 50 (or 500 for video gold), the
    // diamonds and relics of the kind; 0 for the skill kinds.
    static BigInt getRewardNum(int kind);
    // The kind's message in the current language with its "(num)" shown in short form.
    static std::string getSupplyMessage(int kind, const BigInt& amount);

    int getSupplyState() const { return supplyState; }
    float getTimer() const { return timer; }

private:
    void supplyDrop();
    void supplyDropAlert();
    void supplyDropEnd();
    void supplyDropGet();
    // Back to waiting with a full interval: a declined offer, or a video that paid nothing.
    void restartCycle();
    // The reward dialog on screen, held until one of its buttons answers it.
    void holdOffer(CustomDialog* dialog);
    void releaseOffer();
    // A mission clear closes the battle's dialogs without their buttons: an unanswered reward
    // dialog then starts the cycle over, so the drops go on.
    void onMissionClear();

    int supplyState = STATE_IDLE;
    float timer = 0.0f;
    CustomDialog* offer = nullptr;    // retained while it is set
    EventSubscription missionClears;  // last: it goes first
};
