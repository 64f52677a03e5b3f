#pragma once

#include <memory>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/base/Random.h"
#include "game/battle/CharacterBase.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerStateMachine.h"
#include "game/battle/SpriteBullet.h"
#include "game/battle/World.h"
#include "game/battle/WorldEnemies.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "tests/support/CharacterTestSupport.h"

namespace playertest {

using BigInt = boost::multiprecision::cpp_int;

// An enemy standing still at a point: it takes every hit and counts them.
class StillEnemy : public CharacterBase {
public:
    static std::shared_ptr<StillEnemy> create(BigInt hp, engine::Vec2 at = engine::Vec2(266, 520)) {
        auto* node = new StillEnemy();
        node->init();
        node->setPosition(at);
        node->hp = hp;
        return std::shared_ptr<StillEnemy>(node, [](StillEnemy* e) {
            e->removeFromParentAndCleanup(true);
            e->release();
        });
    }
    Position getFootPosition() override { return getPosition(); }
    Position getAttackPosition() override { return getPosition(); }
    Position getHitPosition() override { return getPosition(); }
    Position getHpBarPosition() override { return getPosition(); }
    bool isWaiting() override { return waiting; }
    bool isAttackable(float) override { return false; }
    BigInt getHp() override { return hp; }
    void setHp(BigInt value) override { hp = value; }
    BigInt getAtk(bool) override { return 0; }
    void wait() override {}
    void attack(std::weak_ptr<CharacterBase>) override {}
    bool damage(BigInt amount, bool critical) override {
        hits.push_back(amount);
        criticals.push_back(critical);
        hp -= amount;
        return true;
    }
    void die() override {}
    void gaveDamageListener(TimePoint, BigInt) override {}
    bool isEnemy() const override { return true; }

    BigInt hp = 0;
    bool waiting = true;
    std::vector<BigInt> hits;
    std::vector<bool> criticals;
};

// The enemy manager as the player sees it: the living enemies, in list order.
class StillEnemies : public WorldEnemies {
public:
    virtual ~StillEnemies() = default;
    std::vector<std::weak_ptr<CharacterBase>> getAliveCharacters() override {
        std::vector<std::weak_ptr<CharacterBase>> alive;
        for (const auto& enemy : enemies)
            if (enemy->getHp() > 0) alive.push_back(enemy);
        return alive;
    }
    bool isEnemyGroupAllDied() override { return false; }
    void removeAllEnemys() override { enemies.clear(); }
    void spawnEnemyGroup(bool) override {}

    std::vector<std::shared_ptr<StillEnemy>> enemies;
};

// Three player levels (tap damage 10, 20, 30), the automatic-tap skill (effect 10 taps per second)
// and the critical-chance skill (+0.45), each with a level-0 row as the real data has.
inline const char* kPlayers =
    "id,level,atk,atk_exponential,gold,gold_exponential\n1,1,10,0,5,0\n2,2,20,0,9,0\n3,3,30,0,14,0\n";
inline const char* kPlayerSkills =
    "id,skill_id,level,effect,effect_time,delay_time\n"
    "1,2,0,0,0,0\n2,2,1,10,30000,60000\n3,3,0,0,0,0\n4,3,1,0.45,30000,60000\n";
inline const char* kClasses = "id,effect_1,effect_2\n0,0,0\n1,0,0\n2,0,0\n3,0.5,0.05\n";
inline const char* kLevels = "id,gold,gold_exponential\n1,50,0\n";
inline const char* kWorlds = "id,background,bgm\n1,bg_1,bgm_1\n";

// A battle world on the running scene's layer with the real player manager and still enemies.
// The random device answers `entropy` (the critical generator's seed and the target picks).
class PlayerTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("battle/player_assets").string());
        writeMasterData(kvlma::test::MasterDataFixture()
                            .table("players", kPlayers)
                            .table("player_skills", kPlayerSkills)
                            .table("player_class_effect", kClasses)
                            .table("levels", kLevels)
                            .table("worlds", kWorlds));
        engine::setRandomSource([this]() { return entropy; });
        TimeManager::getInstance()->init();
        Util::updateNow();
        world = battletest::startWorldOn(layer);
        enemies = std::make_shared<StillEnemies>();
    }
    void TearDown() override {
        manager.reset();
        world.reset();
        World::finalize();
        engine::setRandomSource({});
        CharacterTest::TearDown();
    }
    // Creates the player manager (at the saved level) and attaches it with the enemies.
    void createManager() {
        manager = std::make_shared<PlayerManager>();
        world->attachManagers({nullptr, manager, nullptr, enemies, nullptr});
        player = manager->getPlayer();
    }
    void start() {
        createManager();
        manager->run();
    }
    std::shared_ptr<StillEnemy> addEnemy(BigInt hp) {
        enemies->enemies.push_back(StillEnemy::create(hp));
        return enemies->enemies.back();
    }
    std::string stateName() { return player->getStateMachine().getState()->getName(); }
    int shotsOnField() {
        int count = 0;
        for (engine::Node* child : layer->getChildren())
            if (dynamic_cast<SpriteBullet*>(child)) ++count;
        return count;
    }
    // One battle frame: the manager's frame, then the engine's.
    void battleFrame(float dt = 1.0f / 30.0f) {
        manager->onFrame(dt);
        engine::Director::getInstance()->stepFrame(dt);
    }

    std::uint32_t entropy = 0;
    std::shared_ptr<World> world;
    std::shared_ptr<StillEnemies> enemies;
    std::shared_ptr<PlayerManager> manager;
    std::shared_ptr<Player> player;
};

}  // namespace playertest
