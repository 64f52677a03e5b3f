#pragma once

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/Calc.h"
#include "game/battle/DamageLog.h"
#include "game/battle/SSCharacter.h"
#include "game/core/models/PlayerEntity.h"

namespace engine {
class SpriteFrame;
class Touch;
}  // namespace engine
class PlayerStateMachine;

// The character the user controls by tapping. It stands at a fixed place, plays its soldier
// class's animations and turns every accepted tap into an attack on one enemy: it picks or keeps
// the target, rolls for a critical hit and lets its state machine fire the shot. It also taps by
// itself while the automatic-tap skill is in effect, keeps a one-second log of the damage it dealt
// (the real damage per second) and holds the player's level. Owned by the PlayerManager.
class Player : public SSCharacter, public std::enable_shared_from_this<Player> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // The save key of the player's level (the key is the prefix itself, without an id).
    static constexpr const char* LEVEL_KEY = "player_level_";

    // The soldier class ("selected_player_number"); any value other than 1, 2 or 3 counts as 0.
    static int soldierClass();

    // Empty when init fails. The node lives while a reference exists or the scene graph holds it.
    [[nodiscard]] static std::shared_ptr<Player> create(const PlayerEntity& entity);
    ~Player() override;

    using engine::Node::init;
    [[nodiscard]] virtual bool init(const PlayerEntity& entity);
    virtual bool onTouchBegan(engine::Touch* touch);
    virtual void onTouchMoved(engine::Touch* touch);
    virtual void onTouchEnded(engine::Touch* touch);
    // The tap attack: automatic taps come from the automatic-tap skill and have no touch.
    virtual void attack(bool automatic, engine::Touch* touch);
    virtual void setTarget(std::weak_ptr<CharacterBase> target, bool automatic);
    // The target for this tap (see the target keeping in Player.cpp); may clear the stored one.
    virtual std::weak_ptr<CharacterBase> getTarget();
    // Hands the attack to the state machine.
    virtual void attack(std::weak_ptr<CharacterBase> target, bool critical, bool automatic);

    int getLevel() const { return entity.level; }
    const PlayerEntity& getEntity() const { return entity; }
    // Moves the player n levels up and stores the new level.
    void appendLevel(int n);

    // CharacterBase
    bool isWaiting() override { return true; }
    bool isAttackable(float) override { return true; }
    BigInt getHp() override { return 0; }
    void setHp(BigInt) override {}
    BigInt getAtk(bool critical) override;
    // The factors of a tap now: the skills in effect, the hero skills, the artifacts, the class.
    static Calc::TapFactors tapFactors();
    void wait() override;
    void attack(std::weak_ptr<CharacterBase> target) override { attack(std::move(target), false, false); }
    bool damage(BigInt, bool) override { return false; }  // the player takes no damage
    void die() override {}
    void gaveDamageListener(TimePoint when, BigInt damage) override;

    // Once per battle frame: the state machine's frame and the automatic taps.
    void onFrame(float dt);

    void removeExpiredDamageLog();
    BigInt getRealDps();

    // Loads the frames of the tap effect (each retained while listed).
    void prepareTapEffect();

    // The chance of a critical tap with the skills, hero skills, artifacts and class now in effect
    // (the records sheet shows it too, with or without a player on screen).
    static float getCriticalChance();
    // Whether a draw r of the critical generator makes a tap with chance c critical.
    static bool isCriticalRoll(float chance, std::uint32_t r);

    PlayerStateMachine& getStateMachine() { return *stateMachine; }
    std::mt19937& getCriticalGenerator() { return criticalGenerator; }
    // The stored target, without the target keeping of getTarget.
    std::weak_ptr<CharacterBase> getStoredTarget() const { return target; }
    int getTapCount() const { return tapCount; }
    bool isAutoTarget() const { return autoTarget; }
    std::size_t getDamageLogSize() const { return damageLog.size(); }
    const std::vector<engine::SpriteFrame*>& getTapEffectFrames() const { return tapEffectFrames; }

private:
    Player() = default;
    void clearTarget();
    void showTapEffect(engine::Touch* touch);

    engine::Node* footNode = nullptr;  // the orbit points "move", "atk", "dmg" and "hp"
    engine::Node* attackNode = nullptr;
    engine::Node* hitNode = nullptr;
    engine::Node* hpBarNode = nullptr;
    double lastAutoTapTime = 0.0;
    double accumulatedTime = 0.0;
    std::unique_ptr<PlayerStateMachine> stateMachine;
    PlayerEntity entity;
    std::mt19937 criticalGenerator;
    DamageLog damageLog;
    std::weak_ptr<CharacterBase> target;
    int tapCount = 0;
    bool autoTarget = true;
    std::vector<engine::SpriteFrame*> tapEffectFrames;  // retained
};
