// Music and effects over the headless audio engine, the saved volumes in a real save store and the
// importances in a real master database.
#include "game/core/SoundManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "game/core/AppSetting.h"
#include "game/core/MusicFade.h"
#include "game/core/SaveKeys.h"
#include "game/online/KvlAPI.h"
#include "tests/core/SaveDataTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/MasterDataFixture.h"
#include "tests/support/Wav.h"

namespace {

using engine::AudioEngine;
using engine::AudioState;
using kvlma::test::kFrame;
using kvlma::test::writeFile;

std::string wav(double seconds) { return kvlma::test::pcmWav(seconds, false); }

class SoundTest : public savetest::SaveStoreTest {
protected:
    void SetUp() override {
        SaveStoreTest::SetUp();
        AppSetting::initSaveDb();
        writeFile(tempPath() / "assets/se/boss_appear.wav", wav(1.0));
        writeFile(tempPath() / "assets/se/hit.wav", wav(0.5));
        writeFile(tempPath() / "assets/se/on.wav", wav(0.1));
        writeFile(tempPath() / "assets/bgm/battle.m4a", "AAC data");  // the engine does not decode music
        writeFile(tempPath() / "assets/bgm/battle.mp3", "MP3 data");
        writeFile(tempPath() / "assets/bgm/title.mp3", "MP3 data");
        engine::FileUtils::getInstance()->addSearchPath(tempDir() + "assets/");
        AudioEngine::setCallRecording(true);
    }

    void writeImportances() const {
        kvlma::test::MasterDataFixture()
            .table("sounds", "name,importance\nse/boss_appear.wav,1\nse/hit.wav,0\n")
            .build(tempPath() / "data.db");
    }

    // One game frame: the scene's update steps the sound manager, then the engine runs the frame
    // (actions, then the audio engine).
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            sound()->update(kFrame);
            engine::Director::getInstance()->stepFrame(kFrame);
        }
    }

    static SoundManager* sound() { return SoundManager::getInstance(); }

    static std::vector<std::string> playedFiles() {
        std::vector<std::string> files;
        for (const auto& call : AudioEngine::calls())
            if (call.kind == AudioEngine::CallKind::Play) files.push_back(call.file);
        return files;
    }
};

TEST_F(SoundTest, MusicNamesResolveToM4aThenMp3OnTheSearchPaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"bgm/battle", "bgm/battle.m4a"},              // both exist: ".m4a" first
        {"bgm/battle.mp3", "bgm/battle.m4a"},          // the ".m4a" twin wins over the name given
        {"bgm/title", "bgm/title.mp3"},                // only ".mp3"
        {"bgm/missing", "bgm/missing"},                // neither: unchanged
        {"bgm/missing.mp3", "bgm/missing.mp3"},        //
        {"se/boss_appear.wav", "se/boss_appear.wav"},  // another extension: unchanged
    };
    for (const auto& [name, file] : cases) EXPECT_EQ(SoundManager::getFileName(name), file) << name;
}

TEST_F(SoundTest, SavedMusicVolumeTimesTheDuckOfAnImportantLoopUntilStopLoopSE) {
    writeImportances();
    store()->set(SaveKeys::BGM_VOLUME, 80);
    store()->set(SaveKeys::SE_VOLUME, 40);

    const int music = sound()->playBGM("bgm/battle", true, false);
    ASSERT_NE(music, AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(AudioEngine::getFile(music), "bgm/battle.m4a");
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(music), 0.8f);
    // The same name again keeps the running track.
    EXPECT_EQ(sound()->playBGM("bgm/battle", true, false), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(playedFiles(), std::vector<std::string>{"bgm/battle.m4a"});

    const int loop = sound()->playLoopSE("se/boss_appear.wav");
    ASSERT_NE(loop, AudioEngine::INVALID_AUDIO_ID);
    ASSERT_EQ(sound()->getPlayingSEs().size(), 1u);
    EXPECT_EQ(sound()->getPlayingSEs()[0].importance, 1);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(loop), 0.4f);

    // Down by dt per frame to 0.75 after a quarter of a second: 80 x 0.75 = 60, 40 x 0.75 = 30.
    frames(8);
    EXPECT_FLOAT_EQ(sound()->getDuckFactor(), 0.75f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(music), 0.6f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(loop), 0.3f);
    // An effect started while ducked starts ducked; an unimportant one does not duck by itself.
    const int hit = sound()->playUISE("se/hit.wav");
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(hit), 0.3f);
    frames(20);  // the hit ends by itself and is forgotten; the loop plays on
    ASSERT_EQ(sound()->getPlayingSEs().size(), 1u);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(music), 0.6f);

    // Stopping the loop forgets it at once, whatever the engine reports later.
    sound()->stopLoopSE(loop);
    EXPECT_TRUE(sound()->getPlayingSEs().empty());
    frames(8);
    EXPECT_FLOAT_EQ(sound()->getDuckFactor(), 1.0f);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(music), 0.8f);
}

