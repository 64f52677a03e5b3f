/*
 * Plays music and effects at volumes made of the saved setting times one shared duck factor.
 * playSE records each effect that started, with its importance, in playingSEs, and the finish
 * callback or stopLoopSE takes the record out again. update() has to be called regularly: it reads
 * those records, moves duckFactor by the elapsed time and hands a changed factor to resetVolume. A
 * fade owns the music volume while it runs, so isFading makes update() leave the volumes alone
 * until the sequence ends or is cancelled. bgmId and bgmName are set and cleared together.
 */
#include "game/core/SoundManager.h"

#include <algorithm>
#include <cmath>

#include "engine/action/ActionManager.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "game/core/DatabasePaths.h"
#include "game/core/MusicFade.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/SoundModel.h"

using engine::AudioEngine;

namespace {

constexpr int kMaxSimultaneousSounds = 128;
constexpr int kDefaultVolume = 100;
// A saved volume of 1 gives 0.01 and still plays; ducked to 0.75 it gives 0.0075 and the effect is
// not started at all.
constexpr float kInaudibleVolume = 0.01f;
constexpr float kDuckedFactor = 0.75f;
constexpr const char* kDummySE = "se/dummy.wav";

int savedVolume(const char* key) { return SaveDataManager::getInstance()->get(key, kDefaultVolume); }

std::int64_t currentFrame() { return static_cast<std::int64_t>(engine::Director::getInstance()->getTotalFrames()); }

}  // namespace

SoundManager* SoundManager::instance = nullptr;

SoundManager* SoundManager::getInstance() {
    if (instance == nullptr) {
        instance = new SoundManager();
        // The limit is set before a caller can play anything. update() sets it again after it has
        // ended the audio engine.
        AudioEngine::setMaxAudioInstance(kMaxSimultaneousSounds);
    }
    return instance;
}

void SoundManager::destroyInstance() {
    delete instance;
    instance = nullptr;
}

SoundManager::SoundManager() = default;

SoundManager::~SoundManager() {
    // Gives back the reference that fade() took on the running sequence.
    if (currentFade) currentFade->release();
}

// ---- music ---------------------------------------------------------------------------------------

