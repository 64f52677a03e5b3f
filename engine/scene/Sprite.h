#pragma once

#include "engine/scene/Node.h"

// A sprite: a node that shows a picture of its content size, centred on its position (anchor
// (0.5, 0.5)). An empty sprite has size zero. It also shows the frames an Animate action hands it
// (setAnimationFrame), keeping the frame object so the current frame can be read back.
namespace engine {

class Sprite : public Node {
public:
    static Sprite* create() { return createAndInit<Sprite>(); }
    ~Sprite() override;
    bool init() override;

    // The frame an animation shows now (any reference-counted frame object); the sprite holds a
    // reference to it. nullptr clears it.
    virtual void setAnimationFrame(Ref* frame);
    Ref* getAnimationFrame() const { return animationFrame_; }

private:
    Ref* animationFrame_ = nullptr;
};

}  // namespace engine