TEST_F(SoundTest, EffectsThatPlayNothing) {
    store()->set(SaveKeys::SE_VOLUME, 0);
    EXPECT_EQ(sound()->playSE("se/on.wav", false), AudioEngine::INVALID_AUDIO_ID);
    store()->set(SaveKeys::SE_VOLUME, 100);
    EXPECT_EQ(sound()->playSE("", false), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_EQ(sound()->playSE("se/dummy.wav", false), AudioEngine::INVALID_AUDIO_ID);
    // A file the engine cannot find leaves no record that would wait for an end for ever.
    EXPECT_EQ(sound()->playSE("se/nothing.wav", true), AudioEngine::INVALID_AUDIO_ID);
    EXPECT_TRUE(sound()->getPlayingSEs().empty());
    EXPECT_EQ(playedFiles(), std::vector<std::string>{"se/nothing.wav"});

    // The quietest saved volume, 1, is still heard.
    store()->set(SaveKeys::SE_VOLUME, 1);
    EXPECT_NE(sound()->playSE("se/on.wav", false), AudioEngine::INVALID_AUDIO_ID);
}

TEST_F(SoundTest, BeforeTheMasterDataArrivesNoSoundIsImportantAndNoDataDbAppears) {
    SoundManager::playOn();
    ASSERT_EQ(sound()->getPlayingSEs().size(), 1u);
    EXPECT_EQ(sound()->getPlayingSEs()[0].name, "se/on.wav");
    EXPECT_EQ(sound()->getPlayingSEs()[0].importance, 0);
    EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(KvlAPI::getDataDbPath()));
}

TEST_F(SoundTest, AnEngineErrorRestartsTheMusicFromTheBeginning) {
    const int first = sound()->playBGM("bgm/battle", true, false);
    const int effect = sound()->playLoopSE("se/hit.wav");
    frames(45);
    EXPECT_NEAR(sound()->getBgmPosition(), 1.5f, 0.05f);

    AudioEngine::putIntoErrorForTesting(first);
    AudioEngine::clearCalls();
    sound()->update(kFrame);

    const int second = sound()->getBgmId();
    EXPECT_NE(second, first);
    EXPECT_EQ(sound()->getBgmName(), "bgm/battle");
    EXPECT_EQ(AudioEngine::getState(second), AudioState::Playing);
    EXPECT_TRUE(AudioEngine::isLoop(second));
    EXPECT_FLOAT_EQ(AudioEngine::getCurrentTime(second), 0.0f);
    EXPECT_FLOAT_EQ(sound()->getBgmPosition(), 0.0f);
    EXPECT_EQ(AudioEngine::getState(effect), AudioState::Stopped);
    EXPECT_EQ(AudioEngine::getMaxAudioInstance(), 128);

    std::vector<AudioEngine::CallKind> kinds;
    for (const auto& call : AudioEngine::calls()) kinds.push_back(call.kind);
    using K = AudioEngine::CallKind;
    EXPECT_EQ(kinds, (std::vector<K>{K::Stop, K::StopAll, K::End, K::Play, K::Seek}));

    // The stopped effect reports its end through the re-initialised engine and is forgotten.
    frames(1);
    EXPECT_TRUE(sound()->getPlayingSEs().empty());
}

