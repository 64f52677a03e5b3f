/*
 * Reports a layer to TimeManager as full-screen when either init function runs, and withdraws it
 * when the layer leaves the scene.
 */
#include "game/widgets/FullScreenLayer.h"

#include "game/core/TimeManager.h"

bool FullScreenLayer::init() {
    TimeManager::getInstance()->addFullscreen(this);
    return engine::LayerColor::init();
}

bool FullScreenLayer::initWithColor(const engine::Color4B& color) {
    TimeManager::getInstance()->addFullscreen(this);
    return engine::LayerColor::initWithColor(color);
}

void FullScreenLayer::onExit() {
    TimeManager::getInstance()->removeFullscreen(this);
    engine::LayerColor::onExit();
}
