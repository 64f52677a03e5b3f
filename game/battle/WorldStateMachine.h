#pragma once

#include <memory>

#include "game/battle/StateMachine.h"
#include "game/battle/WorldState.h"

// The world's state machine: starts in WorldStateNone and forwards every operation to the current
// state through a local copy of its reference, so a state that hands over inside the call lives
// until the call returns.
class WorldStateMachine {
public:
    WorldStateMachine();

    void setState(std::shared_ptr<WorldState> next) { machine.setState(std::move(next)); }
    std::shared_ptr<WorldState> getState() const { return machine.getState(); }

    void onFrame(float dt) { machine.forward(&WorldState::onFrame, dt); }
    bool onTouchBegan(engine::Touch* touch) { return machine.forward(&WorldState::onTouchBegan, touch); }
    void onTouchMoved(engine::Touch* touch) { machine.forward(&WorldState::onTouchMoved, touch); }
    void onTouchEnded(engine::Touch* touch) { machine.forward(&WorldState::onTouchEnded, touch); }
    void nextStage() { machine.forward(&WorldState::nextStage); }
    void escapeBossStage() { machine.forward(&WorldState::escapeBossStage); }
    void prestige() { machine.forward(&WorldState::prestige); }

private:
    StateMachine<WorldState> machine;
};
