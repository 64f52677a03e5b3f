#pragma once

#include "engine/scene/Node.h"

// Layer: a node the size of the design area whose position addresses its bottom-left corner while
// scale and rotation pivot about its centre (anchor (0.5, 0.5), anchor ignored for position).
// LayerColor: a layer with a colour and an opacity (a filled rectangle when drawn).
namespace engine {

class Layer : public Node {
public:
    [[nodiscard]] static Layer* create() { return createAndInit<Layer>(); }
    [[nodiscard]] bool init() override;
};

class LayerColor : public Layer {
public:
    [[nodiscard]] static LayerColor* create() { return createAndInit<LayerColor>(); }
    // The colour's alpha is the layer's opacity; the size defaults to the design area.
    [[nodiscard]] static LayerColor* create(const Color4B& color) { return createAndInit<LayerColor>(color); }
    [[nodiscard]] static LayerColor* create(const Color4B& color, float width, float height) {
        return createAndInit<LayerColor>(color, width, height);
    }

    [[nodiscard]] bool init() override;
    // Subclasses override the sized form; this one fills the design area.
    [[nodiscard]] bool initWithColor(const Color4B& color);
    [[nodiscard]] virtual bool initWithColor(const Color4B& color, float width, float height);
    // For createAndInit.
    [[nodiscard]] bool init(const Color4B& color) { return initWithColor(color); }
    [[nodiscard]] bool init(const Color4B& color, float width, float height) {
        return initWithColor(color, width, height);
    }
};

}  // namespace engine
