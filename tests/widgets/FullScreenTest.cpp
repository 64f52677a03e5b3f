// The full-screen count and the transition popup over a bare scene.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "game/core/Define.h"
#include "game/widgets/FullScreenLayer.h"
#include "game/widgets/TransitionPopup.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using engine::ui::Widget;
using widgettest::stepFrames;

class FullScreenTest : public widgettest::WidgetTest {
protected:
    // A button over the whole screen that counts finished taps.
    int* addScreenButton() {
        auto* button = engine::ui::Button::create();
        button->setScale9Enabled(true);
        button->setContentSize(engine::Size(540, 960));
        button->setAnchorPoint(engine::Vec2(0, 0));
        // Only ENDED counts, so a touch that is swallowed above the button leaves taps unchanged.
        button->addTouchEventListener([this](engine::Ref*, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED) ++taps;
        });
        layer->addChild(button);
        return &taps;
    }
    int taps = 0;
};

TEST_F(FullScreenTest, LayerCountsWhileInTheScene) {
    EXPECT_FALSE(time()->isFullScreen());
    auto* first = FullScreenLayer::create();
    auto* second = FullScreenLayer::create();
    layer->addChild(first);
    layer->addChild(second);
    EXPECT_TRUE(time()->isFullScreen());
    // One layer is still there, so the answer must stay true: a single flag cleared by the first
    // removal would fail here.
    first->removeFromParent();
    EXPECT_TRUE(time()->isFullScreen());
    second->removeFromParent();
    EXPECT_FALSE(time()->isFullScreen());

    // Leaving with the scene ends the count too.
    layer->addChild(FullScreenLayer::create());
    EXPECT_TRUE(time()->isFullScreen());
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    stepFrames(1);
    EXPECT_FALSE(time()->isFullScreen());
}

TEST_F(FullScreenTest, TransitionFadesRunsTheFunctionOnceBetweenAndRemovesItself) {
    int* screenTaps = addScreenButton();
    int calls = 0;
    // The function captures popup by reference, and popup gets its value only when create returns,
    // so the function must not run inside create.
    TransitionPopup* popup = TransitionPopup::create(
        [&] {
            ++calls;
            EXPECT_EQ(popup->getOpacity(), 255);  // the screen is dark
            EXPECT_TRUE(time()->isFullScreen());
        },
        0.1f, 0.1f);
    ASSERT_NE(popup, nullptr);
    // The popup takes itself off the layer at the end. This extra reference keeps it alive for the
    // last getParent check, and the release below gives it back.
    popup->retain();
    EXPECT_EQ(popup->getParent(), layer);
    EXPECT_EQ(popup->getLocalZOrder(), Define::ZORDER_FOREGROUND);
    EXPECT_EQ(popup->getOpacity(), 0);
    EXPECT_FALSE(time()->backKeyAllowed);
    EXPECT_TRUE(time()->isFullScreen());

    stepFrames(1);
    // One frame is 1/30 s, a third of the 0.1 s fade: 255 / 3 = 85, give or take 2 for rounding.
    EXPECT_NEAR(popup->getOpacity(), 255 / 3, 2);
    engine::Input::tap(1, engine::Vec2(100, 100));
    EXPECT_EQ(*screenTaps, 0);  // swallowed while it runs

    // 0.1 s of fade (frame 3) and 0.05 s of wait: the function runs in frame 5 (0.1667 s >= 0.15 s).
    stepFrames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(time()->backKeyAllowed);
    stepFrames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(time()->backKeyAllowed);
    engine::Input::tap(1, engine::Vec2(100, 100));
    EXPECT_EQ(*screenTaps, 1);  // touches pass again during the fade-out

    // The fade-out takes 0.1 s, or three frames. Frames 6 to 9 give it those and one to spare.
    stepFrames(1);
    EXPECT_LT(popup->getOpacity(), 255);
    stepFrames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_FALSE(time()->isFullScreen());
    popup->release();
}

TEST_F(FullScreenTest, ZeroFadeInIsBlackAtOnceAndRunsAfterTheWait) {
    int calls = 0;
    TransitionPopup* popup = TransitionPopup::create([&] { ++calls; }, 0, 0.3f);
    // With no fade-in only the wait is left, and frame 1 ends at 0.033 s, too early for the
    // function.
    stepFrames(1);
    EXPECT_EQ(popup->getOpacity(), 255);
    EXPECT_EQ(calls, 0);
    stepFrames(1);  // 2/30 s >= 0.05 s
    EXPECT_EQ(calls, 1);
}

// The function runs in frame 5 and frame 6 is the last one stepped, too soon for the 0.1 s
// fade-out to end. The full-screen count can therefore only fall because the popup leaves with the
// old scene.
TEST_F(FullScreenTest, FunctionThatReplacesTheSceneTakesThePopupAlong) {
    TransitionPopup::create([] { engine::Director::getInstance()->replaceScene(engine::Scene::create()); }, 0.1f, 0.1f);
    stepFrames(6);
    EXPECT_TRUE(time()->backKeyAllowed);
    EXPECT_FALSE(time()->isFullScreen());
}

TEST_F(FullScreenTest, TransitionTakenAwayBeforeItsFunctionGivesTheBackKeyBack) {
    int calls = 0;
    TransitionPopup::create([&] { ++calls; }, 0.5f, 0.1f);
    stepFrames(2);
    engine::Director::getInstance()->replaceScene(engine::Scene::create());
    // The scene went 0.067 s into a 0.5 s fade. These 30 frames are a full second, well past the
    // 0.55 s at which the function was due, so a call still scheduled would show up in calls.
    stepFrames(30);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(time()->backKeyAllowed);
    EXPECT_FALSE(time()->isFullScreen());
}

}  // namespace
