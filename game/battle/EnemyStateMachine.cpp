/*
 * Hands each new state its enemy as the machine installs it, and starts the machine in the none
 * state.
 */
#include "game/battle/EnemyStateMachine.h"

EnemyStateMachine::EnemyStateMachine(std::weak_ptr<World> world, std::weak_ptr<Enemy> enemy_)
    : enemy(std::move(enemy_)), machine([this](EnemyState& state) { state.setEnemy(enemy); }) {
    setEnemyState(std::make_shared<EnemyStateNone>(std::move(world)));
}

void EnemyStateMachine::setEnemyState(std::shared_ptr<EnemyState> state) { machine.setState(std::move(state)); }
