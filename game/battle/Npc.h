#pragma once

#include <list>
#include <memory>
#include <optional>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/DamageLog.h"
#include "game/battle/NpcData.h"
#include "game/battle/SSCharacter.h"

class NpcStateMachine;
class World;

// A hero: an allied soldier that fights on its own beside the player character. It has its master
// record, an attack level and an armour level bought in the hero menu, a persisted HP that
// regenerates over wall-clock time, a state machine that runs its animations and shots, and a log
// of the damage it dealt during the last second. The hero manager creates, steps and targets it.
class Npc : public SSCharacter, public std::enable_shared_from_this<Npc> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // The HP gauge's layout file; it lives in the battle layer, not under the hero.
    static constexpr const char* HP_GAUGE_FILE = "lumaform/armor_gauge.csb";

    // Empty when init fails (no hero record, no row for the level or the armour level, no layout).
    // The node lives while a reference exists or the scene graph holds it.
    [[nodiscard]] static std::shared_ptr<Npc> create(std::weak_ptr<World> world, int id, int level, int hpLevel);
    ~Npc() override;
    Npc(const Npc&) = delete;
    Npc& operator=(const Npc&) = delete;

    // CharacterBase (foot and HP-bar positions come from SSCharacter)
    // The attack and hit points answer the zero point when the layout has none.
    Position getAttackPosition() override;
    Position getHitPosition() override;
    bool isWaiting() override;
    bool isAttackable(float dt) override;
    BigInt getHp() override { return npcData.hp; }
    void setHp(BigInt hp) override;
    // Heroes never hit critically: the flag is ignored.
    BigInt getAtk(bool critical) override;
    void wait() override;
    void attack(std::weak_ptr<CharacterBase> target) override;
    bool damage(BigInt amount, bool critical) override;
    // Death by a shot: the death animation plays.
    void die() override;
    void gaveDamageListener(TimePoint when, BigInt damage) override;

    using SSCharacter::init;
    [[nodiscard]] virtual bool init(std::weak_ptr<World> world, int id, int level, int hpLevel);
    // The nominal DPS of the hero's level with the hero skills in force; worked out again only when
    // the level's row or the hero skills' factor has changed.
    const BigInt& getDps();
    // The level row's own DPS, without the hero skills.
    const BigInt& getBaseDps();
    // Death with or without the animation; the saved idle frames are dropped either way, so the
    // idle animation starts at frame 0 after the revival.
    virtual void die(bool playAnimation);
    // Back to life with full HP when dead; a living hero only gets its stealth time back.
    virtual void revive();
    virtual void appear();

    NpcData& getNpcData() { return npcData; }
    int getId() const;
    // The death mark "npc_died_" + id.
    bool isDied();
    // The cached level, else the saved one. A save read that fails keeps the cached value and
    // writes nothing.
    int getLevel();
    int getHpLevel();
    // A level without a master row changes nothing.
    void setLevel(int level);
    void appendLevel(int n);
    // The HP keeps its whole percentage of the maximum, plus `extra` percent, up to the new maximum.
    void setHpLevel(int level, int extra);
    void appendHpLevel(int n, int extra);
    // Restores n per mille of the maximum HP, at least 1 HP.
    void heal(int n);
    // Once per battle frame, living or dead: the state's step, the gauge, the stealth time and the
    // regeneration.
    void onFrame(float dt);
    void showHpBar(float seconds);
    void removeExpiredDamageLog();
    // The damage of the last second of hits.
    BigInt getRealDps();
    void sendStatusUpdateEvent();

    BigInt getMaxHp() const;
    const BigInt& getPrevHp() const { return prevHp; }
    float getStealthTime() const { return stealthTime; }
    float getAttackTimer() const { return attackTimer; }
    float getHealTimer() const { return healTimer; }
    std::size_t getDamageLogSize() const { return damageLog.size(); }
    engine::Node* getHpGauge() const { return hpGauge; }
    NpcStateMachine& getStateMachine() { return *stateMachine; }

private:
    Npc();
    // The saved level of the key, or nothing when the read fails.
    std::optional<int> readLevel(const char* prefix);

    std::unique_ptr<NpcStateMachine> stateMachine;
    NpcData npcData;
    // A DPS worked out from the level row (and the hero-skill factor), kept until either changes.
    struct DpsMemo {
        const NpcLevelEntity* row = nullptr;
        float dps = 0.0f;
        int exponent = 0;
        float factor = 0.0f;
        BigInt value;

        template <class Compute>
        const BigInt& get(const NpcLevelEntity& of, float withFactor, Compute compute) {
            if (row != &of || dps != of.dps || exponent != of.dps_exponential || factor != withFactor) {
                value = compute();
                row = &of;
                dps = of.dps;
                exponent = of.dps_exponential;
                factor = withFactor;
            }
            return value;
        }
    };
    DpsMemo dpsMemo;
    DpsMemo baseDpsMemo;
    float attackTimer = 0.0f;
    float healTimer = 0.0f;
    int healFrameCount = 10;  // so the away-time check runs in the first frame
    BigInt prevHp = 0;
    DamageLog damageLog;
    float stealthTime = 0.0f;
    engine::Node* hpGauge = nullptr;  // retained; a child of the battle layer
};
