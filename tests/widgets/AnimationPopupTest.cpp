// The animation popup over a bare scene, playing a 1 s fixture animation (60 frames at 60 fps,
// user data 1 at frame 15, user data 2 at frame 30).
#include "game/widgets/AnimationPopup.h"

#include <gtest/gtest.h>

#include "engine/anim/Player.h"
#include "engine/ui/Button.h"
#include "game/core/Define.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using engine::ui::Widget;
using widgettest::stepFrames;

class AnimationPopupTest : public widgettest::WidgetTest {
protected:
    void SetUp() override {
        WidgetTest::SetUp();
        auto* button = engine::ui::Button::create();
        button->setScale9Enabled(true);
        button->setContentSize(engine::Size(540, 960));
        button->setAnchorPoint(engine::Vec2(0, 0));
        button->addTouchEventListener([this](engine::Ref*, Widget::TouchEventType type) {
            if (type == Widget::TouchEventType::ENDED) ++taps;
        });
        layer->addChild(button);
    }
    // Did a tap on the screen get through to the button below?
    bool tapPasses() {
        const int before = taps;
        engine::Input::tap(1, engine::Vec2(100, 100));
        return taps > before;
    }
    static AnimationPopup* play(const std::string& animation, bool blocking) {
        return AnimationPopup::create("effect_test", "effect_test", "ani_test/" + animation, blocking);
    }
    int taps = 0;
};

TEST_F(AnimationPopupTest, BlocksUntilUserDataTwoRunsTheCallbackAtOneAndGoesAfterItsEnd) {
    AnimationPopup* popup = play("0", true);
    ASSERT_NE(popup, nullptr);
    popup->retain();
    EXPECT_EQ(popup->getParent(), layer);
    EXPECT_EQ(popup->getLocalZOrder(), Define::ZORDER_ANIMATION);
    EXPECT_EQ(popup->getPosition(), engine::Vec2(270, 480));
    ASSERT_NE(popup->getPlayer(), nullptr);
    EXPECT_EQ(popup->getPlayer()->getParent(), popup);
    int calls = 0;
    popup->setCallback([&] { ++calls; });

    stepFrames(7);  // 0.233 s: before frame 15
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(tapPasses());
    stepFrames(1);  // 0.267 s: frame 15 reached
    EXPECT_EQ(calls, 1);
    stepFrames(6);  // 0.467 s: before frame 30
    EXPECT_FALSE(tapPasses());
    stepFrames(2);  // 0.533 s: frame 30 reached
    EXPECT_TRUE(tapPasses());

    stepFrames(13);  // 0.967 s: the last frame (59, at 0.983 s) is not reached yet
    EXPECT_EQ(popup->getParent(), layer);
    EXPECT_NE(popup->getPlayer(), nullptr);
    stepFrames(2);  // the play passed its last frame: the popup goes at the next update
    EXPECT_EQ(popup->getPlayer(), nullptr);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_EQ(calls, 1);
    popup->release();
}

TEST_F(AnimationPopupTest, BlockingWithoutReleaseKeyBlocksForTheWholePlay) {
    AnimationPopup* popup = play("no_release", true);
    popup->retain();
    stepFrames(29);
    EXPECT_FALSE(tapPasses());
    stepFrames(3);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_TRUE(tapPasses());
    popup->release();
}

TEST_F(AnimationPopupTest, NonBlockingLetsTouchesThroughAndGoesWithoutACallback) {
    AnimationPopup* popup = play("0", false);
    popup->retain();
    EXPECT_TRUE(tapPasses());
    stepFrames(32);
    EXPECT_EQ(popup->getParent(), nullptr);
    popup->release();
}

TEST_F(AnimationPopupTest, CallerEndCallbackTakesOverTheEnd) {
    AnimationPopup* popup =
        AnimationPopup::createByPath("spritestudio/effect_test/effect_test.ssbp", "ani_test/0", false);
    ASSERT_NE(popup, nullptr);
    int ends = 0;
    popup->getPlayer()->setPlayEndCallback([&](ss::Player*) { ++ends; });
    popup->retain();
    stepFrames(40);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(popup->getParent(), layer);  // the popup no longer removes itself
    EXPECT_NE(popup->getPlayer(), nullptr);
    popup->removeFromParent();
    popup->release();
}

TEST_F(AnimationPopupTest, OneBearerPerNameAndRemoveByName) {
    AnimationPopup* first = play("0", false);
    first->retain();
    first->setName("skill_effect_3");
    AnimationPopup* second = play("0", false);
    second->setName("skill_effect_3");
    EXPECT_EQ(first->getParent(), nullptr);                           // gone at once
    EXPECT_EQ(AnimationPopup::findByName("skill_effect_3"), second);  // its exit left the newcomer's entry
    first->release();

    AnimationPopup::removeByName("no_such_popup");
    EXPECT_EQ(second->getParent(), layer);
    second->setName("");  // an empty name changes nothing
    EXPECT_EQ(second->getName(), "skill_effect_3");

    AnimationPopup::removeByName("skill_effect_3");
    EXPECT_EQ(AnimationPopup::findByName("skill_effect_3"), nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 1u);  // only the screen button is left
}

TEST_F(AnimationPopupTest, AnimationThatCannotPlayDoesNotStayOnScreen) {
    AnimationPopup* popup = play("no_such_animation", true);
    ASSERT_NE(popup, nullptr);
    popup->retain();
    stepFrames(1);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_TRUE(tapPasses());
    popup->release();
}

}  // namespace