int SoundManager::playBGM(const std::string& name, bool loop, bool resume) {
    // The track already playing goes on untouched, even when `loop` differs. The answer is then
    // the invalid id, so callers that need the id ask getBgmId().
    if (name.empty() || name == bgmName) return AudioEngine::INVALID_AUDIO_ID;
    if (bgmId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::stop(bgmId);

    // A saved volume of 80 while fully ducked gives 0.8 * 0.75 = 0.6, so a track started under an
    // important effect begins lowered.
    const float volume = static_cast<float>(getBgmVolume()) / 100.0f * duckFactor;
    const int id = AudioEngine::play(getFileName(name), loop, volume);
    // Up to here bgmPosition still holds what update() last read from the track being replaced.
    if (resume) {
        AudioEngine::setCurrentTime(id, bgmPosition);
    } else {
        bgmPosition = 0.0f;
    }
    bgmId = id;
    bgmName = name;
    bgmLoop = loop;
    return id;
}

void SoundManager::stopBGM() {
    if (bgmId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::stop(bgmId);
    // Clearing the id and the name lets playBGM start the same track again; with the name left in
    // place it would take it for already playing.
    bgmId = AudioEngine::INVALID_AUDIO_ID;
    bgmName.clear();
    bgmPosition = 0.0f;
}

void SoundManager::pauseBGM() { AudioEngine::pause(bgmId); }

void SoundManager::resumeBGM() { AudioEngine::resume(bgmId); }

void SoundManager::fadeOut(float seconds) { fade(MusicFade::create(seconds, 0.0f, false)); }

void SoundManager::fadeIn(float seconds) {
    fade(MusicFade::create(seconds, static_cast<float>(getBgmVolume()) / 100.0f, false));
}

void SoundManager::fade(engine::ActionInterval* action) {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // Leaving here keeps a fade that is already running, and its flag, as they are.
    if (scene == nullptr || scene->getChildrenCount() < 2 || action == nullptr) return;
    engine::Node* node = scene->getChildren()[1];

    node->stopActionByTag(FADE_ACTION_TAG);
    // A fade left on another node (the scene has changed since) is replaced as well: two fades
    // would fight over the volume, and the older one would end the fading state too early.
    if (currentFade) {
        // The manager's hold goes first and ours second, so the pointer is still valid when it is
        // handed to removeAction.
        engine::Director::getInstance()->getActionManager()->removeAction(currentFade);
        currentFade->release();
        currentFade = nullptr;
    }

    // The closing step captures its own number. If fade 1 ends after fade 2 has begun, it compares
    // 1 with 2 and leaves the flag set for fade 2.
    const std::uint64_t number = ++currentFadeNumber;
    auto* sequence = engine::Sequence::create(engine::CallFunc::create([this] { isFading = true; }), action,
                                              engine::CallFunc::create([this, number] {
                                                  if (number == currentFadeNumber) isFading = false;
                                              }));
    sequence->setTag(FADE_ACTION_TAG);
    // Our own reference keeps the object alive after the action manager has let go of it, which
    // update() needs to ask isCancelled().
    sequence->retain();
    currentFade = sequence;
    node->runAction(sequence);
}

void SoundManager::endFade() {
    isFading = false;
    if (currentFade) {
        currentFade->release();
        currentFade = nullptr;
    }
}

int SoundManager::getBgmVolume() { return savedVolume(SaveKeys::BGM_VOLUME); }

void SoundManager::setBgmVolume(int v) {
    if (bgmId != AudioEngine::INVALID_AUDIO_ID) AudioEngine::setVolume(bgmId, static_cast<float>(v) / 100.0f);
}

void SoundManager::setSeVolume(int v) {
    for (const PlayingSE& se : playingSEs) AudioEngine::setVolume(se.audioId, static_cast<float>(v) / 100.0f);
}

void SoundManager::resetVolume() {
    // The product is cut to whole percent: 70 * 0.75 = 52.5 becomes 52, an engine volume of 0.52.
    // This overwrites whatever a fade has set, hence the isFading check in update() before it gets
    // here.
    setBgmVolume(static_cast<int>(std::trunc(static_cast<float>(getBgmVolume()) * duckFactor)));
    setSeVolume(static_cast<int>(std::trunc(static_cast<float>(savedVolume(SaveKeys::SE_VOLUME)) * duckFactor)));
}

// ---- effects -------------------------------------------------------------------------------------

int SoundManager::importanceOf(const std::string& name) {
    // The master data arrives with the downloaded assets: before that (the restore screen, the
    // first splash) no sound is important, and no empty data.db may be created by asking.
    if (!SoundModel::hasInstance() && !engine::FileUtils::getInstance()->isFileExist(DatabasePaths::data())) {
        return 0;
    }
    const SoundEntity* sound = SoundModel::getInstance()->get(name);
    return sound ? sound->importance : 0;
}

int SoundManager::playSE(const std::string& name, bool loop) {
    if (name.empty() || name == kDummySE) return AudioEngine::INVALID_AUDIO_ID;

    const float volume = static_cast<float>(savedVolume(SaveKeys::SE_VOLUME)) / 100.0f * duckFactor;
    if (volume < kInaudibleVolume) return AudioEngine::INVALID_AUDIO_ID;

    // Each name is preloaded on its first use only; the list grows with the number of different
    // effects and is not emptied here.
    if (std::find(preloadedSEs.begin(), preloadedSEs.end(), name) == preloadedSEs.end()) {
        AudioEngine::preload(name);
        preloadedSEs.push_back(name);
    }

    const int id = AudioEngine::play(getFileName(name), loop, volume);
    // A sound that did not start never reports an end: a record of it would duck the music for good.
    if (id == AudioEngine::INVALID_AUDIO_ID) return id;

    // The importance is looked up once, at the start, so update() can test the records every frame
    // without asking the master data.
    playingSEs.push_back(PlayingSE{id, importanceOf(name), name});
    AudioEngine::setFinishCallback(id, [this](int audioId, const std::string&) { forgetSE(audioId); });
    return id;
}

void SoundManager::forgetSE(int audioId) {
    const auto it = std::find_if(playingSEs.begin(), playingSEs.end(),
                                 [audioId](const PlayingSE& se) { return se.audioId == audioId; });
    // An id without a record is ignored, so it does no harm when both stopLoopSE and the finish
    // callback report the same sound.
    if (it != playingSEs.end()) playingSEs.erase(it);
}

int SoundManager::playUISE(const std::string& name) { return playSE(name, false); }

int SoundManager::playLoopSE(const std::string& name) { return playSE(name, true); }

void SoundManager::stopLoopSE(int audioId) {
    AudioEngine::stop(audioId);
    forgetSE(audioId);
}

void SoundManager::playSEFromFrameLimited(const std::string& name, std::int64_t& lastFrame) {
    const std::int64_t frame = currentFrame();
    // Bullets and deaths each pass their own counter, so one of each can start in the same frame.
    // The frame counts as used even when playSE decides to play nothing.
    if (frame == lastFrame) return;
    playSE(name, false);
    lastFrame = frame;
}

void SoundManager::playBulletSE(const std::string& name) { playSEFromFrameLimited(name, lastBulletSEFrame); }

void SoundManager::playDieSE(const std::string& name) { playSEFromFrameLimited(name, lastDieSEFrame); }

void SoundManager::playOn() { getInstance()->playUISE("se/on.wav"); }

void SoundManager::playOff() { getInstance()->playUISE("se/off.wav"); }

// "a" and "a.mp3" both lead to the base "a", and "a.m4a" wins over "a.mp3" when both exist.
// "a.wav" still has a dot in its base and comes back unchanged; a dot in a folder name has the
// same effect.
std::string SoundManager::getFileName(const std::string& name) {
    std::string base = name;
    if (name.find(".mp3") != std::string::npos) base = name.substr(0, name.size() - 4);
    if (base.find('.') != std::string::npos) return name;

    const engine::FileUtils* files = engine::FileUtils::getInstance();
    if (files->isFileExistOnSearchPaths(base + ".m4a")) return base + ".m4a";
    if (files->isFileExistOnSearchPaths(base + ".mp3")) return base + ".mp3";
    return name;
}

// ---- per frame -----------------------------------------------------------------------------------

void SoundManager::update(float dt) {
    if (bgmId != AudioEngine::INVALID_AUDIO_ID) {
        switch (AudioEngine::getState(bgmId)) {
            case engine::AudioState::Error: {
                // A copy is needed because stopBGM clears bgmName. It does not touch bgmLoop,
                // which can therefore be passed on directly below.
                const std::string name = bgmName;
                stopBGM();
                AudioEngine::stopAll();
                AudioEngine::end();
                // Ending the engine is followed by the same limit that getInstance set, before the
                // music is started again.
                AudioEngine::setMaxAudioInstance(kMaxSimultaneousSounds);
                playBGM(name, bgmLoop, true);
                break;
            }
            case engine::AudioState::Playing:
                bgmPosition = AudioEngine::getCurrentTime(bgmId);
                break;
            default:
                break;
        }
    }

    // A fade that completed, or whose node was cleaned up before its end (so that its last step,
    // which clears the flag, never ran), is over.
    if (currentFade && currentFade->isCancelled()) endFade();
    // duckFactor stands still during a fade and continues from the same value afterwards.
    if (isFading) return;

    const bool important =
        std::any_of(playingSEs.begin(), playingSEs.end(), [](const PlayingSE& se) { return se.importance > 0; });
    if (important) {
        // The factor moves by 1 per second, so ducking takes a quarter of a second: with dt = 0.1
        // it goes 0.9, 0.8, then stops at 0.75. The way back up runs at the same speed and stops
        // at 1.
        duckFactor = std::max(kDuckedFactor, duckFactor - dt);
    } else if (duckFactor < 1.0f) {
        duckFactor = std::min(1.0f, duckFactor + dt);
    }

    // An exact comparison is enough, because max and min settle on the constants themselves. Once
    // the factor rests, the engine volumes are no longer rewritten each frame.
    if (duckFactor != appliedDuckFactor) {
        resetVolume();
        appliedDuckFactor = duckFactor;
    }
}

void SoundManager::enterBackground() { AudioEngine::pauseAll(); }

void SoundManager::enterForeground() { AudioEngine::resumeAll(); }
