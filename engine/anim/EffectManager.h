#pragma once

#include <cstdint>

#include "engine/base/Loop.h"

// The animation players' effect manager: the particle-effect parts that players have built share
// one buffer. A player of quality level above 1 builds each effect part of the animation it plays
// as one emitter, taking one place of the buffer while the play lasts; parts that find no free
// place are not built (nothing fails: the effect is simply not shown). The game gives the buffer
// its size at launch (1024).
//
// The global step (update) moves every live emitter on by the frame's time. The manager registers
// it with the Director's frame steps when it is first used, and the game may also call it from
// its scene update: either way it runs once per frame (a second call in the same frame does
// nothing). Called outside a frame (a test), it always steps.
namespace ss {

class EffectManager {
public:
    static constexpr int DEFAULT_BUFFER_SIZE = 1024;

    static EffectManager* getInstance();
    // Ends the instance and its frame step (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    // At least 1; a smaller value is ignored. Emitters already built keep their places.
    void setBufferSize(int size);
    int getBufferSize() const { return bufferSize_; }

    // Takes up to `wanted` places; answers how many were granted.
    int acquire(int wanted);
    void release(int count);
    int getActiveEmitterCount() const { return active_; }

    // The global step; see above.
    void update(float dt);
    // Steps taken, and the emitters' time: the seconds stepped while at least one emitter lived.
    std::uint64_t getStepCount() const { return steps_; }
    double getEmitterTime() const { return emitterTime_; }

private:
    EffectManager();
    static EffectManager* instance_;
    std::uint64_t frameStep_ = 0;
    int bufferSize_ = DEFAULT_BUFFER_SIZE;
    int active_ = 0;
    std::uint64_t steps_ = 0;
    double emitterTime_ = 0.0;
    bool steppedInFrame_ = false;
    std::uint64_t steppedFrame_ = 0;
};

}  // namespace ss
