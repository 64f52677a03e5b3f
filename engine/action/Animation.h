#pragma once

#include <vector>

#include "engine/base/Ref.h"

// A frame animation: a list of sprite frames, each shown for `delayUnits` x `delayPerUnit`
// seconds, played `loops` times. The animation holds a reference to each frame.
namespace engine {

class SpriteFrame;

class Animation : public Ref {
public:
    struct Frame {
        SpriteFrame* frame;
        float delayUnits;
    };

    // Every frame one unit long.
    [[nodiscard]] static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                           unsigned loops = 1);
    [[nodiscard]] static Animation* createWithSpriteFrames(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                                                           unsigned loops = 1) {
        return create(frames, delayPerUnit, loops);
    }
    ~Animation() override;

    void addSpriteFrame(SpriteFrame* frame, float delayUnits = 1.0f);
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
