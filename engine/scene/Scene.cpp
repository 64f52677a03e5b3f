/*
 * Sizes a scene once, at init, from the loop's visible size, then adds its camera as an ordinary
 * child.
 */
#include "engine/scene/Scene.h"

#include "engine/base/Loop.h"
#include "engine/scene/Camera.h"

namespace engine {

bool Scene::init() {
    if (!Node::init()) return false;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(Loop::get()->getVisibleSize());
    camera_ = Camera::create();
    addChild(camera_, kCameraLocalZOrder);
    return true;
}

}  // namespace engine
