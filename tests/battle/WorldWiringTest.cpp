/*
 * Runs a battle world with the managers it builds itself, so that the connections between player,
 * shots, enemies and gold are tested together. A frame steps the world first and the engine
 * second, and tests wait by running frames until the enemy group stands. Taps or a skill then
 * cause damage, which is read back from the enemies' hit points and the gold total. Derived
 * fixtures change the master rows or the saved values through two hooks that run before the world
 * is built.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/Touch.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/EnemyState.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/SupplyManager.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/battle/PlayerTestSupport.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/EnemyTestSupport.h"
#include "tests/support/NullPlatform.h"

namespace {

using BigInt = World::BigInt;
using kvlma::test::MasterDataFixture;
constexpr float kFrame = 1.0f / 30.0f;

// A battle world built with its own managers (no test managers attached) over the enemy and player
// rows of the other battle tests, its nodes shown in the test layer.
class WorldWiringTest : public battletest::CharacterTest {
protected:
    // Search paths, master rows and saved values must all be ready before startWorldOn, because
    // the world builds its managers from them. The fixed random seed makes critical hits and other
    // random choices repeat from run to run.
    void SetUp() override {
        CharacterTest::SetUp();
        auto* files = engine::FileUtils::getInstance();
        files->addSearchPath(kvlma::test::fixturePath("battle/enemy_ui").string());
        files->addSearchPath(kvlma::test::fixturePath("battle/player_assets").string());
        writeMasterData(masterData());
        beforeWorld();
        Util::seedRandom(11);
        TimeManager::getInstance()->init();
        Util::updateNow();
        world = battletest::startWorldOn(layer);
    }
    void TearDown() override {
        world.reset();
        World::finalize();
        CharacterTest::TearDown();
    }
    // Virtual so that a derived fixture can extend this set with its own tables; it is called from
    // SetUp before the world exists.
    virtual MasterDataFixture masterData() {
        return enemytest::enemyMasterData()
            .table("players", playertest::kPlayers)
            .table("player_skills", playertest::kPlayerSkills)
            .table("player_class_effect", playertest::kClasses)
            .table("worlds", playertest::kWorlds);
    }
    // Hook for saved values that must already be present when the world is built; it runs after
    // the master rows are written.
    virtual void beforeWorld() {}
    // Steps frames until the stage's group stands (at most ten seconds); whether it does.
    bool waitForGroup() {
        auto allWaiting = [this] {
            const auto alive = world->getEnemyManager()->getAliveEnemys();
            // An empty list means the group has not been spawned yet, not that it is ready.
            // Without this check the loop below would end at once.
            if (alive.empty()) return false;
            for (const auto& enemy : alive)
                if (!enemy.lock()->isWaiting()) return false;
            return true;
        };
        // 300 frames of 1/30 second are the ten seconds. The condition is evaluated once more
        // after the loop, so a group that stands on the very last frame still counts.
        for (int i = 0; i < 300 && !allWaiting(); ++i) frame();
        return allWaiting();
    }
    // One battle frame: the world's step, then the engine's.
    void frame() {
        world->onFrame(kFrame);
        engine::Director::getInstance()->stepFrame(kFrame);
    }

    kvlma::test::NullPlatform phone;
    // Bound to a member of phone, so phone has to stay declared above it.
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    std::shared_ptr<World> world;
};

TEST_F(WorldWiringTest, TheWorldBuildsItsManagersAndTheSlotsItSteps) {
    ASSERT_TRUE(world->getPlayerManager());
    ASSERT_TRUE(world->getEnemyManager());
    ASSERT_TRUE(world->getGoldManager());
    EXPECT_EQ(world->getManagers().player, world->getPlayerManager());
    EXPECT_EQ(world->getManagers().enemy, world->getEnemyManager());
    EXPECT_EQ(world->getManagers().gold, world->getGoldManager());
    ASSERT_TRUE(world->getNpcManager());
    EXPECT_EQ(world->getManagers().npc, world->getNpcManager());
    ASSERT_TRUE(world->getSupplyManager());
    // The slot and the getter have different pointer types, so both sides are compared as plain
    // Manager pointers.
    EXPECT_EQ(world->getManagers().supply.get(), static_cast<Manager*>(world->getSupplyManager().get()));
    EXPECT_EQ(GoldManager::getInstance(), world->getGoldManager());
    ASSERT_TRUE(world->getPlayerManager()->getPlayer());
    EXPECT_EQ(world->getPlayerDmg(), 10) << "a non-critical tap of player level 1";
}

// Follows one enemy through the whole chain: touch, target, shot, damage, death animation, removal
// and gold.
TEST_F(WorldWiringTest, TappingAnEnemyShootsItUntilItDiesAndItsGoldIsCredited) {
    world->run();
    world->touchEnabled = true;
    const std::shared_ptr<EnemyManager>& enemies = world->getEnemyManager();
    const std::shared_ptr<Player>& player = world->getPlayerManager()->getPlayer();
    ASSERT_TRUE(player);

    // The stage's group appears after the stage wait; tap once every enemy stands.
    ASSERT_TRUE(waitForGroup()) << "the group was spawned and has appeared";

    // Holding a shared_ptr keeps the enemy readable after it has died and left the list of living
    // enemies.
    std::shared_ptr<Enemy> target = enemies->getAliveEnemys().front().lock();
    const BigInt startHp = target->getHp();
    // Worked out while the enemy still lives, so the credited amount can be compared with a value
    // that its death cannot influence.
    const BigInt expectedGold = EnemyStateDied::goldDropAmount(*target->getEnemyData());
    ASSERT_GT(expectedGold, 0);
    const BigInt goldBefore = world->getGoldManager()->getTrueGold();
    const engine::Vec2 at = *target->getHitPosition();

    int taps = 0;
    bool hitSeen = false;
    // The limit of 200 taps turns shots that never hit into a failed assertion instead of an
    // endless loop.
    while (target->getHp() > 0 && taps < 200) {
        engine::Touch touch(taps + 1, at);
        EXPECT_TRUE(world->onTouchBegan({&touch}));
        // Ending the touch right away releases it, and each round uses a new id, so no tap can be
        // mistaken for a continued one.
        world->onTouchEnded({&touch});
        if (taps == 0) {
            EXPECT_EQ(player->getStoredTarget().lock(), target) << "the touched enemy is the player's target";
        }
        ++taps;
        // A third of a second between taps gives the shot time to fly and land before the hit
        // points are read.
        for (int i = 0; i < 10; ++i) frame();
        if (target->getHp() < startHp) hitSeen = true;
    }
    EXPECT_TRUE(hitSeen) << "the shots reached the enemy";
    ASSERT_LE(target->getHp(), 0) << "the enemy died after " << taps << " taps";
    // Even if every tap were critical, 200 / 20 = 10 taps are needed; fewer would mean that damage
    // is counted more than once.
    EXPECT_GE(taps, 10) << "HP 200 against taps of 10 (20 when critical)";
    // One more second, because the enemy stays in the layer until its death animation is over.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_TRUE(target->isNone()) << "the death animation ran to its end";
    EXPECT_EQ(target->getParent(), nullptr) << "the dead enemy left the battle layer";
    for (const auto& alive : enemies->getAliveEnemys()) EXPECT_NE(alive.lock(), target);
    EXPECT_EQ(world->getGoldManager()->getTrueGold(), goldBefore + expectedGold) << "the drop is credited";
}

// The area attack of skill 1 leaves from the world's own player and hits every enemy of the group.
class WorldAreaAttackTest : public WorldWiringTest {
protected:
    // Gives skill 1 a level 1 row with an effect of 50 and adds a bullet row to those the enemy
    // tests already use.
    MasterDataFixture masterData() override {
        return WorldWiringTest::masterData()
            .table("player_skills", "id,skill_id,level,effect,effect_time,delay_time\n1,1,0,0,0,0\n2,1,1,50,0,60000\n")
            .table("bullets", std::string(enemytest::kBullets) + "5001,1,bullet_test.ssbp,bullet_test,,,600\n");
    }
    // The skill is saved at level 1 before the world is built, so the player owns it from the
    // start.
    void beforeWorld() override { SaveDataManager::getInstance()->setWithId("player_skill_level_", 1, 1); }
};

TEST_F(WorldAreaAttackTest, SkillOneFiresFromThePlayerAtEveryEnemy) {
    world->run();
    const std::shared_ptr<EnemyManager>& enemies = world->getEnemyManager();
    ASSERT_TRUE(waitForGroup());
    std::vector<std::pair<std::shared_ptr<Enemy>, BigInt>> before;
    // Keeps each enemy together with its starting hit points. The strong pointers matter, since an
    // enemy killed by the attack leaves the living list but must still be checked.
    for (const auto& enemy : enemies->getAliveEnemys()) before.emplace_back(enemy.lock(), enemy.lock()->getHp());
    ASSERT_FALSE(before.empty());

    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(1, false));
    // Three seconds for the attack to leave the player and reach the whole group.
    for (int i = 0; i < 90; ++i) frame();
    for (const auto& [enemy, hp] : before) EXPECT_LT(enemy->getHp(), hp) << "every enemy of the group was hit";
}

}  // namespace
