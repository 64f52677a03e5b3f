#pragma once

#include <memory>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/Random.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/EnemyState.h"
#include "game/battle/EnemyStateMachine.h"
#include "game/battle/World.h"
#include "game/core/EventManager.h"
#include "game/core/Util.h"
#include "game/core/events/EnemyEvents.h"
#include "game/core/models/EnemyGroupModel.h"
#include "game/core/models/LevelModel.h"
#include "tests/support/CharacterTestSupport.h"

namespace enemytest {

using kvlma::test::MasterDataFixture;

// Level 1: HP 200, attack 10 and gold 50 per enemy at factor 1; ordinary groups 11 and 12, boss group
// 13, bonus group 14. Enemy 1 attacks every 2 s with bullet 1 after 100 ms; enemy 2 never attacks and
// has a 3-frame damage animation; enemy 3 fires the area bullet 2 at once every second.
inline const char* kLevels =
    "id,enemy_group_id_1,enemy_group_id_2,enemy_group_id_boss,bonus_enemy_group_id,hp,hp_exponential,atk,"
    "atk_exponential,gold,gold_exponential\n"
    "1,11,12,13,14,200,0,10,0,50,0\n"
    "2,11,0,13,14,1000,0,1000,0,1000,0\n";
inline const char* kEnemyGroups = "id\n11\n12\n13\n14\n";
inline const char* kGroupContents =
    "id,enemy_group_id,enemy_id,orbit,pos_x,pos_y,scale,hp_coefficient,atk_coefficient,gold_coefficient,"
    "gold_count\n"
    "1,11,1,NULL,150,300,1,1,1,1,3\n"
    "2,11,2,NULL,350,250,1,1,1,1,2\n"
    "3,12,1,NULL,270,280,1,1,1,1,1\n"
    "4,13,3,NULL,270,300,1.5,10,1,5,5\n"
    "5,14,1,NULL,270,300,1,1,1,10,10\n";
inline const char* kEnemys =
    "id,resource,anime_name,orbit,bullet_id,bullet_delay,interval,se_death\n"
    "1,enemy_test.ssbp,ani_enemy_test,enemy_orbit.csb,1,100,2,\n"
    "2,enemy_stiff.ssbp,ani_enemy_stiff,enemy_orbit.csb,1,0,0,\n"
    "3,enemy_test.ssbp,ani_enemy_test,enemy_orbit.csb,2,0,1,\n";
inline const char* kBullets =
    "id,area,resource,anime_name,se_fire,se_hit,pixel_per_sec\n"
    "1,0,bullet_test.ssbp,bullet_test,,,300\n"
    "2,1,bullet_test.ssbp,bullet_test,,,600\n";

inline MasterDataFixture enemyMasterData() {
    return MasterDataFixture()
        .table("levels", kLevels)
        .table("enemy_groups", kEnemyGroups)
        .table("enemy_group_contents", kGroupContents)
        .table("enemys", kEnemys)
        .table("bullets", kBullets);
}

// The hero side as the enemies see it: its living heroes (what an area shot hits).
class Heroes : public Manager {
public:
    virtual ~Heroes() = default;
    std::vector<std::weak_ptr<CharacterBase>> getAliveCharacters() override { return {heroes.begin(), heroes.end()}; }
    std::vector<std::shared_ptr<battletest::ToyCharacter>> heroes;
};

// The short name of a state, for messages and comparisons.
inline std::string stateName(const std::shared_ptr<EnemyState>& state) {
    if (!state) return "null";
    const EnemyState& s = *state;
    if (typeid(s) == typeid(EnemyStateNone)) return "None";
    if (typeid(s) == typeid(EnemyStateAppear)) return "Appear";
    if (typeid(s) == typeid(EnemyStateWait)) return "Wait";
    if (typeid(s) == typeid(EnemyStateAttacked)) return "Attacked";
    if (typeid(s) == typeid(EnemyStateDamaged)) return "Damaged";
    if (typeid(s) == typeid(EnemyStateDied)) return "Died";
    return "other";
}

// A battle world whose node listeners put nodes into the test layer (recording what was added),
// an enemy manager attached to it, and a hero side with two waiting heroes.
class EnemyTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("battle/enemy_ui").string());
        writeMasterData(masterData());
        Util::seedRandom(11);
        world = battletest::startWorldOn(layer, [this](engine::Node* node, int depth) {
            added.push_back({node, depth});
        });
        heroes = std::make_shared<Heroes>();
        for (float x : {100.0f, 300.0f}) {
            auto hero =
                battletest::ToyCharacter::create(battletest::ToyCharacter::Ownership::Retained, "orbit_chara.csb");
            hero->setPosition(x, 500.0f);
            layer->addChild(hero.get());
            heroes->heroes.push_back(hero);
        }
        manager = std::make_shared<EnemyManager>();
        manager->setDamagableHeroes([this](std::vector<std::weak_ptr<CharacterBase>>& damagable) {
            if (!heroesPresent) return false;
            damagable.clear();
            for (const auto& hero : heroes->heroes)
                if (hero->waiting) damagable.push_back(hero);
            return true;
        });
        world->attachManagers({nullptr, nullptr, heroes, manager, nullptr});
    }
    void TearDown() override {
        manager.reset();
        world.reset();
        World::finalize();
        engine::setRandomSource({});
        CharacterTest::TearDown();
    }
    virtual MasterDataFixture masterData() { return enemyMasterData(); }

    // An enemy of a slot of level 1, placed in the layer as the manager places it.
    std::shared_ptr<Enemy> makeEnemy(int slotId, int level = 1) {
        EnemyGroupContentEntity row;
        for (int group : {11, 12, 13, 14})
            for (const auto& content : EnemyGroupModel::getInstance()->get(group).contents)
                if (content.id == slotId) row = content;
        auto enemy = Enemy::create(row.enemy_id, row, LevelModel::getInstance()->get(level));
        if (!enemy) return nullptr;
        enemy->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        enemy->setPosition(row.pos_x, row.pos_y);
        layer->addChild(enemy.get());
        return enemy;
    }
    // The bullets the world was asked to show.
    std::vector<engine::Node*> bullets() const {
        std::vector<engine::Node*> found;
        for (const auto& [node, depth] : added)
            if (depth == 8000) found.push_back(node);
        return found;
    }

    std::shared_ptr<World> world;
    std::shared_ptr<Heroes> heroes;
    std::shared_ptr<EnemyManager> manager;
    bool heroesPresent = true;
    std::vector<std::pair<engine::Node*, int>> added;
};

}  // namespace enemytest
