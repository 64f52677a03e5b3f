#pragma once

#include <memory>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/NpcState.h"
#include "game/battle/StateMachine.h"

class CharacterBase;
class Npc;
class World;

// Holds a hero's current state and forwards the hero's events to it. It starts in NpcStateNone;
// destroying it drops the current state without its exit.
class NpcStateMachine {
public:
    using BigInt = boost::multiprecision::cpp_int;

    NpcStateMachine(std::weak_ptr<World> world, std::weak_ptr<Npc> npc);
    virtual ~NpcStateMachine() = default;
    NpcStateMachine(const NpcStateMachine&) = delete;
    NpcStateMachine& operator=(const NpcStateMachine&) = delete;

    // Runs the old state's exit, installs the new one for the hero and runs its enter.
    void setNpcState(std::shared_ptr<NpcState> state);
    std::shared_ptr<NpcState> getState() const { return machine.getState(); }

    void wait() { machine.forward(&NpcState::wait); }
    void attacked(std::weak_ptr<CharacterBase> target) { machine.forward(&NpcState::attacked, std::move(target)); }
    bool damaged(const BigInt& damage) { return machine.forward(&NpcState::damaged, damage); }
    void died(bool playAnimation) { machine.forward(&NpcState::died, playAnimation); }
    void revived() { machine.forward(&NpcState::revived); }
    void appeared() { machine.forward(&NpcState::appeared); }
    void onFrame(float dt) { machine.forward(&NpcState::onFrame, dt); }
    bool isWaiting() { return machine.forward(&NpcState::isWaiting); }

private:
    std::weak_ptr<Npc> npc;
    StateMachine<NpcState> machine;
};
