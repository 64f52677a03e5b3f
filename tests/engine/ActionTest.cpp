/*
 * Checks that timed, composite and easing actions give the expected values at chosen frames. A
 * test hands an action to a node, advances the scene with stepFrames and then reads the node's
 * properties, a callback's counter or the number of running actions. Time moves only through these
 * steps of 1/30 s, so a duration of 0.1 s means three frames. Several tests chain further actions
 * onto the same node and count on the earlier ones having finished or been stopped. The easing
 * test calls the curve function directly, without a node.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/action/Animate.h"
#include "engine/action/Animation.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Vec2;
using kvlma::test::kFrame;
using kvlma::test::stepFrames;

// Gives a test a node already attached to a layer of a running scene, ready for actions.
// GoogleTest builds a new fixture object and calls SetUp for each TEST_F, so these pointers are
// set anew each time.
class ActionTest : public testing::Test {
protected:
    void SetUp() override {
        layer_ = kvlma::test::runSceneWithLayer();
        node_ = engine::Node::create();
        layer_->addChild(node_);
    }
    // The fixture takes no reference on either object and frees neither; both are for use while
    // the scene holds them.
    engine::Layer* layer_ = nullptr;
    engine::Node* node_ = nullptr;
};

TEST_F(ActionTest, IntervalActionValuesAtChosenFrames) {
    struct Case {
        const char* name;
        // A factory rather than a ready action, so that the action is created after the node has
        // been reset for its row.
        std::function<engine::Action*()> make;
        int frames;
        std::function<void(engine::Node*)> check;
    };
    // Byte channels drop their fraction: half of 255 is 127.5 and is expected as 127. RotateTo 270
    // from 0 ends at -90, a quarter turn back instead of three quarters forward. TintBy -300 on a
    // red of 255 would give -45 and has to stop at 0 rather than wrap round.
    const std::vector<Case> cases = {
        {"MoveBy half way",
         [] {
             return engine::MoveBy::create(1.0f, {30, -10});
         },
         15,
         [](engine::Node* n) {
             EXPECT_NEAR(n->getPositionX(), 15, 1e-3);
             EXPECT_NEAR(n->getPositionY(), -5, 1e-3);
         }},
        {"MoveTo lands exactly",
         [] {
             // 0.5 s is exactly 15 frames. Neither coordinate has an exact float form, so
             // interpolating could miss by a rounding step; the check demands the target itself.
             return engine::MoveTo::create(0.5f, {100.3f, 50.7f});
         },
         15, [](engine::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(100.3f, 50.7f)); }},
        {"ScaleTo x and y", [] { return engine::ScaleTo::create(1.0f, 3.0f, 0.0f); }, 15,
         [](engine::Node* n) {
             // Both axes start at 1: 1 + (3 - 1) * 0.5 = 2 and 1 + (0 - 1) * 0.5 = 0.5.
             EXPECT_NEAR(n->getScaleX(), 2.0f, 1e-5);
             EXPECT_NEAR(n->getScaleY(), 0.5f, 1e-5);
         }},
        {"ScaleBy ends on the product", [] { return engine::ScaleBy::create(0.1f, 4.0f); }, 3,
         [](engine::Node* n) { EXPECT_EQ(n->getScale(), 4.0f); }},
        {"RotateBy 360 per second", [] { return engine::RotateBy::create(1.0f, 360); }, 15,
         [](engine::Node* n) { EXPECT_NEAR(n->getRotation(), 180, 1e-3); }},
        {"RotateTo turns the short way", [] { return engine::RotateTo::create(1.0f, 270); }, 30,
         [](engine::Node* n) { EXPECT_NEAR(n->getRotation(), -90, 1e-3); }},
        {"FadeTo half way", [] { return engine::FadeTo::create(1.0f, 0); }, 15,
         [](engine::Node* n) { EXPECT_EQ(n->getOpacity(), 127); }},
        {"FadeOut of 0.1 s done after 3 frames", [] { return engine::FadeOut::create(0.1f); }, 3,
         [](engine::Node* n) { EXPECT_EQ(n->getOpacity(), 0); }},
        {"TintTo half way", [] { return engine::TintTo::create(1.0f, 0, 255, 55); }, 15,
         [](engine::Node* n) { EXPECT_EQ(n->getColor(), engine::Color3B(127, 255, 155)); }},
        {"TintBy clamps", [] { return engine::TintBy::create(0.1f, -300, 0, 0); }, 3,
         [](engine::Node* n) { EXPECT_EQ(n->getColor(), engine::Color3B(0, 255, 255)); }},
        {"JumpBy at its peak",
         [] {
             return engine::JumpBy::create(1.0f, {60, 0}, 72, 1);
         },
         15,
         [](engine::Node* n) {
             // A single jump is highest at its middle, so y has the full height of 72 while x has
             // covered half of its 60.
             EXPECT_NEAR(n->getPositionX(), 30, 1e-3);
             EXPECT_NEAR(n->getPositionY(), 72, 1e-3);
         }},
        {"JumpTo ends exactly on target",
         [] {
             // 0.75 s is 22.5 frames, so the 23rd step passes the end. The position must still be
             // the target, with nothing of the jump height left in it.
             return engine::JumpTo::create(0.75f, {179.5f, 848.25f}, 128, 1);
         },
         23, [](engine::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(179.5f, 848.25f)); }},
        {"BezierTo ends exactly on its end point",
         [] {
             return engine::BezierTo::create(1.0f, {{50, 300}, {150, 300}, {179.5f, 848.25f}});
         },
         30, [](engine::Node* n) { EXPECT_EQ(n->getPosition(), Vec2(179.5f, 848.25f)); }},
        {"Blink restores visibility", [] { return engine::Blink::create(0.2f, 2); }, 6,
         [](engine::Node* n) { EXPECT_TRUE(n->isVisible()); }},
        {"EaseIn rate 2 on a move",
         [] {
             // Rate 2 squares the progress: 0.5 * 0.5 = 0.25 of the 100 units.
             return engine::EaseIn::create(engine::MoveBy::create(1.0f, {100, 0}), 2);
         },
         15, [](engine::Node* n) { EXPECT_NEAR(n->getPositionX(), 25, 1e-3); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A one-second action stepped for 15 frames is still running here and would go on changing
        // the node during the next row, so it is stopped before the properties return to their
        // start values.
        node_->stopAllActions();
        node_->setPosition(0, 0);
        node_->setScale(1);
        node_->setRotation(0);
        node_->setOpacity(255);
        node_->setColor(engine::Color3B::white());
        node_->setVisible(true);
        node_->runAction(c.make());
        stepFrames(c.frames);
        c.check(node_);
    }
}

TEST_F(ActionTest, BezierStartsFromTheCurrentPositionAndFollowsTheCubic) {
    node_->setPosition(100, 100);
    node_->runAction(engine::BezierTo::create(1.0f, {{100, 400}, {400, 400}, {400, 100}}));
    stepFrames(15);
    // t = 0.5: 0.125 p0 + 0.375 c1 + 0.375 c2 + 0.125 end.
    EXPECT_NEAR(node_->getPositionX(), 250, 1e-2);
    // With p0 = (100, 100), x = 12.5 + 37.5 + 150 + 50 = 250 and y = 12.5 + 150 + 150 + 12.5 =
    // 325. A curve that started from the origin would miss both by 12.5.
    EXPECT_NEAR(node_->getPositionY(), 325, 1e-2);
}

// Passing an action to runAction must change nothing yet; both actions take effect in the
// following step. There a duration of 0 has to count as full progress, and both actions must then
// leave the node's running count.
TEST_F(ActionTest, ZeroLengthFadeCompletesInItsFirstStepAndInstantActionsWaitForTheNextStep) {
    node_->setOpacity(0);
    bool called = false;
    node_->runAction(engine::FadeIn::create(0));
    node_->runAction(engine::CallFunc::create([&] { called = true; }));
    EXPECT_FALSE(called);  // not inside runAction
    EXPECT_EQ(node_->getOpacity(), 0);
    stepFrames(1);
    EXPECT_TRUE(called);
    EXPECT_EQ(node_->getOpacity(), 255);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
}

// The firing frame is the delay times 30, rounded up: 0.05 s is 1.5 frames and fires on 2, 6.16 s
// is 184.8 frames and fires on 185. A delay of whole frames, such as 0.1 s, must not slip to the
// next one through summed float error.
TEST_F(ActionTest, DelayFiresInTheFirstStepThatReachesIt) {
    struct Case {
        float delay;
        int frame;
    };
    // Under 1/30 s steps: 0.05 -> 2, 0.1 -> 3, 0.3 -> 9, 0.5 -> 15, 0.66 -> 20, 1 -> 30, 6.16 -> 185.
    for (const Case& c : {Case{0.05f, 2}, Case{0.1f, 3}, Case{0.3f, 9}, Case{0.5f, 15}, Case{0.66f, 20}, Case{1.0f, 30},
                          Case{6.16f, 185}}) {
        // firedAt can use 0 for "not yet" because frame is raised before each step and so is at
        // least 1 when the call comes. The callback refers to these two locals, so it has to run
        // before the iteration ends.
        int firedAt = 0, frame = 0;
        node_->runAction(engine::Sequence::create(engine::DelayTime::create(c.delay),
                                                  engine::CallFunc::create([&] { firedAt = frame; })));
        // The limit lies well above the largest expected frame, 185, and turns a call that fails
        // to come into a failed check instead of an endless loop.
        while (firedAt == 0 && frame < 400) {
            ++frame;
            stepFrames(1);
        }
        EXPECT_EQ(firedAt, c.frame) << "delay " << c.delay;
    }
}

TEST_F(ActionTest, SequenceCarriesLeftoverTimeIntoItsNextStep) {
    node_->runAction(
        engine::Sequence::create(engine::MoveBy::create(0.05f, {10, 0}), engine::MoveBy::create(0.05f, {0, 10})));
    stepFrames(1);
    // 0.0333 s of 0.05 s is two thirds of the first move.
    EXPECT_NEAR(node_->getPositionX(), 6.6667f, 1e-3);
    EXPECT_EQ(node_->getPositionY(), 0.0f);
    stepFrames(1);  // 0.0667 s: the first move is done and the second has run 0.0167 s
    EXPECT_NEAR(node_->getPositionX(), 10, 1e-4);
    // 0.0167 s is a third of the second move, so y is a third of 10. Without the carried time y
    // would still be 0 here.
    EXPECT_NEAR(node_->getPositionY(), 3.3333f, 1e-3);
    stepFrames(1);
    EXPECT_NEAR(node_->getPositionY(), 10, 1e-4);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);

    // A transition fade of 0 s, then a 0.05 s wait: the call comes in the second frame.
    int calls = 0;
    // The fade uses no time, so the whole first frame goes to the wait: 0.0333 s after one frame,
    // 0.0667 s after two, which passes 0.05 s.
    node_->runAction(engine::Sequence::create(engine::FadeOut::create(0), engine::DelayTime::create(0.05f),
                                              engine::CallFunc::create([&] { ++calls; })));
    stepFrames(1);
    EXPECT_EQ(node_->getOpacity(), 0);
    EXPECT_EQ(calls, 0);
    stepFrames(1);
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionTest, SpawnLastsItsLongestMemberAndRepeatsCount) {
    int calls = 0;
    // The inner sequence ends at 1 s, frame 30, and the longer delay at 2 s, frame 60. The checks
    // after 29 and 59 frames show that neither end comes a frame early.
    node_->runAction(engine::Spawn::create(
        engine::DelayTime::create(2.0f),
        engine::Sequence::create(engine::DelayTime::create(1.0f), engine::CallFunc::create([&] { ++calls; }))));
    stepFrames(29);
    EXPECT_EQ(calls, 0);
    stepFrames(1);
    EXPECT_EQ(calls, 1);
    stepFrames(29);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 1u);
    stepFrames(1);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);

    int repeats = 0;
    // Three rounds of 0.1 s take nine frames, with a call at the end of each: frames 3, 6 and 9.
    // After eight frames the third round is still open.
    node_->runAction(engine::Repeat::create(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create([&] { ++repeats; })), 3));
    stepFrames(8);
    EXPECT_EQ(repeats, 2);
    stepFrames(1);
    EXPECT_EQ(repeats, 3);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
}

// The outer delay takes frames 1 to 3 and the first inner round frames 4 to 6, so the first call
// falls on frame 6 and the next on frame 9. The last 300 frames add 100 calls, giving 102. The
// sequence stays in the running count because its last step has no end.
TEST_F(ActionTest, RepeatForeverRunsAsTheLastStepOfASequence) {
    int blinks = 0;
    node_->runAction(
        engine::Sequence::create(engine::DelayTime::create(0.1f),
                                 engine::RepeatForever::create(engine::Sequence::create(
                                     engine::DelayTime::create(0.1f), engine::CallFunc::create([&] { ++blinks; })))));
    stepFrames(5);
    EXPECT_EQ(blinks, 0);
    stepFrames(1);
    EXPECT_EQ(blinks, 1);
    stepFrames(3);
    EXPECT_EQ(blinks, 2);
    stepFrames(300);
    EXPECT_EQ(blinks, 102);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionTest, TagsIncludeZeroAndStoppingFromInsideACallbackIsSafe) {
    auto* spin = node_->runAction(engine::RepeatForever::create(engine::RotateBy::create(1.0f, 360)));
    // Zero is an ordinary tag and must be found like 256, while a lookup with kInvalidTag finds
    // nothing even though actions are running.
    spin->setTag(0);
    auto* other = node_->runAction(engine::DelayTime::create(5));
    other->setTag(256);
    EXPECT_EQ(node_->getActionByTag(0), spin);
    EXPECT_EQ(node_->getActionByTag(256), other);
    EXPECT_EQ(node_->getActionByTag(engine::Action::kInvalidTag), nullptr);
    node_->stopActionByTag(0);
    EXPECT_EQ(node_->getActionByTag(0), nullptr);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 1u);

    // A repeating redraw that stops every action of its node from inside its own call and starts a
    // fresh one: the old repetition ends there, the new one runs from the next frame.
    int redraws = 0, restarts = 0;
    // The lambda reaches its own std::function by reference because it passes that function on to
    // the next action, so this variable has to outlive every step that may run the callback.
    std::function<void()> redraw = [&] {
        ++redraws;
        node_->stopAllActions();
        // Counted after stopAllActions, so it shows that the callback runs on to its end although
        // the action that called it has just been stopped.
        ++restarts;
        node_->runAction(engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create(redraw)));
    };
    node_->runAction(engine::RepeatForever::create(
        engine::Sequence::create(engine::DelayTime::create(0.1f), engine::CallFunc::create(redraw))));
    stepFrames(3);
    EXPECT_EQ(redraws, 1);
    // This is the fresh sequence alone: the delay tagged 256 and the old repetition were both
    // stopped inside the call.
    EXPECT_EQ(node_->getNumberOfRunningActions(), 1u);
    stepFrames(3);
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(restarts, 2);
}

// A user-defined interval action, like a music fade: records what it is told.
class Recorder : public engine::ActionInterval {
public:
    // The vector and the counter stay with the caller and must outlive the action. The reference
    // that comes with new is handed to the autorelease pool, so the caller does not release the
    // result.
    static Recorder* create(float duration, std::vector<float>* updates, int* stops) {
        auto* action = new Recorder;
        EXPECT_TRUE(action->initWithDuration(duration));
        action->updates_ = updates;
        action->stops_ = stops;
        action->autorelease();
        return action;
    }
    // Copies write to the same vector and counter, so a test can run a clone and still read its
    // records. The reversed action is simply another forward recorder.
    Recorder* clone() const override { return create(duration_, updates_, stops_); }
    Recorder* reverse() const override { return create(duration_, updates_, stops_); }
    void startWithTarget(engine::Node* target) override {
        ActionInterval::startWithTarget(target);
        // -1 marks a start in the list; it cannot be mistaken for the progress values, which lie
        // between 0 and 1 in this test.
        updates_->push_back(-1.0f);
    }
    void update(float t) override { updates_->push_back(t); }
    void stop() override {
        ++*stops_;
        ActionInterval::stop();
    }

private:
    std::vector<float>* updates_ = nullptr;
    int* stops_ = nullptr;
};

// The recorder that runs is a clone, which also checks that cloning keeps the duration and the
// record targets. The call before it takes no time, so the recorder gets the whole first frame;
// the call after it fires in the same frame that delivers progress 1.
TEST_F(ActionTest, UserDefinedIntervalActionReachesExactlyOneInsideASequence) {
    std::vector<float> updates;
    int stops = 0;
    bool before = false, after = false;
    node_->runAction(engine::Sequence::create(engine::CallFunc::create([&] { before = true; }),
                                              Recorder::create(0.1f, &updates, &stops)->clone(),
                                              engine::CallFunc::create([&] { after = true; })));
    stepFrames(2);
    EXPECT_TRUE(before);
    EXPECT_FALSE(after);
    stepFrames(1);
    EXPECT_TRUE(after);
    // One start marker and three updates. ASSERT ends the test here on a wrong size, since the
    // lines below index the vector.
    ASSERT_EQ(updates.size(), 4u);
    EXPECT_EQ(updates[0], -1.0f);  // started once
    EXPECT_NEAR(updates[1], 1.0f / 3, 1e-5);
    EXPECT_NEAR(updates[2], 2.0f / 3, 1e-5);
    EXPECT_EQ(updates[3], 1.0f);
    EXPECT_EQ(stops, 1);
    // Reversing a sequence must also work when one of its steps is a user-defined action.
    EXPECT_NE(engine::Sequence::create(engine::DelayTime::create(1), Recorder::create(1, &updates, &stops))->reverse(),
              nullptr);
}

TEST_F(ActionTest, AnimateLastsFramesTimesDelayThenRemoveSelf) {
    auto* sprite = engine::Sprite::create();
    layer_->addChild(sprite);
    std::vector<engine::SpriteFrame*> frames;
    for (int i = 0; i < 3; ++i)
        frames.push_back(engine::SpriteFrame::create(nullptr, engine::Rect(16.0f * i, 0, 16, 16)));
    auto* animate = engine::Animate::create(engine::Animation::create(frames, kFrame));
    EXPECT_FLOAT_EQ(animate->getDuration(), 3 * kFrame);
    // RemoveSelf takes the sprite out of the layer, so the test holds its own reference to read
    // the sprite afterwards. The release at the end balances it.
    sprite->retain();
    sprite->runAction(engine::Sequence::create(animate, engine::RemoveSelf::create()));
    stepFrames(1);
    // After one frame's time the first picture's share is used up, so the second is already
    // showing.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[1]);
    stepFrames(1);
    EXPECT_EQ(sprite->getParent(), layer_);
    stepFrames(1);
    // The third step finishes the animation and, as RemoveSelf needs no time, removes the sprite
    // in the same frame. The last picture stays set.
    EXPECT_EQ(sprite->getSpriteFrame(), frames[2]);
    EXPECT_EQ(sprite->getParent(), nullptr);
    EXPECT_EQ(sprite->getNumberOfRunningActions(), 0u);
    sprite->release();
}

TEST(Easing, CurvesAtQuarterPoints) {
    struct Case {
        engine::EaseCurve curve;
        float parameter;
        float at25, at50, at75;
    };
    using C = engine::EaseCurve;
    // The parameter is the exponent for In, Out and InOut; the other rows pass 0. Values may leave
    // the range 0 to 1: BackIn dips below 0 and ElasticOut rises above 1. BounceIn mirrors
    // BounceOut, so its value at 0.25 is 1 - 0.97265625 = 0.02734375.
    const Case cases[] = {
        {C::In, 2, 0.0625f, 0.25f, 0.5625f},
        {C::Out, 2, 0.5f, 0.70710678f, 0.8660254f},
        {C::InOut, 2, 0.125f, 0.5f, 0.875f},
        {C::In, 4, 0.00390625f, 0.0625f, 0.31640625f},
        {C::SineIn, 0, 0.07612047f, 0.29289322f, 0.61731657f},
        {C::SineOut, 0, 0.38268343f, 0.70710678f, 0.92387953f},
        {C::SineInOut, 0, 0.14644661f, 0.5f, 0.85355339f},
        {C::ExponentialOut, 0, 0.82322330f, 0.96875f, 0.99447572f},
        {C::BackIn, 0, -0.06413656f, -0.08769750f, 0.18259031f},
        {C::BounceOut, 0, 0.47265625f, 0.765625f, 0.97265625f},
        {C::BounceIn, 0, 0.02734375f, 0.234375f, 0.52734375f},
        {C::ElasticOut, 0, 0.91161165f, 1.015625f, 1.00552427f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.curve));
        EXPECT_NEAR(engine::easeValue(c.curve, 0.25f, c.parameter), c.at25, 1e-5);
        EXPECT_NEAR(engine::easeValue(c.curve, 0.5f, c.parameter), c.at50, 1e-5);
        EXPECT_NEAR(engine::easeValue(c.curve, 0.75f, c.parameter), c.at75, 1e-5);
    }
    // Walks the enum by number up to BounceInOut, so a curve declared after that one would not be
    // covered. The ends must be exact: 1 - 2^(-10t), which matches the ExponentialOut row, gives
    // only about 0.999 at t = 1, so that end needs its own treatment.
    for (int k = 0; k <= static_cast<int>(C::BounceInOut); ++k) {
        EXPECT_EQ(engine::easeValue(static_cast<C>(k), 0.0f, 2), 0.0f);
        EXPECT_EQ(engine::easeValue(static_cast<C>(k), 1.0f, 2), 1.0f);
    }
}

// Letting an action go can run any code (its function's captures are destroyed with it); when that
// code stops another node's actions, the node whose actions are being stopped stays sound: every
// one of its actions goes, nothing is touched after it is freed (the sanitizers watch).
TEST_F(ActionTest, StoppingActionsWhoseReleaseStopsOtherActionsLeavesEveryNodeSound) {
    engine::Node* other = engine::Node::create();
    layer_->addChild(other);
    other->runAction(engine::DelayTime::create(10.0f));
    bool released = false;
    // The last holder of the token is the action's function: releasing the action runs the deleter.
    std::shared_ptr<int> token(new int(0), [other, &released](int* value) {
        delete value;
        other->stopAllActions();
        released = true;
    });
    node_->runAction(engine::DelayTime::create(10.0f));
    node_->runAction(
        engine::Sequence::create(engine::DelayTime::create(10.0f), engine::CallFunc::create([token] { (void)token; })));
    // Drops the test's own share, leaving the token to the copy captured by the action's function.
    token.reset();
    stepFrames(1);
    node_->stopAllActions();
    // No step comes between the stop and this check, so stopAllActions itself must have let go of
    // the last reference and run the deleter, which stops the other node's actions in the middle
    // of this node's stop.
    EXPECT_TRUE(released);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 0u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
    // Both nodes take new actions as before.
    node_->runAction(engine::DelayTime::create(1.0f));
    other->runAction(engine::DelayTime::create(1.0f));
    stepFrames(1);
    EXPECT_EQ(node_->getNumberOfRunningActions(), 1u);
    EXPECT_EQ(other->getNumberOfRunningActions(), 1u);
}

}  // namespace
