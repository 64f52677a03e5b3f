#pragma once

#include <vector>

#include "engine/base/Ref.h"

// A frame animation: a list of frames (any reference-counted frame objects, normally sprite
// frames), each shown for `delayUnits` x `delayPerUnit` seconds, played `loops` times.
namespace engine {

class Animation : public Ref {
public:
    struct Frame {
        Ref* frame;
        float delayUnits;
    };

    // Every frame one unit long.
    static Animation* create(const std::vector<Ref*>& frames, float delayPerUnit, unsigned loops = 1);
    ~Animation() override;

    void addFrame(Ref* frame, float delayUnits = 1.0f);
    const std::vector<Frame>& getFrames() const { return frames_; }
    float getDelayPerUnit() const { return delayPerUnit_; }
    void setDelayPerUnit(float seconds) { delayPerUnit_ = seconds; }
    unsigned getLoops() const { return loops_; }
    void setLoops(unsigned loops) { loops_ = loops; }
    // Whether the sprite shows its earlier frame again when the animation ends.
    bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
    void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }

    float getTotalDelayUnits() const;
    // One loop.
    float getDuration() const { return getTotalDelayUnits() * delayPerUnit_; }

private:
    Animation() = default;
    std::vector<Frame> frames_;
    float delayPerUnit_ = 0.0f;
    unsigned loops_ = 1;
    bool restoreOriginalFrame_ = false;
};

}  // namespace engine
