#pragma once

#include "engine/scene/Node.h"

// The default camera of a scene. Nothing is drawn headless, so it has no state of its own; it is
// there so that a scene's children keep their order: the camera is child 0 and the layer the scene
// is built on is child 1.
namespace engine {

class Camera : public Node {
public:
    [[nodiscard]] static Camera* create() { return createAndInit<Camera>(); }
};

}  // namespace engine
