#pragma once

#include <vector>

#include "engine/action/Action.h"

// Plays an Animation on a Sprite: lasts frames x delay x loops and shows each frame through
// Sprite::setSpriteFrame when its time comes (the first from the start, frame i from its start
// time on, the last at the end).
namespace engine {

class Animation;
class SpriteFrame;

class Animate : public ActionInterval {
public:
    [[nodiscard]] static Animate* create(Animation* animation);
    ~Animate() override;

    Animate* clone() const override;
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;

    Animation* getAnimation() const { return animation_; }
    // The frame shown last, -1 before the first.
    int getCurrentFrameIndex() const { return currentIndex_; }

private:
    void showFrame(int index);

    Animation* animation_ = nullptr;
    std::vector<float> splitTimes_;  // start of each frame as a fraction of one loop
    int currentIndex_ = -1;
    SpriteFrame* originalFrame_ = nullptr;
};

}  // namespace engine
