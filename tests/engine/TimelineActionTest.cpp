/*
 * Plays a timeline loaded from a layout file one frame at a time and checks the positions, opacity
 * and visibility it writes into the named child nodes. SetUp adds the loaded root to the layer of
 * a running scene and runs the timeline on it, so that stepFrames can advance it. The tests then
 * choose a frame or a range, step the loop and compare the current frame with the state of the
 * children.
 */
#include <gtest/gtest.h>

#include "engine/base/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/TimelineAction.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using engine::LayoutLoader;
using engine::Node;
using engine::TimelineAction;
using engine::Vec2;
using kvlma::test::stepFrames;

constexpr float k60 = 1.0f / 60;

// The orbit fixture: "move" goes (0,0) → (30,-12) at frame 30 → (0,0) at 59; "hp" is hidden from
// frame 40 and fades out between frames 10 and 20; end frame 59 at 60 fps; ranges "idle" 0-29 and
// "step" 30-59.
class TimelineActionTest : public testing::Test {
protected:
    void SetUp() override {
        // The search path has to be in place before the two loads below, which name the file
        // without a folder.
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("engine").string());
        layer_ = kvlma::test::runSceneWithLayer();
        root_ = LayoutLoader::createNode("orbit_sample.csb");
        ASSERT_NE(root_, nullptr);
        // The offset makes local and world positions differ: local (15,-6) has to come out as
        // (115,194) in world space.
        root_->setPosition(Vec2(100, 200));
        layer_->addChild(root_);
        timeline_ = LayoutLoader::createTimeline("orbit_sample.csb");
        ASSERT_NE(timeline_, nullptr);
        root_->runAction(timeline_);
        move_ = root_->getChildByName("move");
        hp_ = root_->getChildByName("hp");
    }

    engine::Layer* layer_ = nullptr;
    Node* root_ = nullptr;
    TimelineAction* timeline_ = nullptr;
    Node* move_ = nullptr;
    Node* hp_ = nullptr;
};

TEST_F(TimelineActionTest, PlayingMovesTheNamedChildToTheKeyedPositionAndLoopsAtTheEndFrame) {
    EXPECT_EQ(timeline_->getEndFrame(), 59);
    timeline_->gotoFrameAndPlay(0);
    stepFrames(15, k60);
    EXPECT_EQ(timeline_->getCurrentFrame(), 15);
    // Frame 15 is half way to the key at frame 30, so linear motion gives half of (30,-12).
    EXPECT_EQ(move_->getPosition(), Vec2(15, -6));
    // The point rides on the timeline in world space too.
    EXPECT_EQ(move_->getParent()->convertToWorldSpace(move_->getPosition()), Vec2(115, 194));
    EXPECT_EQ(hp_->getOpacity(), 128);  // half way between 255 and 0, rounded
    stepFrames(15, k60);
    EXPECT_EQ(move_->getPosition(), Vec2(30, -12));
    stepFrames(10, k60);
    EXPECT_FALSE(hp_->isVisible());

    stepFrames(19, k60);
    EXPECT_EQ(timeline_->getCurrentFrame(), 59);
    stepFrames(1, k60);  // past the end frame: frame 0 again
    EXPECT_EQ(timeline_->getCurrentFrame(), 0);
    EXPECT_EQ(move_->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(hp_->isVisible());
    EXPECT_TRUE(timeline_->isPlaying());
}

TEST_F(TimelineActionTest, PausedItStaysAndCanBeSteppedByHandLikeTheCharactersDo) {
    timeline_->gotoFrameAndPause(0);
    stepFrames(20, k60);
    EXPECT_EQ(timeline_->getCurrentFrame(), 0);

    // The characters' orbit step at 1/30 s: two frames per engine frame, wrapping after frame 59.
    int expected = 0;
    for (int i = 0; i < 40; ++i) {
        int f = timeline_->getCurrentFrame() + 2;
        // The wrap divides by the end frame plus one, because frame 59 is itself shown: from 58
        // the sum is 60, and 60 % 60 gives frame 0.
        if (f > timeline_->getEndFrame()) f %= timeline_->getEndFrame() + 1;
        timeline_->gotoFrameAndPlay(f);
        // gotoFrameAndPlay leaves the timeline running, so without this pause the engine frame
        // below would move it past f.
        timeline_->pause();
        stepFrames(1);
        expected = (expected + 2) % 60;
        ASSERT_EQ(timeline_->getCurrentFrame(), expected);
    }
    EXPECT_EQ(expected, 20);
    // 40 steps of 2 make 80 frames, and 80 % 60 is 20; that is two thirds of the way to (30,-12).
    EXPECT_EQ(move_->getPosition(), Vec2(20, -8));
}

TEST_F(TimelineActionTest, ANamedRangePlaysOnceOrInALoopAndUnknownNamesChangeNothing) {
    ASSERT_TRUE(timeline_->play("step", false));
    EXPECT_EQ(timeline_->getCurrentFrame(), 30);
    EXPECT_EQ(timeline_->getStartFrame(), 30);
    // 40 steps outlast the 30 frames of the range, so a play without looping has to stop by
    // itself.
    stepFrames(40, k60);
    EXPECT_EQ(timeline_->getCurrentFrame(), 59);  // rests on its last frame
    EXPECT_FALSE(timeline_->isPlaying());

    ASSERT_TRUE(timeline_->play("idle", true));
    stepFrames(30, k60);
    EXPECT_EQ(timeline_->getCurrentFrame(), 0);  // 0-29 again
    EXPECT_FALSE(timeline_->play("no_such_range", true));
    EXPECT_TRUE(timeline_->isPlaying());
}

TEST_F(TimelineActionTest, AFrameChosenBeforeTheActionRunsIsShownWhenItStarts) {
    Node* other = LayoutLoader::createNode("orbit_sample.csb");
    TimelineAction* timeline = LayoutLoader::createTimeline("orbit_sample.csb");
    timeline->gotoFrameAndPause(30);
    other->runAction(timeline);
    // No frame has been stepped and the node is not in the scene yet, so runAction itself has to
    // apply frame 30.
    EXPECT_EQ(other->getChildByName("move")->getPosition(), Vec2(30, -12));
    EXPECT_FLOAT_EQ(other->getChildByName("atk")->getRotation(), 90.0f * 30 / 59);
    // A removed root takes its timeline with it.
    layer_->addChild(other);
    other->removeFromParent();
    stepFrames(2);
}

}  // namespace
