#pragma once

#include <memory>

#include "game/battle/PlayerState.h"

// Holds the player character's current state (None at first) and forwards the player's events to it.
class PlayerStateMachine {
public:
    explicit PlayerStateMachine(std::weak_ptr<Player> player);

    void wait();
    void attacked(std::weak_ptr<CharacterBase> target, bool critical, bool automatic);
    void onFrame(float dt);

    std::shared_ptr<PlayerState> getState() const { return machine.getState(); }

private:
    StateMachine<PlayerState> machine;
};
