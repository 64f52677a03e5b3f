/*
 * Checks how a playback turns elapsed time into frames, user-data reports and end reports, using a
 * 90-frame animation from a fixture file. Each test starts a play and moves it with the fixture's
 * advance, which numbers the calls so that a report can be tied to the step that caused it. The
 * listener collects reports in userData and ends, and these add up across plays unless a test
 * clears them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/AnimationData.h"
#include "engine/anim/AnimationPlayback.h"
#include "tests/support/TempDir.h"

namespace {

using ss::AnimationPlayback;

class AnimationPlaybackTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        auto parsed = ss::AnimationFileData::parse(
            kvlma::test::readFile(kvlma::test::fixturePath("engine/sample_anim.ssbp")), "sample_anim.ssbp", &error);
        ASSERT_TRUE(parsed) << error;
        // fanfare points into file, so the parsed data must be in its final place before the
        // lookup, and file must not be replaced afterwards.
        file = std::move(*parsed);
        fanfare = file.findAnimation("ani_kvl_fund_1/0");  // 90 frames; user data 1 at 30, 2 and 7 at 45
        ASSERT_NE(fanfare, nullptr);
        listener.onUserData = [this](const ss::UserData& d) { userData.emplace_back(step, d.integer); };
        listener.onEnd = [this] {
            ++ends;
            // Lets a test act inside the end report, for example to play again, while the count is
            // still kept.
            if (onEnd) onEnd();
        };
    }

    void advance(float dt, int times = 1) {
        for (int i = 0; i < times; ++i) {
            // Raised before the call, so reports carry a number that starts at 1.
            ++step;
            playback.advance(dt, listener);
        }
    }

    ss::AnimationFileData file;
    const ss::AnimationData* fanfare = nullptr;
    AnimationPlayback playback;
    AnimationPlayback::Listener listener;
    std::function<void()> onEnd;
    std::vector<std::pair<int, int>> userData;  // (advance number, integer)
    int ends = 0;
    int step = 0;
};

TEST_F(AnimationPlaybackTest, OneShotPlayEndsAfterItsFramesAtSixtyPerSecond) {
    for (float dt : {1.0f / 60, 1.0f / 30, 1.0f / 15}) {
        ends = 0;
        playback.play(fanfare, 1, 0);
        // Frames per step: 1, 2 or 4. Adding 0.5 rounds to the nearest whole number, so a product
        // just under 2 does not become 1.
        const int perStep = static_cast<int>(dt * 60 + 0.5f);
        // Division rounded up: at 4 frames per step (90 + 3) / 4 = 23 steps, and after 22 of them
        // the frame is 88.
        const int stepsToEnd = (90 + perStep - 1) / perStep;
        advance(dt, stepsToEnd - 1);
        EXPECT_EQ(ends, 0) << dt;
        EXPECT_TRUE(playback.isPlaying()) << dt;
        EXPECT_EQ(playback.getFrameNo(), std::min(89, (stepsToEnd - 1) * perStep)) << dt;
        advance(dt);
        EXPECT_EQ(ends, 1) << dt;
        EXPECT_FALSE(playback.isPlaying()) << dt;
        EXPECT_EQ(playback.getFrameNo(), 89) << dt;  // it rests on the last frame
        advance(dt, 10);
        EXPECT_EQ(ends, 1) << dt;
    }
}

TEST_F(AnimationPlaybackTest, UserDataFiresAtItsFrameEvenWhenStepsPassIt) {
    playback.play(fanfare, 1, 0);
    advance(1.0f / 30, 45);  // two frames per step: frame 30 at step 15, frames 45-46 at step 23
    EXPECT_EQ(userData, (std::vector<std::pair<int, int>>{{15, 1}, {23, 2}, {23, 7}}));
    EXPECT_EQ(ends, 1);

    // The keys of the start frame come with the first advance, even one of no time.
    userData.clear();
    step = 0;
    playback.play(fanfare, 1, 45);
    EXPECT_TRUE(userData.empty());
    advance(0.0f);
    EXPECT_EQ(userData, (std::vector<std::pair<int, int>>{{1, 2}, {1, 7}}));
}

TEST_F(AnimationPlaybackTest, EndCallbackMayPlayAgainAndACallbackThatStopsDropsTheRest) {
    int plays = 1;
    onEnd = [&] {
        // plays is 1, 2 and 3 at the three ends, so the first two start a new play and the third
        // lets it stop. Frames 80 to 89 last ten steps of 1/60 s each time.
        if (plays++ < 3) playback.play(fanfare, 1, 80);
    };
    playback.play(fanfare, 1, 80);
    advance(1.0f / 60, 10);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(playback.isPlaying());
    // The play started from the callback stands on its own start frame.
    EXPECT_EQ(playback.getFrameNo(), 80);
    advance(1.0f / 60, 10);
    EXPECT_EQ(ends, 2);
    advance(1.0f / 60, 10);
    EXPECT_EQ(ends, 3);
    EXPECT_FALSE(playback.isPlaying());

    // Stopping from a user-data callback: the second key of that frame is not reported.
    listener.onUserData = [&](const ss::UserData& d) {
        userData.emplace_back(step, d.integer);
        if (d.integer == 2) playback.stop();
    };
    ends = 0;
    playback.play(fanfare, 1, 40);
    // Each step spans ten frames, so the first would go from 40 to 50. The stop at key 2 leaves
    // the frame at 45, and the later steps add nothing. The plays from frame 80 passed no keys, so
    // the list was still empty.
    advance(1.0f / 6, 5);
    ASSERT_EQ(userData.size(), 1u);
    EXPECT_EQ(userData[0].second, 2);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(playback.getFrameNo(), 45);
}

TEST_F(AnimationPlaybackTest, StopAndHandSteppingNeverEndAPlay) {
    playback.play(fanfare, 1, 0);
    playback.pause();
    // The hand-set frames land on 30, which has a key, and wrap past the end, yet while paused
    // neither a key nor an end may be reported.
    for (int f = 0; f < 200; f += 2) {
        playback.setFrameNo(f % 90);
        advance(1.0f / 30);
    }
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(userData.empty());
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_TRUE(playback.isPaused());

    playback.setFrameNo(500);
    EXPECT_EQ(playback.getFrameNo(), 89);
    playback.resume();
    playback.stop();
    // Three seconds would be enough to finish the 90 frames if the play were still running.
    advance(1.0f, 3);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(playback.isPlaying());
}

TEST_F(AnimationPlaybackTest, LoopCountsAndEndlessPlays) {
    playback.play(fanfare, 2, 0);
    // Two loops are 180 frames, so one frame before the end a single loop is complete.
    advance(1.0f / 60, 179);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(playback.loopsDone(), 1);
    advance(1.0f / 60);
    EXPECT_EQ(ends, 1);

    // Loop count 0 repeats for ever; even an enormous step finishes and keeps the frame in range.
    userData.clear();
    playback.play(fanfare, 0, 0);
    advance(1.0f / 60, 90 * 3);
    // Still the one end from the two-loop play above; the endless play adds none.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_EQ(playback.getFrameNo(), 0);
    EXPECT_EQ(userData.size(), 9u);  // three rounds of three keys
    advance(1.0e6f);
    EXPECT_TRUE(playback.isPlaying());
    EXPECT_GE(playback.getFrameNo(), 0);
    EXPECT_LT(playback.getFrameNo(), 90);

    // A start frame outside the animation is clamped; no animation means no play.
    playback.play(fanfare, 1, 1000);
    EXPECT_EQ(playback.getFrameNo(), 89);
    // Playing nothing also replaces the play in progress, and its frame count reads 0.
    playback.play(nullptr, 1, 0);
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(playback.getMaxFrame(), 0);
}

}  // namespace
