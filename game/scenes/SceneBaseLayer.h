#pragma once

#include "engine/input/KeyCode.h"
#include "engine/scene/Layer.h"

namespace engine {
class Event;
}

// The base of every scene the player can leave with the device's back key (the game scene, the
// restore-or-start scene, class selection and first boot). The back key asks whether to quit,
// unless the back key is blocked (TimeManager::backKeyAllowed: a dialog is open or a transition
// runs); yes stores the playing time, commits the save store and ends the application.
//
// The splash scene is a plain layer on purpose: the back key does nothing while it loads.
class SceneBaseLayer : public engine::Layer {
public:
    ~SceneBaseLayer() override = default;

    // Initialises the layer and listens for key releases for as long as the layer lives. Derived
    // scenes call it first from their own init.
    [[nodiscard]] bool init() override;
    // Only the back key acts, and only while TimeManager allows it: it opens the quit question.
    virtual void onKeyReleased(engine::KeyCode keyCode, engine::Event* event);
};
