/*
 * Keeps the times of recent taps in order, oldest first, and switches the interface off or on as
 * they crowd or cease. Each frame drops expired entries from the front, so the size of the queue
 * is the tap count of the window.
 */
#include "game/battle/TapNumberManager.h"

#include <memory>

#include "engine/base/Clock.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"

namespace {

void postUiOnOff(bool isOn) {
    if (EventManager* events = EventManager::getInstance()) events->sendEvent(std::make_shared<UIOnOffEvent>(isOn));
}

double nanosOf(const TapNumberManager::TimePoint& point) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(point.time_since_epoch()).count());
}

}  // namespace

void TapNumberManager::tapped() { tapTimes.push_back(engine::now()); }

void TapNumberManager::onFrame(float /*dt*/) {
    const double now = Util::now() * 1e9;
    if (!uiHidden) {
        // The window in whole milliseconds, compared in nanoseconds: an entry exactly 1 s old stays.
        const double window = static_cast<double>(static_cast<int>(Define::TIME_FOR_UI_CLOSE * 1000)) * 1e6;
        while (!tapTimes.empty() && now - nanosOf(tapTimes.front()) > window) tapTimes.pop_front();
        // The comparison is strict: with a limit of 5, the sixth tap hides the interface.
        if (static_cast<int>(tapTimes.size()) > Define::TAP_NUM_FOR_UI_CLOSE) {
            uiHidden = true;
            postUiOnOff(false);
        }
        return;
    }
    const double quiet = static_cast<double>(static_cast<int>(Define::NON_TAP_TIME_FOR_UI_OPEN * 1000)) * 1e6;
    // Older taps are discarded until a recent one turns up; only an emptied queue brings the
    // interface back.
    while (!tapTimes.empty()) {
        if (now - nanosOf(tapTimes.front()) < quiet) return;  // a tap within the last quarter second
        tapTimes.pop_front();
    }
    uiHidden = false;
    postUiOnOff(true);
}
