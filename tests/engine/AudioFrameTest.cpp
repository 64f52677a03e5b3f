/*
 * Checks that the frame loop drives AudioEngine: the test makes no update call, yet sound time
 * grows by one frame length per step, and finish callbacks arrive inside a frame on the thread
 * that steps it. The fixture writes a 0.1 s sound to a temporary folder, adds that folder to the
 * search path and runs a scene, so the test can play the sound by its relative name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wav.h"

namespace {

using engine::AudioEngine;
using kvlma::test::stepFrames;

std::string wav(double seconds) { return kvlma::test::pcmWav(seconds, false); }

class AudioFrameTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        kvlma::test::writeFile(tempPath() / "se/short.wav", wav(0.1));
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
        kvlma::test::runSceneWithLayer();
    }
    void TearDown() override { AudioEngine::end(); }
};

TEST_F(AudioFrameTest, SoundsMoveWithTheFramesAndFinishOnTheGameThread) {
    const auto gameThread = std::this_thread::get_id();
    std::vector<std::uint64_t> finishedInFrame;
    const int id = AudioEngine::play("se/short.wav");
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    // Stores the frame number rather than a count, so the test sees which frame reported the end.
    // The total rises only after a frame, so the third frame still reads 2.
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) {
        EXPECT_EQ(std::this_thread::get_id(), gameThread);
        EXPECT_TRUE(engine::Director::getInstance()->isInFrame());
        finishedInFrame.push_back(engine::Director::getInstance()->getTotalFrames());
    });
    stepFrames(2);
    EXPECT_NEAR(AudioEngine::getCurrentTime(id), 2 * kvlma::test::kFrame, 1e-5);
    EXPECT_TRUE(finishedInFrame.empty());
    // Sounds keep playing while the loop is paused (a purchase holds it).
    engine::Director::getInstance()->pause();
    stepFrames(1);
    EXPECT_EQ(finishedInFrame, std::vector<std::uint64_t>{2});  // 0.1 s: the third frame
    EXPECT_EQ(AudioEngine::getState(id), engine::AudioState::Stopped);

    // Stopped by the game: reported by the next frame.
    engine::Director::getInstance()->resume();
    const int music = AudioEngine::play("se/short.wav", true);
    int stops = 0;
    AudioEngine::setFinishCallback(music, [&](int, const std::string&) { ++stops; });
    // Ten frames of 1/30 s make about 0.33 s, over three rounds of the 0.1 s sound, so an end
    // reported per round would show up here.
    stepFrames(10);
    EXPECT_EQ(stops, 0);  // looping
    AudioEngine::stop(music);
    EXPECT_EQ(stops, 0);
    stepFrames(1);
    EXPECT_EQ(stops, 1);
}

}  // namespace
