#pragma once

#include <memory>

#include "game/battle/StateMachine.h"

namespace engine {
class Touch;
}
class World;

// A state of the battle flow. Each operation reaches the world through World::getInstance and does
// nothing when it is gone. A state asks for its successor through the machine's callback and
// touches none of its members afterwards (the hand-over may destroy it).
class WorldState : public MachineState<WorldState> {
public:
    ~WorldState() override = default;

    // Every state asks the hero manager to refresh its revival notification.
    virtual void onFrame(float dt);
    // Every state accepts a began touch, so each one counts as a tap.
    virtual bool onTouchBegan(engine::Touch* /*touch*/) { return true; }
    virtual void onTouchMoved(engine::Touch* /*touch*/) {}
    virtual void onTouchEnded(engine::Touch* /*touch*/) {}
    virtual void nextStage() {}
    virtual void escapeBossStage() {}
    virtual void prestige() {}

    // The state's name for logs and tests.
    virtual const char* getName() const = 0;
};

// Before the battle starts (and after a prestige): waits for the first stage.
class WorldStateNone : public WorldState {
public:
    void nextStage() override;
    const char* getName() const override { return "WorldStateNone"; }
};

// An ordinary stage: the battle step, taps and the stage progression when the group is beaten.
class WorldStateNormal : public WorldState {
public:
    void onFrame(float dt) override;
    bool onTouchBegan(engine::Touch* touch) override;
    void nextStage() override;
    // The player menu's prestige: possible in the stages and during a boss fight.
    void prestige() override;
    const char* getName() const override { return "WorldStateNormal"; }

protected:
    // The battle step shared with the boss states.
    void battleStep(float dt);

private:
    // While the tap-gold skill is in effect a tap drops gold of the level.
    static void dropTapGold(World& world);
};

// The boss group has been spawned: announces the boss fight and starts the countdown.
class WorldStateBossStart : public WorldStateNormal {
public:
    void enter() override;
    const char* getName() const override { return "WorldStateBossStart"; }
};

// The boss fight under its countdown.
class WorldStateBoss : public WorldStateNormal {
public:
    WorldStateBoss();
    void onFrame(float dt) override;
    void nextStage() override;
    void escapeBossStage() override;
    const char* getName() const override { return "WorldStateBoss"; }

    float getRemainingTime() const { return remainingTime; }

private:
    float remainingTime;
};

// The boss was escaped or lost: back to the stage before the boss.
class WorldStateEscape : public WorldState {
public:
    void enter() override;
    const char* getName() const override { return "WorldStateEscape"; }
};

// Stage and level progression, then a pause before the next enemy group.
class WorldStateNextStage : public WorldState {
public:
    void enter() override;
    void onFrame(float dt) override;
    const char* getName() const override { return "WorldStateNextStage"; }

    float getElapsed() const { return elapsed; }
    float getDelay() const { return delay; }
    // True once enter found that a new world begins.
    bool isNewWorld() const { return newWorld; }

private:
    float elapsed = 0.0f;
    float delay = 0.0f;
    bool newWorld = false;
};
