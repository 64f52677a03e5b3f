/*
 * Drives the music volume as an interval action: starting it captures the current volume, and each
 * update sets a linear blend between that and the target. Volumes are fractions here and whole
 * percents in SoundManager, so they are converted on the way in and out.
 */
#include "game/core/MusicFade.h"

#include <cmath>

#include "game/core/SoundManager.h"

MusicFade* MusicFade::create(float duration, float toVolume, bool pauseOnStop) {
    auto* fade = new MusicFade;
    if (!fade->initWithDuration(duration, toVolume, pauseOnStop)) {
        fade->release();
        return nullptr;
    }
    fade->autorelease();
    return fade;
}

bool MusicFade::initWithDuration(float duration, float to, bool pause) {
    if (!engine::ActionInterval::initWithDuration(duration)) return false;
    toVolume = to;
    pauseOnStop = pause;
    return true;
}

MusicFade::~MusicFade() = default;

MusicFade* MusicFade::clone() const { return create(duration_, toVolume, pauseOnStop); }

MusicFade* MusicFade::reverse() const { return create(duration_, toVolume, false); }

void MusicFade::startWithTarget(engine::Node* target) {
    engine::ActionInterval::startWithTarget(target);
    fromVolume = static_cast<float>(SoundManager::getInstance()->getBgmVolume()) / 100.0f;
}

void MusicFade::update(float t) {
    const float volume = fromVolume + (toVolume - fromVolume) * t;
    // The fraction is cut, not rounded: from 1.0 to 0.5 at t = 0.25 the volume is 0.875, which is
    // set as 87.
    SoundManager::getInstance()->setBgmVolume(static_cast<int>(std::trunc(volume * 100.0f)));
}

void MusicFade::stop() {
    if (pauseOnStop) SoundManager::getInstance()->pauseBGM();
    engine::ActionInterval::stop();
}
