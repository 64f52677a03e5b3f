#include <gtest/gtest.h>

#include "game/battle/TapNumberManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "tests/support/BattleTestSupport.h"

namespace {

class TapCounterTest : public battletest::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        EventManager::getInstance()->setEventHandler<UIOnOffEvent>([this](std::shared_ptr<EventBase> e) {
            events.push_back(std::static_pointer_cast<UIOnOffEvent>(e)->isOn ? "show" : "hide");
        });
    }

    // Moves the clock, refreshes the frame clock and runs one frame.
    void frameAfter(double seconds) {
        clock->advanceSeconds(seconds);
        Util::updateNow();
        taps.onFrame(1.0f / 30.0f);
    }
    void tapAfter(double seconds) {
        clock->advanceSeconds(seconds);
        taps.tapped();
    }

    TapNumberManager taps;
    std::vector<std::string> events;
};

}  // namespace

TEST_F(TapCounterTest, SixTapsWithinASecondHideAndAQuarterSecondWithoutTapsShows) {
    for (int i = 0; i < 5; ++i) tapAfter(0.1);
    frameAfter(0.0);
    EXPECT_TRUE(events.empty());  // five taps change nothing
    tapAfter(0.1);
    frameAfter(0.0);
    EXPECT_EQ(events, (std::vector<std::string>{"hide"}));
    EXPECT_TRUE(taps.isUiHidden());

    // Tapping every 0.2 s keeps it hidden.
    for (int i = 0; i < 10; ++i) {
        tapAfter(0.2);
        frameAfter(0.0);
    }
    EXPECT_EQ(events.size(), 1u);
    frameAfter(0.24);
    EXPECT_EQ(events.size(), 1u);
    // The frame clock keeps seconds as a double, so the quarter second is compared just past it.
    frameAfter(0.02);
    EXPECT_EQ(events, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(taps.getTapCount(), 0u);
}

TEST_F(TapCounterTest, SixTapsSpreadOverMoreThanASecondNeverHide) {
    for (int i = 0; i < 6; ++i) {
        tapAfter(i == 0 ? 0.0 : 0.24);
        frameAfter(0.0);
    }
    frameAfter(0.0);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(taps.getTapCount(), 5u);  // the first fell out of the window
}

TEST_F(TapCounterTest, AnEntryExactlyOneSecondOldStaysInTheWindow) {
    tapAfter(0.0);
    for (int i = 0; i < 4; ++i) tapAfter(0.25);  // 1.0 s after the first
    tapAfter(0.0);
    frameAfter(0.0);
    EXPECT_EQ(events, (std::vector<std::string>{"hide"}));
}
