#pragma once

#include <climits>

#include "engine/scene/Node.h"

// The root of a tree the Director can run. Its content size is the visible size; its first child
// is its default camera (at the lowest possible local z, so it stays first whatever z the other
// children get), so the layer a scene is built on is its second child.
namespace engine {

class Camera;

class Scene : public Node {
public:
    static constexpr int kCameraLocalZOrder = INT_MIN;

    [[nodiscard]] static Scene* create() { return createAndInit<Scene>(); }
    [[nodiscard]] bool init() override;

    Camera* getDefaultCamera() const { return camera_; }

private:
    Camera* camera_ = nullptr;
};

}  // namespace engine
