#pragma once

#include "engine/scene/Layer.h"

// The base of every screen that covers the whole battle view. Each one counts in TimeManager's
// full-screen count from its initialisation until it leaves the scene, so the game scene holds back
// the battle's deferred UI actions while any is open. Subclasses initialise through exactly one of
// init() and initWithColor(); those that must block touches install Util::blockRaycast themselves.
class FullScreenLayer : public engine::LayerColor {
public:
    [[nodiscard]] static FullScreenLayer* create() { return engine::createAndInit<FullScreenLayer>(); }

    [[nodiscard]] bool init() override;
    [[nodiscard]] virtual bool initWithColor(const engine::Color4B& color);
    void onExit() override;

private:
    using engine::LayerColor::initWithColor;
};
