#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/Random.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/NpcState.h"
#include "game/battle/NpcStateMachine.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/support/CharacterTestSupport.h"
#include "tests/support/EnemyTestSupport.h"
#include "tests/support/NullPlatform.h"

namespace npctest {

using kvlma::test::MasterDataFixture;

// Hero 1 shoots bullet 1 after 300 ms, hero 2 at once, hero 3 fires the area bullet 2 at once.
// Attack levels 1-3 give 100, 200 and 400 DPS at one attack a second (hero 2: every 0.5 s).
// Armour levels 1-3 give 1000, 2000 and 100 maximum HP; level 4 has a maximum of 0.
// Hero 1 unlocks a hero-DPS skill at level 1 and a gold skill at level 2; hero 2 a hero-DPS skill
// at level 1. The animation pack (npc_test.ssbp): appear 10 frames, wait 40, attack 60, dead 12.
inline const char* kNpcs =
    "id,resource,anime_name,orbit,bullet_id,bullet_delay,pos_x,pos_y,scale\n"
    "1,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,1,300,150,600,1\n"
    "2,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,1,0,350,620,1\n"
    "3,npc_test.ssbp,ani_npc_test,enemy_orbit.csb,2,0,270,640,1\n";
inline const char* kNpcLevels =
    "id,npc_id,level,gold,dps,interval\n"
    "1,1,1,10,100,1\n2,1,2,20,200,1\n3,1,3,40,400,1\n"
    "4,2,1,10,100,0.5\n5,2,2,20,200,0.5\n"
    "6,3,1,10,100,1\n";
inline const char* kNpcHps =
    "id,npc_id,level,hp,gold\n"
    "1,1,1,1000,10\n2,1,2,2000,20\n3,1,3,100,40\n4,1,4,0,80\n"
    "5,2,1,1000,10\n6,2,2,2000,20\n"
    "7,3,1,1000,10\n";
inline const char* kNpcSkills =
    "id,npc_id,level,type,effect\n"
    "11,1,1,5,0.1\n12,1,2,3,0.2\n"
    "21,2,1,5,0.1\n";

// The enemies' master rows with the heroes' added.
inline MasterDataFixture heroMasterData() {
    return enemytest::enemyMasterData()
        .table("Npcs", kNpcs)
        .table("npc_levels", kNpcLevels)
        .table("npc_hps", kNpcHps)
        .table("npc_skills", kNpcSkills);
}

// A hero with no world (no gauge), for tests that need one only as a skill owner.
inline std::shared_ptr<Npc> makeLoneHero(int id, int level = 1, int hpLevel = 1) {
    return Npc::create(std::weak_ptr<World>(), id, level, hpLevel);
}

inline std::string stateName(const std::shared_ptr<NpcState>& state) { return state ? state->getName() : "null"; }

// The real world with its real managers, its node listeners putting nodes into the test layer, a
// desktop activity recording the notifications and the hero rows above. Random-device draws are
// scripted (all 0 unless a test says otherwise).
class HeroTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("battle/enemy_ui").string());
        writeMasterData(heroMasterData());
        engine::setRandomSource([] { return 0u; });
        clock->setAdvanceWithFrames(true);
        Util::seedRandom(11);
        Util::updateNow();
        world = battletest::startWorldOn(layer, [this](engine::Node* node, int depth) {
            added.push_back({node, depth});
        });
        heroes = world->getNpcManager();
    }
    void TearDown() override {
        heroes.reset();
        world.reset();
        World::finalize();
        NpcSkillManager::getInstance()->unregisterAll();
        engine::setRandomSource({});
        CharacterTest::TearDown();
    }

    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    // Hires a hero as the hero menu does: saved levels, then a spawn.
    static void hire(int id, int level, int hpLevel) {
        save()->setWithId("npc_level_", level, id);
        save()->setWithId("npc_hp_level_", hpLevel, id);
    }
    std::string current(const std::shared_ptr<Npc>& npc) { return stateName(npc->getStateMachine().getState()); }
    // The bullets the world was asked to show.
    std::vector<engine::Node*> bullets() const {
        std::vector<engine::Node*> found;
        for (const auto& [node, depth] : added)
            if (depth == 8000) found.push_back(node);
        return found;
    }
    // An enemy of a slot of level 1 (see the enemy rows), appearing in the world's enemy manager.
    std::shared_ptr<Enemy> addEnemy(int slotId) {
        EnemyGroupContentEntity row;
        for (int group : {11, 12, 13, 14})
            for (const auto& content : EnemyGroupModel::getInstance()->get(group).contents)
                if (content.id == slotId) row = content;
        auto enemy = Enemy::create(row.enemy_id, row, LevelModel::getInstance()->get(1));
        if (!enemy) return nullptr;
        enemy->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        enemy->setPosition(row.pos_x, row.pos_y);
        world->getEnemyManager()->addEnemy(enemy);
        enemy->appear();
        return enemy;
    }
    // Moves the wall clock and the cached clock together.
    void advance(double seconds) {
        clock->advanceSeconds(seconds);
        Util::updateNow();
    }
    // One battle frame of the heroes: the engine's step (which moves the wall clock by dt), the
    // cached clock's refresh, then the hero manager's step.
    void frame(float dt = 1.0f / 30.0f) {
        stepFrames(1, dt);
        Util::updateNow();
        heroes->onFrame(dt);
    }

    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    std::shared_ptr<World> world;
    std::shared_ptr<NpcManager> heroes;
    std::vector<std::pair<engine::Node*, int>> added;
};

}  // namespace npctest
