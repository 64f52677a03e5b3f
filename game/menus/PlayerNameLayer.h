#pragma once

#include <functional>
#include <memory>

#include "engine/scene/Layer.h"

namespace engine {
class EventListenerTouchOneByOne;
}
class Npc;

// The rename form: a small modal window with one text field in which the player names the player
// character (no hero) or one hero. The name is stored under "npc_name_" + id (0 = the player) and
// PlayerNameUpdateEvent tells every screen that shows it. OK is the only way out. Game thread only.
class PlayerNameLayer : public engine::Layer {
public:
    // Null when the form cannot be built. The caller puts it on the screen.
    [[nodiscard]] static PlayerNameLayer* create(std::shared_ptr<Npc> npc);

    [[nodiscard]] bool init() override;
    // Loads the form, fills the field with the current name and wires the OK button.
    virtual bool setting(std::shared_ptr<Npc> npc);

    // Called once the form has closed and left the screen; set by the opener right after create.
    std::function<void()> closeCallback;

    engine::EventListenerTouchOneByOne* getTouchBlocker() const { return touchBlocker; }

private:
    engine::EventListenerTouchOneByOne* touchBlocker = nullptr;
};
