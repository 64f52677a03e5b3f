#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "game/battle/WorldEnemies.h"
#include "game/core/models/EnemyGroupEntity.h"

namespace engine {
class Touch;
}
class CharacterBase;
class Enemy;
class LevelEntity;

enum class EnemyGroupKind : int {
    NORMAL = 0,  // one of the level's ordinary groups, drawn
    BOSS = 1,    // the level's boss group; also the empty preview past the last stage
    BONUS = 2,   // the level's bonus group, drawn by chance
};

// The answer of the group queries: the slots of the chosen group, in the group model's order.
struct EnemyGroupContents {
    std::vector<EnemyGroupContentEntity> contents;
    EnemyGroupKind kind = EnemyGroupKind::NORMAL;
};

// Owns the enemies of the current stage: chooses the stage's group (ordinary, bonus or boss), places
// it, steps the living enemies and lets them attack the heroes, turns a tap on an enemy into the
// player's target, keeps the alive list up to date as enemies die and tells the world state when the
// whole group is dead. It also previews the next stage's group without changing what it will be.
class EnemyManager : public WorldEnemies {
public:
    // Puts the heroes an enemy may attack now (the hero manager's damagable heroes) into the list,
    // in place of what it held; false while the world has no hero manager.
    using DamagableHeroes = std::function<bool(std::vector<std::weak_ptr<CharacterBase>>& heroes)>;
    // Makes the enemy the player's target (a touched target, not an automatic one); false while the
    // world has no player manager.
    using PlayerTargeting = std::function<bool(std::weak_ptr<Enemy>)>;

    // The group generator is seeded once from the random device.
    EnemyManager();
    virtual ~EnemyManager();
    EnemyManager(const EnemyManager&) = delete;
    EnemyManager& operator=(const EnemyManager&) = delete;

    void setDamagableHeroes(DamagableHeroes source) { damagableHeroes = std::move(source); }
    void setPlayerTargeting(PlayerTargeting targeting) { playerTargeting = std::move(targeting); }

    // Manager
    void run() override {}
    bool onTouchBegan(engine::Touch* touch) override;
    void onFrame(float dt) override;
    std::vector<std::weak_ptr<CharacterBase>> getAliveCharacters() override;

    // WorldEnemies
    bool isEnemyGroupAllDied() override;
    void removeAllEnemys() override;
    void spawnEnemyGroup(bool boss) override;

    // The group for a level: the boss group, or a draw of the bonus test and an ordinary group.
    EnemyGroupContents getEnemyGroupContentsEntities(int level, bool boss);
    // The same for the saved level.
    EnemyGroupContents getCurrentEnemyGroupContentsEntities(bool boss);
    // The group the next stage will bring; the group generator is left as it is.
    EnemyGroupContents getNextEnemyGroupContentsEntities();
    // The draw remainder (of 100, as a fraction) must exceed this for a bonus group.
    float getBonusEnemyRatio();

    void addEnemy(const std::shared_ptr<Enemy>& enemy);
    // The enemy started dying: it leaves the alive list.
    void dieEnemy(std::weak_ptr<Enemy> enemy);
    // Kills every living enemy at once.
    void killingAllEnemys();
    bool isBossBattle() const { return bossBattle; }

    std::vector<std::weak_ptr<Enemy>> getEnemys() const;
    std::vector<std::weak_ptr<Enemy>> getAliveEnemys() const;
    // The same list without a copy, for a walk that changes nothing: valid until the list changes.
    const std::vector<std::shared_ptr<Enemy>>& getAliveEnemyList() const { return aliveEnemies; }

private:
    EnemyGroupContents drawGroup(const LevelEntity* level, std::mt19937& rng);
    static EnemyGroupContents bossGroup(const LevelEntity* level);

    std::vector<std::shared_ptr<Enemy>> enemies;
    std::vector<std::shared_ptr<Enemy>> aliveEnemies;
    std::vector<std::vector<std::shared_ptr<Enemy>>> finishedGroups;
    bool bossBattle = false;
    std::mt19937 groupRng;
    DamagableHeroes damagableHeroes;
    PlayerTargeting playerTargeting;
    // The frame step's room, kept between frames: its copy of the living enemies, the heroes.
    std::vector<std::shared_ptr<Enemy>> frameEnemies;
    std::vector<std::weak_ptr<CharacterBase>> frameHeroes;
};
