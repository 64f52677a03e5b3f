#pragma once

#include <memory>
#include <random>

#include "game/battle/EnemyData.h"
#include "game/battle/SSCharacter.h"

class EnemyStateMachine;
class LevelEntity;

// One enemy on the battle field. Its HP, attack and gold come from the level's scales times the
// factors of its group slot, fixed when it is made. It shows an HP gauge in the battle layer, keeps
// its own attack rhythm, and leaves its behaviour (appear, wait, attack, get hit, die) to its state
// machine. The enemy manager makes, places, steps and targets the enemies.
class Enemy : public SSCharacter, public std::enable_shared_from_this<Enemy> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // The HP gauge's layout file; it lives in the battle layer, not under the enemy.
    static constexpr const char* HP_GAUGE_FILE = "lumaform/armor_gauge.csb";

    // The shared reference removes the node from its parent when the last one goes. Empty when the
    // set-up fails (no enemy row, no level row, or no orbit layout).
    [[nodiscard]] static std::shared_ptr<Enemy> create(int enemyId, const EnemyGroupContentEntity& content,
                                                       const LevelEntity* level);

    ~Enemy() override;
    Enemy(const Enemy&) = delete;
    Enemy& operator=(const Enemy&) = delete;

    // CharacterBase (the four positions come from SSCharacter)
    bool isWaiting() override;
    bool isAttackable(float dt) override;
    BigInt getHp() override { return enemyData.hp; }
    void setHp(BigInt hp) override;
    BigInt getAtk(bool critical) override;
    void wait() override;
    void attack(std::weak_ptr<CharacterBase> target) override;
    bool damage(BigInt amount, bool critical) override;
    void die() override;
    void gaveDamageListener(TimePoint, BigInt) override {}
    bool isEnemy() const override { return true; }

    using SSCharacter::init;
    [[nodiscard]] virtual bool init(int enemyId, const EnemyGroupContentEntity& content, const LevelEntity* level);
    virtual bool isNone();

    // Starts the appearance (called by the manager right after placing the enemy).
    void appear();
    // One battle frame: the state's step, then the gauge follows the "hp" point.
    void onFrame(float dt);

    EnemyData* getEnemyData() { return &enemyData; }
    void sendStatusUpdateEvent();

    // Read by the states.
    bool hasNoDamageAnime() const { return noDamageAnime; }
    engine::Node* getHpBar() const { return hpBar; }
    EnemyStateMachine& getStateMachine() { return *stateMachine; }
    float getAttackTimer() const { return attackTimer; }
    float getNextAttackTime() const { return nextAttackTime; }

    // The wait before the next attack for an interval and a random draw: interval times a factor
    // between 0.5 and 1.5 in steps of 0.0005.
    static float jitteredInterval(float interval, std::uint32_t draw);

private:
    Enemy();

    engine::Node* hpBar = nullptr;  // retained; a child of the battle layer
    std::unique_ptr<EnemyStateMachine> stateMachine;
    EnemyData enemyData;
    float attackTimer = 0.0f;
    float nextAttackTime = 0.0f;
    // Every enemy starts its own generator from the standard default seed, so from the second
    // attack on all enemies wait by the same sequence of factors.
    std::mt19937 attackRng{5489u};
    bool noDamageAnime = false;
};
