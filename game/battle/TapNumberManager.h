#pragma once

#include <chrono>
#include <deque>

#include "game/battle/Manager.h"

// Watches the rhythm of accepted taps: six taps within one second hide the menus and overlays
// (UIOnOffEvent false); a quarter second without a tap shows them again (UIOnOffEvent true).
class TapNumberManager : public Manager {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    TapNumberManager() = default;
    virtual ~TapNumberManager() = default;

    void run() override {}
    bool onTouchBegan(engine::Touch* /*touch*/) override { return false; }
    void onTouchMoved(engine::Touch* /*touch*/) override {}
    void onTouchEnded(engine::Touch* /*touch*/) override {}
    // Compares the recorded taps with the cached frame clock; dt is not used.
    void onFrame(float dt) override;

    // Records an accepted tap at the wall clock's present instant.
    void tapped();

    bool isUiHidden() const { return uiHidden; }
    std::size_t getTapCount() const { return tapTimes.size(); }

private:
    std::deque<TimePoint> tapTimes;
    bool uiHidden = false;
};
