#pragma once

#include <memory>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/EnemyState.h"
#include "game/battle/StateMachine.h"

class CharacterBase;
class Enemy;
class World;

// Holds an enemy's current state and forwards the enemy's events to it. It starts in
// EnemyStateNone; destroying it drops the current state without its exit.
class EnemyStateMachine {
public:
    using BigInt = boost::multiprecision::cpp_int;

    EnemyStateMachine(std::weak_ptr<World> world, std::weak_ptr<Enemy> enemy);
    virtual ~EnemyStateMachine() = default;
    EnemyStateMachine(const EnemyStateMachine&) = delete;
    EnemyStateMachine& operator=(const EnemyStateMachine&) = delete;

    // Runs the old state's exit, installs the new one for the enemy and runs its enter.
    void setEnemyState(std::shared_ptr<EnemyState> state);
    std::shared_ptr<EnemyState> getState() const { return machine.getState(); }

    void appeared() { machine.forward(&EnemyState::appeared); }
    void wait() { machine.forward(&EnemyState::wait); }
    void attacked(std::weak_ptr<CharacterBase> target) { machine.forward(&EnemyState::attacked, std::move(target)); }
    bool damaged(const BigInt& damage) { return machine.forward(&EnemyState::damaged, damage); }
    void died() { machine.forward(&EnemyState::died); }
    void onFrame(float dt) { machine.forward(&EnemyState::onFrame, dt); }
    bool isNone() { return machine.forward(&EnemyState::isNone); }
    bool isWaiting() { return machine.forward(&EnemyState::isWaiting); }

private:
    std::weak_ptr<Enemy> enemy;
    StateMachine<EnemyState> machine;
};
