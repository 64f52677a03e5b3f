#pragma once

#include <memory>

#include "engine/render/Image.h"

// The software renderer: draws a scene graph into an RGBA frame.
//
// It visits the tree in draw order (children of negative local z, the node, then the other
// children, each group by local z and arrival), skips invisible subtrees, and takes every node's
// displayed (cascaded) opacity and colour. Sprites sample their frame bilinearly (rotated and
// trimmed frames, the node's full affine transform) and blend with premultiplied alpha, or add
// when the sprite asks for additive blending. Pixels are covered when their centre lies inside a
// shape, so shapes that share an edge never overlap or leave a gap.
namespace engine {
class Node;
}

namespace engine::render {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws the tree under root (normally the running scene) into a width x height frame in
    // design units (540 x 960), y up as in the scene graph, bottom-left origin, cleared to opaque
    // black. A null root gives the black frame. The answer stays valid until the next draw.
    const Image& draw(engine::Node* root, int width, int height);
    // The last frame drawn (empty before the first).
    const Image& lastFrame() const;

    // Scales a design-size frame into a frame of another size with the show-all policy: one
    // factor, centred, black bars. `frame` keeps its size (set it before); an empty one takes the
    // design's size.
    static void presentShowAll(const Image& design, Image& frame);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine::render
