#pragma once

#include <memory>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/Enemy.h"
#include "game/battle/StateMachine.h"

class CharacterBase;
class World;

// One state of an enemy's behaviour. The enemy forwards its events to its machine, which hands them
// to the current state; a state reaches its enemy and the world only through weak references, and
// an enemy or world that is gone makes every operation do nothing (or answer false).
class EnemyState : public MachineState<EnemyState> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    explicit EnemyState(std::weak_ptr<World> world_) : world(std::move(world_)) {}
    ~EnemyState() override = default;

    void enter() override = 0;
    void exit() override = 0;
    virtual void appeared() {}
    virtual void wait() {}
    virtual void attacked(std::weak_ptr<CharacterBase> /*target*/) {}
    // True when the state takes the hit.
    virtual bool damaged(const BigInt& /*damage*/) { return false; }
    // Every state but the dying one hands over to EnemyStateDied.
    virtual void died();
    virtual void onFrame(float /*dt*/) {}
    virtual bool isNone() { return false; }
    virtual bool isWaiting() { return false; }

    std::weak_ptr<Enemy> getEnemy() const { return enemy; }
    void setEnemy(std::weak_ptr<Enemy> enemy_) { enemy = std::move(enemy_); }
    std::weak_ptr<World> getWorld() const { return world; }
    // The enemy's animation pack, "/" and the name ("wait_0" gives "ani_enemy_1/wait_0").
    std::string getAnimeName(const std::string& name) const;

    // When the enemy's current animation ends, hands over a new T, unless this state has gone.
    template <class T>
    void setSSCallback() {
        std::shared_ptr<Enemy> alive = enemy.lock();
        if (!alive) return;
        alive->setSSCallback(deferred([](EnemyState& state) { state.handOver(std::make_shared<T>(state.world)); }));
    }

protected:
    std::weak_ptr<Enemy> enemy;
    std::weak_ptr<World> world;
};

// Not on the field yet, or finished dying.
class EnemyStateNone : public EnemyState {
public:
    using EnemyState::EnemyState;
    void enter() override {}
    void exit() override {}
    void appeared() override;
    bool isNone() override { return true; }
};

// Waits a random 0.1, 0.2 or 0.3 s, then plays "appear_0".
class EnemyStateAppear : public EnemyState {
public:
    using EnemyState::EnemyState;
    void enter() override;
    void exit() override;
    void wait() override;
    bool damaged(const BigInt& damage) override;
    bool isWaiting() override { return true; }
};

// The idle loop, stepped by hand once per battle frame and resumed where it last stopped.
class EnemyStateWait : public EnemyState {
public:
    using EnemyState::EnemyState;
    void enter() override;
    void exit() override;
    void attacked(std::weak_ptr<CharacterBase> target) override;
    bool damaged(const BigInt& damage) override;
    void onFrame(float dt) override;
    bool isWaiting() override { return true; }
};

// Plays "attack_0" and fires one bullet once the enemy's bullet delay has passed.
class EnemyStateAttacked : public EnemyState {
public:
    EnemyStateAttacked(std::weak_ptr<World> world_, std::weak_ptr<CharacterBase> target_)
        : EnemyState(std::move(world_)), target(std::move(target_)) {}
    void enter() override;
    void exit() override;
    void attacked(std::weak_ptr<CharacterBase> target) override;
    bool damaged(const BigInt&) override { return true; }
    void onFrame(float dt) override;
    bool isWaiting() override { return true; }

    int getElapsedMs() const { return elapsedMs; }
    bool hasFired() const { return fired; }

private:
    void attack();

    std::weak_ptr<CharacterBase> target;
    int elapsedMs = 0;
    bool fired = false;
};

// The hit reaction: plays "damage_0" and goes back to waiting.
class EnemyStateDamaged : public EnemyState {
public:
    EnemyStateDamaged(std::weak_ptr<World> world_, BigInt damage_)
        : EnemyState(std::move(world_)), damage(std::move(damage_)) {}
    void enter() override;
    void exit() override {}
    void wait() override;
    void attacked(std::weak_ptr<CharacterBase> target) override;
    bool damaged(const BigInt& damage) override;
    bool isWaiting() override { return true; }

private:
    BigInt damage;
};

// Leaves the alive list, marks the enemy as defeated in the encyclopedia and plays "dead_0"; its end
// takes the enemy off the battle layer.
class EnemyStateDied : public EnemyState {
public:
    using EnemyState::EnemyState;
    void enter() override;
    void exit() override;
    // A dying enemy is not killed a second time.
    void died() override {}

    // The gold of the drop: the enemy's gold times 1 + the owned artifacts 15 (and 24 for a bonus
    // enemy), adjusted by the soldier class, by the percentage rule.
    static BigInt goldDropAmount(const EnemyData& data);
};
