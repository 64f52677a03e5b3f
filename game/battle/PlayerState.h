#pragma once

#include <memory>
#include <string>

#include "game/battle/StateMachine.h"

class CharacterBase;
class Player;

// The player character's states: None until the player is first told to wait, Wait (the idle
// animation, stepped by hand) and Attacked (the shot and the attack animation).
class PlayerState : public MachineState<PlayerState> {
public:
    ~PlayerState() override = default;

    void enter() override = 0;
    void exit() override = 0;
    virtual void wait() {}
    virtual void attacked(std::weak_ptr<CharacterBase> /*target*/, bool /*critical*/, bool /*automatic*/) {}
    virtual void onFrame(float /*dt*/) {}

    virtual std::string getName() const = 0;

    void setPlayer(std::weak_ptr<Player> owner) { player = std::move(owner); }
    std::weak_ptr<Player> getPlayer() const { return player; }

    // The idle and the attack animation of the soldier class now chosen.
    static std::string waitAnimation();
    static std::string attackAnimation();

protected:
    std::weak_ptr<Player> player;
};

class PlayerStateNone : public PlayerState {
public:
    void enter() override {}
    void exit() override {}
    void wait() override;
    std::string getName() const override { return "PlayerStateNone"; }
};

class PlayerStateWait : public PlayerState {
public:
    void enter() override;
    void exit() override;
    void attacked(std::weak_ptr<CharacterBase> target, bool critical, bool automatic) override;
    void onFrame(float dt) override;
    std::string getName() const override { return "PlayerStateWait"; }
};

class PlayerStateAttacked : public PlayerState {
public:
    PlayerStateAttacked(std::weak_ptr<CharacterBase> target_, bool critical_, bool automatic_)
        : target(std::move(target_)), critical(critical_), automatic(automatic_) {}
    void enter() override;
    void exit() override {}
    void attacked(std::weak_ptr<CharacterBase> target, bool critical, bool automatic) override;
    std::string getName() const override { return "PlayerStateAttacked"; }

    bool isCritical() const { return critical; }
    bool isAutomatic() const { return automatic; }

private:
    std::weak_ptr<CharacterBase> target;
    bool critical;
    bool automatic;
};
