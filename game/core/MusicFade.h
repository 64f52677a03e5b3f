#pragma once

#include "engine/action/Action.h"

// An action that moves the music volume from the saved music volume (read when it starts) to
// `toVolume` (0 to 1) over its duration, through SoundManager::setBgmVolume. It changes nothing on
// the node it runs on; SoundManager::fade runs it. With `pauseOnStop` the music is paused when the
// fade completes.
class MusicFade : public engine::ActionInterval {
public:
    [[nodiscard]] static MusicFade* create(float duration, float toVolume, bool pauseOnStop);
    [[nodiscard]] bool initWithDuration(float duration, float toVolume, bool pauseOnStop);
    ~MusicFade() override;

    MusicFade* clone() const override;
    // The same fade without the pause at its end.
    MusicFade* reverse() const override;
    void startWithTarget(engine::Node* target) override;
    void stop() override;
    void update(float t) override;

    float getToVolume() const { return toVolume; }
    float getFromVolume() const { return fromVolume; }
    bool isPauseOnStop() const { return pauseOnStop; }

protected:
    MusicFade() = default;

    float toVolume = 0.0f;
    float fromVolume = 0.0f;
    bool pauseOnStop = false;
};
