/*
 * Passes the player's wait, tap and frame calls to the current state, and supplies the function
 * that gives a state its player.
 */
#include "game/battle/PlayerStateMachine.h"

PlayerStateMachine::PlayerStateMachine(std::weak_ptr<Player> player)
    : machine([player](PlayerState& state) { state.setPlayer(player); }) {
    // This state ignores taps; only wait() leads out of it.
    machine.setState(std::make_shared<PlayerStateNone>());
}

void PlayerStateMachine::wait() { machine.forward(&PlayerState::wait); }

void PlayerStateMachine::attacked(std::weak_ptr<CharacterBase> target, bool critical, bool automatic) {
    machine.forward(&PlayerState::attacked, std::move(target), critical, automatic);
}

void PlayerStateMachine::onFrame(float dt) { machine.forward(&PlayerState::onFrame, dt); }
