/*
 * Drives AudioEngine by hand with chosen time steps and checks its bookkeeping of sounds:
 * position, state, ids, the instance limit and finish reports. Calls such as stop change a sound's
 * state at once, but the finish callback waits for the next update, so most tests check a flag or
 * list both before and after that update. The fixture supplies WAV files of known length, one file
 * whose length the engine cannot tell and one broken WAV. The engine's state is static, so each
 * test ends with AudioEngine::end().
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wav.h"

namespace {

using engine::AudioEngine;
using engine::AudioState;
using kvlma::test::writeFile;

using kvlma::test::le32;

std::string wav(double seconds) { return kvlma::test::pcmWav(seconds, true); }

class AudioTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        writeFile(tempPath() / "se/one_second.wav", wav(1.0));
        writeFile(tempPath() / "se/short.wav", wav(0.25));
        // No duration can be read from this text, so the sound gets TIME_UNKNOWN and has no end
        // for update to reach.
        writeFile(tempPath() / "bgm/title.m4a", "not really AAC, but the engine does not decode");
        // The chunk size 4 covers just the word WAVE, so the file is recognisable as a WAV but
        // holds no format or sample data.
        writeFile(tempPath() / "se/broken.wav", "RIFF" + le32(4) + "WAVE");
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
    }
    // Stops what a test left playing and puts the default instance limit back, since both belong
    // to the static engine and not to the fixture.
    void TearDown() override { AudioEngine::end(); }
};

// The steps close in on the 1 s end from both sides: 0.5 + 0.499 = 0.999 s must still play, and
// another 0.002 s makes 1.001 s, which finishes it.
TEST_F(AudioTest, SoundFinishesAtItsDurationFromTheUpdate) {
    std::vector<std::pair<int, std::string>> finished;
    const int id = AudioEngine::play("se/one_second.wav", false, 0.5f);
    ASSERT_NE(id, AudioEngine::INVALID_AUDIO_ID);
    AudioEngine::setFinishCallback(id,
                                   [&](int audioId, const std::string& file) { finished.emplace_back(audioId, file); });
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Playing);
    EXPECT_FLOAT_EQ(AudioEngine::getDuration(id), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(id), 0.5f);
    EXPECT_EQ(AudioEngine::getFile(id), "se/one_second.wav");

    // Set through play and the setter alone, the values above hold before the first update; time
    // starts to move only here.
    AudioEngine::update(0.5f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.5f);
    EXPECT_TRUE(finished.empty());
    AudioEngine::update(0.499f);
    EXPECT_TRUE(finished.empty());
    AudioEngine::update(0.002f);
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0], std::make_pair(id, std::string("se/one_second.wav")));
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Stopped);
    // A full second more would finish the sound again if its record or callback were still held
    // after the first report.
    AudioEngine::update(1.0f);
    EXPECT_EQ(finished.size(), 1u);  // once only
}

TEST_F(AudioTest, LoopsWrapAndSoundsOfUnknownLengthPlayOn) {
    const int loop = AudioEngine::play("se/short.wav", true);
    const int music = AudioEngine::play("bgm/title.m4a", false);
    bool musicFinished = false;
    AudioEngine::setFinishCallback(music, [&](int, const std::string&) { musicFinished = true; });
    EXPECT_EQ(AudioEngine::getDuration(music), AudioEngine::TIME_UNKNOWN);

    // The steps do not divide the 0.25 s round evenly: the third takes the loop from 0.2 to 0.3 s,
    // which must carry over as 0.05 s. Resetting to zero at each wrap would lose that remainder
    // and leave the loop out of step by the tenth update.
    for (int i = 0; i < 10; ++i) AudioEngine::update(0.1f);
    EXPECT_EQ(AudioEngine::getState(loop), AudioState::Playing);
    EXPECT_NEAR(AudioEngine::getCurrentTime(loop), 0.0f, 1e-4);  // 1.0 s = four rounds of 0.25 s
    EXPECT_NEAR(AudioEngine::getCurrentTime(music), 1.0f, 1e-4);
    EXPECT_FALSE(musicFinished);

    // A test can make it end; the callback still comes from the update.
    AudioEngine::finishForTesting(music);
    EXPECT_FALSE(musicFinished);
    // A step of zero length moves no sound forward but still delivers the waiting finish reports.
    AudioEngine::update(0.0f);
    EXPECT_TRUE(musicFinished);
    EXPECT_EQ(AudioEngine::getState(music), AudioState::Stopped);
}

TEST_F(AudioTest, PausedSoundsKeepTheirTime) {
    const int a = AudioEngine::play("se/one_second.wav");
    const int b = AudioEngine::play("se/one_second.wav");
    AudioEngine::update(0.2f);
    AudioEngine::pause(a);
    // Only b takes this step: a stays at 0.2 s while b goes from 0.2 to 0.5 s.
    AudioEngine::update(0.3f);
    EXPECT_EQ(AudioEngine::getState(a), AudioState::Paused);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(a), 0.2f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(b), 0.5f);

    AudioEngine::pauseAll();
    AudioEngine::update(0.3f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(b), 0.5f);
    AudioEngine::resumeAll();  // every paused sound, the one paused on its own too
    EXPECT_EQ(AudioEngine::getState(a), AudioState::Playing);
    EXPECT_EQ(AudioEngine::getState(b), AudioState::Playing);
    // Both go on from where they were held, a from 0.2 to 0.3 s and b from 0.5 to 0.6 s; the time
    // that passed while paused is not made up.
    AudioEngine::update(0.1f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(a), 0.3f);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(b), 0.6f);

    // Seeking stays inside the sound.
    EXPECT_TRUE(AudioEngine::setCurrentTime(a, 0.9f));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(a), 0.9f);
    // A refused seek returns false and changes nothing: past the 1 s end, before the start, or
    // with an id that names no sound. The position is read again afterwards to show that it is
    // still 0.9 s and was not clamped.
    EXPECT_FALSE(AudioEngine::setCurrentTime(a, 1.5f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(a, -0.1f));
    EXPECT_FALSE(AudioEngine::setCurrentTime(999, 0.1f));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(a), 0.9f);
}

// Error is a state of its own beside Paused: time stands still in it, no end is reported, and
// resume does not lead out of it. Stopping is what ends such a sound, and that goes through the
// same delayed report as a normal stop.
TEST_F(AudioTest, ErrorStateHoldsTheSoundUntilItIsStopped) {
    kvlma::test::LogCapture log;
    bool finished = false;
    const int id = AudioEngine::play("bgm/title.m4a", true);
    AudioEngine::setFinishCallback(id, [&](int, const std::string&) { finished = true; });
    AudioEngine::update(0.5f);
    AudioEngine::putIntoErrorForTesting(id);
    // This step would bring the position to 1.0 s if the error did not hold it at 0.5 s.
    AudioEngine::update(0.5f);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Error);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(id), 0.5f);
    EXPECT_FALSE(finished);
    AudioEngine::resume(id);  // an error is not a pause
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Error);

    // A WAV file that cannot be decoded plays in the error state.
    const int broken = AudioEngine::play("se/broken.wav");
    // Unlike a missing file, an undecodable one still yields a valid id, so the caller has a sound
    // that it must stop.
    ASSERT_NE(broken, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getState(broken), AudioState::Error);
    EXPECT_TRUE(log.contains("se/broken.wav: no fmt chunk"));

    // Stopping reports the end too, once, from the next update.
    AudioEngine::stop(id);
    EXPECT_EQ(AudioEngine::getState(id), AudioState::Stopped);
    EXPECT_FALSE(finished);
    AudioEngine::update(0.0f);
    EXPECT_TRUE(finished);
}

TEST_F(AudioTest, MissingFilesAndTheInstanceLimitGiveNoId) {
    kvlma::test::LogCapture log;
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), AudioEngine::DEFAULT_MAX_INSTANCES);
    EXPECT_EQ(AudioEngine::play("se/nothing.wav"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("cannot play se/nothing.wav: file not found"));
    EXPECT_FALSE(AudioEngine::preload("se/nothing.wav"));
    EXPECT_TRUE(AudioEngine::preload("se/short.wav"));

    // A limit of zero is refused, so the default stays in force until the next call sets 2.
    EXPECT_FALSE(AudioEngine::setMaxAudioInstance(0));
    ASSERT_TRUE(AudioEngine::setMaxAudioInstance(2));
    const int a = AudioEngine::play("se/short.wav");
    const int b = AudioEngine::play("se/short.wav");
    EXPECT_EQ(AudioEngine::play("se/short.wav"), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(log.contains("too many sounds at once"));
    // The slot is free as soon as stop returns, without an update in between, although the end of
    // a has not been reported yet. The new sound gets a fresh id and not the one just given up.
    AudioEngine::stop(a);
    const int c = AudioEngine::play("se/short.wav");
    EXPECT_NE(c, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_NE(c, a);

    // Re-initialisation stops everything (reported by the next update) and restores the default
    // limit; the ids go on counting so an old id never names a new sound.
    int called = 0;
    // Sound b is still playing here, so end() is what stops it. Its callback must survive the
    // re-initialisation, because the report comes only with the update after it.
    AudioEngine::setFinishCallback(b, [&](int, const std::string&) { ++called; });
    AudioEngine::end();
    EXPECT_EQ(called, 0);
    AudioEngine::update(1.0f);
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(AudioEngine::instances().empty());
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), AudioEngine::DEFAULT_MAX_INSTANCES);
    const int d = AudioEngine::play("se/short.wav");
    EXPECT_GT(d, c);
}

// The callback calls play while update is still working through finished sounds, so that work must
// stand a new sound being added in the middle.
TEST_F(AudioTest, FinishCallbackMayStartTheNextSound) {
    int next = AudioEngine::INVALID_AUDIO_ID;
    const int first = AudioEngine::play("se/short.wav");
    AudioEngine::setFinishCallback(first, [&](int, const std::string&) {
        next = AudioEngine::play("se/short.wav", false, 2.0f);  // volume is clamped to 1
    });
    // The step of 0.3 s passes the 0.25 s end. If the new sound took part in the same step it
    // would be past its own end too, instead of at 0.
    AudioEngine::update(0.3f);
    ASSERT_NE(next, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getState(next), AudioState::Playing);
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(next), 0.0f);  // starts in the next update
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(next), 1.0f);

    // The finished sound has left the list by now, so only its successor is live. The entry keeps
    // the full path that the search path gave, while play was handed the relative name.
    const auto live = AudioEngine::instances();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].id, next);
    EXPECT_EQ(live[0].fullPath, tempDir() + "se/short.wav");
    EXPECT_FLOAT_EQ(live[0].duration, 0.25f);
}

TEST_F(AudioTest, EverySoundIsReportedOnceHoweverItEnds) {
    std::vector<int> reported;
    auto report = [&](int id, const std::string&) { reported.push_back(id); };
    const int natural = AudioEngine::play("se/short.wav");
    const int looped = AudioEngine::play("se/short.wav", true);
    const int stoppedFirst = AudioEngine::play("bgm/title.m4a", true);
    // All three share one callback, so the list shows the order of the reports across sounds as
    // well as any repeats.
    for (int id : {natural, looped, stoppedFirst}) AudioEngine::setFinishCallback(id, report);

    AudioEngine::stop(stoppedFirst);
    AudioEngine::stop(stoppedFirst);  // a second stop finds nothing
    AudioEngine::update(0.3f);        // the short sound passes its end in this step
    // The stopped sound comes first although it was started last: ends already waiting are
    // reported before those found by this step. The looping sound passed 0.25 s too, but it only
    // wrapped.
    EXPECT_EQ(reported, (std::vector<int>{stoppedFirst, natural}));

    AudioEngine::stopAll();
    AudioEngine::update(0.0f);
    // A second update shows that the report was used up by the first one.
    AudioEngine::update(0.0f);
    EXPECT_EQ(reported, (std::vector<int>{stoppedFirst, natural, looped}));
}

TEST_F(AudioTest, CallsAreRecordedInOrder) {
    AudioEngine::play("se/short.wav");  // before recording: not kept
    AudioEngine::setCallRecording(true);
    const int id = AudioEngine::play("bgm/title.m4a", true, 0.8f);
    AudioEngine::setVolume(id, 0.6f);
    // The length of this file is unknown, so there is no upper bound to refuse 12.5 s against.
    AudioEngine::setCurrentTime(id, 12.5f);
    AudioEngine::pauseAll();
    AudioEngine::resumeAll();
    AudioEngine::stop(id);
    const auto& calls = AudioEngine::calls();
    ASSERT_EQ(calls.size(), 6u);
    using K = AudioEngine::CallKind;
    EXPECT_EQ(calls[0].kind, K::Play);
    EXPECT_EQ(calls[0].audioId, id);
    EXPECT_EQ(calls[0].file, "bgm/title.m4a");
    EXPECT_TRUE(calls[0].loop);
    // The one value field serves several kinds: the volume for Play and SetVolume, the position in
    // seconds for Seek.
    EXPECT_FLOAT_EQ(calls[0].value, 0.8f);
    EXPECT_EQ(calls[1].kind, K::SetVolume);
    EXPECT_FLOAT_EQ(calls[1].value, 0.6f);
    EXPECT_EQ(calls[2].kind, K::Seek);
    EXPECT_FLOAT_EQ(calls[2].value, 12.5f);
    EXPECT_EQ(calls[3].kind, K::PauseAll);
    EXPECT_EQ(calls[4].kind, K::ResumeAll);
    EXPECT_EQ(calls[5].kind, K::Stop);
    EXPECT_EQ(calls[5].audioId, id);

    AudioEngine::setCallRecording(false);
    AudioEngine::play("se/short.wav");
    // Turning recording off keeps the list readable and only stops new entries, so the count stays
    // at 6.
    EXPECT_EQ(AudioEngine::calls().size(), 6u);
}

}  // namespace
