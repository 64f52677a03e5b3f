#pragma once

#include <memory>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/StateMachine.h"

class CharacterBase;
class Npc;
class World;

// One state of a hero's behaviour. Every state can be sent to death, revival or appearance; the
// other events are ignored unless a state below reacts to them. A state reaches its hero and the
// world only through weak references, and one that is gone makes the operation do nothing.
class NpcState : public MachineState<NpcState> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    explicit NpcState(std::weak_ptr<World> world_) : world(std::move(world_)) {}
    ~NpcState() override = default;

    void enter() override = 0;
    void exit() override = 0;
    virtual void wait() {}
    virtual void attacked(std::weak_ptr<CharacterBase> /*target*/) {}
    // True when the state takes the hit.
    virtual bool damaged(const BigInt& /*damage*/) { return false; }
    virtual void died(bool playAnimation);
    virtual void revived();
    virtual void appeared();
    virtual void onFrame(float /*dt*/) {}
    virtual bool isWaiting() { return false; }

    virtual std::string getName() const = 0;

    std::weak_ptr<Npc> getNpc() const { return npc; }
    void setNpc(std::weak_ptr<Npc> npc_) { npc = std::move(npc_); }
    std::weak_ptr<World> getWorld() const { return world; }
    // The hero's animation pack, "/" and the name ("wait_0" gives "ani_npc_1/wait_0").
    std::string getAnimeName(const std::string& name) const;

protected:
    // When the hero's current animation ends, hands over a new T, unless this state has gone.
    template <class T>
    void handOverAtAnimationEnd(Npc& owner);

    std::weak_ptr<Npc> npc;
    std::weak_ptr<World> world;
};

// The state of a new hero: waits to be told to appear, wait or die.
class NpcStateNone : public NpcState {
public:
    using NpcState::NpcState;
    void enter() override {}
    void exit() override {}
    void wait() override;
    std::string getName() const override { return "None"; }
};

// Plays "appear_0" once, then waits.
class NpcStateAppear : public NpcState {
public:
    using NpcState::NpcState;
    void enter() override;
    void exit() override;
    std::string getName() const override { return "Appear"; }
};

// The idle loop, stepped by hand once per battle frame and resumed where it last stopped.
class NpcStateWait : public NpcState {
public:
    using NpcState::NpcState;
    void enter() override;
    void exit() override;
    void attacked(std::weak_ptr<CharacterBase> target) override;
    bool damaged(const BigInt& damage) override;
    void onFrame(float dt) override;
    bool isWaiting() override { return true; }
    std::string getName() const override { return "Wait"; }
};

// Plays "attack_0" and fires one shot once the hero's bullet delay has passed (at once for 0).
class NpcStateAttacked : public NpcState {
public:
    NpcStateAttacked(std::weak_ptr<World> world_, std::weak_ptr<CharacterBase> target_)
        : NpcState(std::move(world_)), target(std::move(target_)) {}
    void enter() override;
    void exit() override;
    void attacked(std::weak_ptr<CharacterBase> target) override;
    // A hit while attacking counts but neither flashes nor interrupts the attack.
    bool damaged(const BigInt&) override { return true; }
    void onFrame(float dt) override;
    bool isWaiting() override { return true; }
    std::string getName() const override { return "Attacked"; }

    int getShotTimer() const { return shotTimer; }
    bool getHasShot() const { return hasShot; }

private:
    void attack();

    std::weak_ptr<CharacterBase> target;
    int shotTimer = 0;  // whole milliseconds since the state began
    bool hasShot = false;
};

// The hit reaction: three red flashes on the hero while it goes straight back to waiting.
class NpcStateDamaged : public NpcState {
public:
    NpcStateDamaged(std::weak_ptr<World> world_, BigInt damage_)
        : NpcState(std::move(world_)), damage(std::move(damage_)) {}
    void enter() override;
    void exit() override {}
    void wait() override;
    void attacked(std::weak_ptr<CharacterBase> target) override;
    bool damaged(const BigInt& damage) override;
    bool isWaiting() override { return true; }
    std::string getName() const override { return "Damaged"; }

private:
    BigInt damage;
};

// Sets the death mark, plays "dead_0" when asked (and stays on its last frame) and tells the hero
// manager.
class NpcStateDied : public NpcState {
public:
    NpcStateDied(std::weak_ptr<World> world_, bool playAnimation_)
        : NpcState(std::move(world_)), playAnimation(playAnimation_) {}
    void enter() override;
    void exit() override;
    std::string getName() const override { return "Died"; }
    bool playsAnimation() const { return playAnimation; }

private:
    bool playAnimation;
};

// Clears the death mark, restores full HP, tells the hero manager and appears again.
class NpcStateRevived : public NpcState {
public:
    using NpcState::NpcState;
    void enter() override;
    void exit() override {}
    std::string getName() const override { return "Revived"; }
};