TEST_F(SoundTest, OneBulletSoundAndOneDeathSoundPerRenderedFrame) {
    frames(1);  // the frame counter starts where no sound was yet remembered
    sound()->playBulletSE("se/hit.wav");
    sound()->playBulletSE("se/hit.wav");
    sound()->playDieSE("se/on.wav");
    sound()->playDieSE("se/on.wav");
    EXPECT_EQ(playedFiles(), (std::vector<std::string>{"se/hit.wav", "se/on.wav"}));

    engine::Director::getInstance()->stepFrame(kFrame);
    sound()->playBulletSE("se/hit.wav");
    EXPECT_EQ(playedFiles().size(), 3u);
    // Each name is preloaded once, on its first use.
    std::size_t preloads = 0;
    for (const auto& call : AudioEngine::calls()) preloads += call.kind == AudioEngine::CallKind::Preload;
    EXPECT_EQ(preloads, 2u);
}

TEST_F(SoundTest, AFadeMovesTheMusicVolumeAndAReplacingFadeKeepsDuckingAtRest) {
    kvlma::test::runSceneWithLayer();
    const int music = sound()->playBGM("bgm/battle", true, false);

    sound()->fadeOut(1.0f);
    frames(15);  // 0.5 s into the fade
    EXPECT_TRUE(sound()->isFadeRunning());
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(music), 0.5f);

    // A second fade replaces the first; the first never clears the flag under the second.
    store()->set(SaveKeys::BGM_VOLUME, 70);
    sound()->fadeIn(0.5f);
    frames(14);
    EXPECT_TRUE(sound()->isFadeRunning());
    frames(2);
    EXPECT_FALSE(sound()->isFadeRunning());
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(music), 0.7f);
}

TEST_F(SoundTest, TheFadingFlagClearsWhenTheFadingNodeIsCleanedUpEarly) {
    writeImportances();
    engine::Layer* layer = kvlma::test::runSceneWithLayer();
    sound()->playBGM("bgm/battle", true, false);
    sound()->fadeOut(0.65f);
    frames(2);
    ASSERT_TRUE(sound()->isFadeRunning());

    // Ducking rests during the fade.
    sound()->playLoopSE("se/boss_appear.wav");
    frames(5);
    EXPECT_FLOAT_EQ(sound()->getDuckFactor(), 1.0f);

    // The scene's layer goes (a scene replacement cleans it up the same way) before the fade ends.
    layer->removeFromParent();
    frames(1);
    EXPECT_FALSE(sound()->isFadeRunning());
    frames(8);
    EXPECT_FLOAT_EQ(sound()->getDuckFactor(), 0.75f);
}

TEST_F(SoundTest, AFadeNeedsASecondChildOfTheRunningScene) {
    sound()->playBGM("bgm/battle", true, false);
    sound()->fadeOut(0.5f);  // no running scene
    auto* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);  // only its camera
    sound()->fadeOut(0.5f);
    frames(20);
    EXPECT_FALSE(sound()->isFadeRunning());
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(sound()->getBgmId()), 1.0f);
}

TEST_F(SoundTest, MusicFadeClonesAndReversesWithoutThePause) {
    kvlma::test::runSceneWithLayer();
    const int music = sound()->playBGM("bgm/battle", true, false);
    MusicFade* fade = MusicFade::create(0.2f, 0.0f, true);
    MusicFade* copy = fade->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.2f);
    EXPECT_TRUE(copy->isPauseOnStop());
    EXPECT_FALSE(fade->reverse()->isPauseOnStop());

    sound()->fade(copy);
    frames(8);
    EXPECT_FLOAT_EQ(AudioEngine::getVolume(music), 0.0f);
    EXPECT_EQ(AudioEngine::getState(music), AudioState::Paused);
}

}  // namespace
