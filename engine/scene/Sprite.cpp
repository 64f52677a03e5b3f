#include "engine/scene/Sprite.h"

namespace engine {

Sprite::~Sprite() { releaseAndClear(animationFrame_); }

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

void Sprite::setAnimationFrame(Ref* frame) { retainInto(animationFrame_, frame); }

}  // namespace engine
