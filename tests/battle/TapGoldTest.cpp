// The tap-gold skill in the normal battle state: while player skill 6 is in effect each tap drops
// the level's enemy gold by the skill's effect, as one coin at the top edge between x 222 and 317.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/input/Touch.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/battle/WorldState.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "tests/support/BattleTestSupport.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;

// Level 1 gives 7 gold per enemy. The world is in its normal state with its own gold manager and
// no player (the tap itself then only reaches the skill).
class TapGoldTest : public battletest::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        writeMasterData(kvlma::test::MasterDataFixture().table("levels", "id,gold,gold_exponential\n1,7,0\n"));
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::create(nullptr, engine::Rect(0.0f, 0.0f, 40.0f, 40.0f)), "parts/gold.png");
        TimeManager::getInstance()->init();
        Util::updateNow();
        Util::seedRandom(5);
        World::initialize();
        world = World::getInstance().lock();
        world->touchEnabled = true;
        world->getStateMachine().setState(std::make_shared<WorldStateNormal>());
    }
    void TearDown() override {
        PlayerSkillManager::getInstance()->unregisterPlayerSkill();
        world.reset();
        World::finalize();
        BattleTest::TearDown();
    }

    static PlayerSkillEntity skill(int id, float effect) {
        PlayerSkillEntity entity;
        entity.skill_id = id;
        entity.level = 1;
        entity.effect = effect;
        entity.effect_time = 30000;
        entity.delay_time = 60000;
        return entity;
    }
    bool tap() {
        engine::Touch touch(1, engine::Vec2(270, 500));
        return world->onTouchBegan({&touch});
    }
    GoldManager& gold() { return *world->getGoldManager(); }

    std::shared_ptr<World> world;
};

TEST_F(TapGoldTest, ATapDropsGoldOnlyWhileTheSkillIsInEffect) {
    struct Case {
        const char* name;
        int skillId;
        bool used;
        int coins;  // of 7 x 50 / 100 = 3 gold each
    };
    const Case cases[] = {
        // The effect's start is a stored time point, so the case that uses skill 6 comes last.
        {"tap gold learned but not used", 6, false, 0},
        {"another skill in effect", 2, true, 0},
        {"tap gold in effect", 6, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerSkillManager* skills = PlayerSkillManager::getInstance();
        skills->unregisterPlayerSkill();
        skills->registerPlayerSkill({skill(c.skillId, 0.5f)});
        if (c.used) {
            ASSERT_TRUE(skills->useSkill(c.skillId, true));
        }
        const std::size_t before = gold().getCoins().size();
        const BigInt trueBefore = gold().getTrueGold();
        std::mt19937 next = *Util::getMt();
        const float x = static_cast<float>(next() % 96 + 222);

        EXPECT_TRUE(tap());
        ASSERT_EQ(gold().getCoins().size(), before + static_cast<std::size_t>(c.coins));
        EXPECT_EQ(gold().getTrueGold(), trueBefore + 3 * c.coins);
        if (c.coins == 1) {
            const auto& coin = gold().getCoins().back();
            EXPECT_EQ(coin->getPrice(), 3);
            EXPECT_EQ(coin->getExtension(), Gold::GOLD);
            EXPECT_EQ(coin->getPosition(), engine::Vec2(x, 0.0f)) << "dropped from the top edge";
        }
    }
}

TEST_F(TapGoldTest, EveryTapInTheEffectDropsAgain) {
    PlayerSkillManager::getInstance()->registerPlayerSkill({skill(6, 2.0f)});
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(6, true));
    for (int i = 0; i < 3; ++i) tap();
    EXPECT_EQ(gold().getCoins().size(), 3u);
    EXPECT_EQ(gold().getTrueGold(), 3 * 14);
}

}  // namespace
