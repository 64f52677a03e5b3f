/*
 * Loads a sample layout, drives its timeline through a playback object and checks which frame it
 * lands on and what it hands to the nodes. The fixture parses the layout, builds the playback on
 * the parsed timeline and gives it a callback that stores the last value per node name. The tests
 * then jump, advance by seconds or play named ranges, and read the results from the playback and
 * from the stored values. Time maps to frames at 60 per second, so 0.25 s is 15 frames.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "engine/base/FileUtils.h"
#include "engine/layout/LayoutData.h"
#include "engine/layout/TimelinePlayback.h"
#include "tests/support/TempDir.h"

namespace {

using engine::TimelinePlayback;
using engine::TimelineProperty;
using engine::Vec2;

// What the applier last gave each node, as a node would keep it.
struct Points {
    std::map<std::string, Vec2> position;
    std::map<std::string, bool> visible;
    // Counts callback calls since the fixture was built, so a total shows how many tracks a jump
    // applied.
    int applied = 0;
};

class LayoutTimelineTest : public testing::Test {
protected:
    void SetUp() override {
        // Must come before the parse, which gives a bare file name and relies on the search path
        // to find it.
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("engine").string());
        std::string error;
        auto parsed = engine::LayoutData::parseFile("orbit_sample.csb", &error);
        ASSERT_TRUE(parsed) << error;
        // Moved into the fixture before the playback is built, so the playback is given a timeline
        // that lasts as long as the test, not one inside the local result.
        data = std::move(*parsed);
        ASSERT_TRUE(data.timeline);
        playback = std::make_unique<TimelinePlayback>(
            *data.timeline, [this](const engine::LayoutTrack& track, const engine::TimelineValue& value) {
                ++points.applied;
                if (track.property == TimelineProperty::Position) points.position[track.node] = value.vec;
                if (track.property == TimelineProperty::Visible) points.visible[track.node] = value.visible;
            });
    }

    // Declared before playback: members are destroyed in reverse order, so the timeline outlives
    // the object built on it.
    engine::LayoutData data;
    std::unique_ptr<TimelinePlayback> playback;
    Points points;
};

TEST_F(LayoutTimelineTest, GoingToAFrameMovesTheNamedChildren) {
    playback->gotoFrameAndPause(15);
    EXPECT_EQ(playback->getCurrentFrame(), 15);
    EXPECT_FALSE(playback->isPlaying());
    EXPECT_EQ(points.position["move"], Vec2(15, -6));
    EXPECT_TRUE(points.visible["hp"]);
    EXPECT_EQ(points.applied, 5);  // every track once

    playback->gotoFrameAndPause(45);
    // Reading a missing name from the map would also give false; the check means something because
    // the same entry was true at frame 15.
    EXPECT_FALSE(points.visible["hp"]);
    playback->advance(1.0f);
    EXPECT_EQ(playback->getCurrentFrame(), 45);  // paused: time does not move it

    playback->gotoFrameAndPlay(500);  // clamped to the end frame
    EXPECT_EQ(playback->getCurrentFrame(), 59);
}

TEST_F(LayoutTimelineTest, PlayingLoopsAtTheEndFrame) {
    playback->gotoFrameAndPlay(0);
    EXPECT_EQ(playback->getEndFrame(), 59);
    for (int i = 0; i < 30; ++i) playback->advance(1.0f / 60);
    EXPECT_EQ(playback->getCurrentFrame(), 30);
    EXPECT_EQ(points.position["move"], Vec2(30, -12));
    // The range 0 to 59 holds 60 frames, so 30 + 29 steps still rest on 59 and the next step wraps
    // to 0.
    for (int i = 0; i < 29; ++i) playback->advance(1.0f / 60);
    EXPECT_EQ(playback->getCurrentFrame(), 59);
    playback->advance(1.0f / 60);
    EXPECT_EQ(playback->getCurrentFrame(), 0);  // 60 frames, one second, then again
    EXPECT_TRUE(playback->isPlaying());
    for (int i = 0; i < 15; ++i) playback->advance(1.0f / 15);
    EXPECT_EQ(playback->getCurrentFrame(), 0);  // a second more at a slower frame rate

    playback->pause();
    playback->advance(0.5f);
    EXPECT_EQ(playback->getCurrentFrame(), 0);
    playback->resume();
    playback->advance(0.5f);
    EXPECT_EQ(playback->getCurrentFrame(), 30);
}

TEST_F(LayoutTimelineTest, NamedRangesAndPlaysThatDoNotLoop) {
    ASSERT_TRUE(playback->play("step", false));
    EXPECT_EQ(playback->getStartFrame(), 30);
    EXPECT_EQ(playback->getEndFrame(), 59);
    EXPECT_EQ(playback->getCurrentFrame(), 30);
    playback->advance(0.25f);
    EXPECT_EQ(playback->getCurrentFrame(), 45);
    // 45 + 60 frames would be 105, far past the end; without looping the playback stops on 59
    // instead of wrapping.
    playback->advance(1.0f);
    EXPECT_EQ(playback->getCurrentFrame(), 59);  // rests on its last frame
    EXPECT_FALSE(playback->isPlaying());

    ASSERT_TRUE(playback->play("idle", true));
    playback->advance(0.75f);  // 45 frames into a span of 30
    EXPECT_EQ(playback->getCurrentFrame(), 15);

    // An unknown range name returns false and leaves the current frame where it was.
    EXPECT_FALSE(playback->play("walk", true));
    EXPECT_EQ(playback->getCurrentFrame(), 15);
}

TEST_F(LayoutTimelineTest, HandSteppingTheWayCharactersDo) {
    // A character's orbit: go to frame f and play, pause at once; f advances by the step and wraps
    // past the end frame.
    playback->gotoFrameAndPlay(0);
    playback->pause();
    int frame = 58;
    playback->gotoFrameAndPlay(frame);
    playback->pause();
    frame = playback->getCurrentFrame() + 2;
    // 58 + 2 = 60 is past 59, and 60 % 60 = 0. Taking the remainder by the end frame itself would
    // give 1 and skip frame 0.
    if (frame > playback->getEndFrame()) frame %= playback->getEndFrame() + 1;
    playback->gotoFrameAndPlay(frame);
    playback->pause();
    EXPECT_EQ(playback->getCurrentFrame(), 0);
    EXPECT_EQ(points.position["move"], Vec2(0, 0));
    EXPECT_FALSE(playback->isPlaying());
}

}  // namespace
