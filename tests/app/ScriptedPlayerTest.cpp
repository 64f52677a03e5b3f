/*
 * Starts a seeded battle on a save of its own and lets ScriptedPlayer act on it: spending gold,
 * using skills, resetting cooldowns with diamonds, challenging an escaped boss again and closing a
 * help page. SetUp builds the runner first, borrows its World and GoldManager and hands the world
 * to the script. The tests put gold, diamonds or save flags in place, call the script, and compare
 * its return values and counters with the state held by the managers and SaveDataManager.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/BattleRunner.h"
#include "app/ScriptedPlayer.h"
#include "engine/base/Director.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/battle/WorldState.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/core/models/VirtualItemModel.h"
#include "game/widgets/TutorialPopup.h"
#include "tests/support/TempDir.h"

namespace {

using BigInt = ScriptedPlayer::BigInt;

// The runner's battle (the build's master data and assets, a fresh save) with a script of the
// test's own; frames are stepped without the runner's taps and purchases.
class ScriptedPlayerTest : public kvlma::test::TempDirTest {
protected:
    // A fatal failure here leaves world, gold and script null, and GoogleTest skips the test body.
    // TearDown still runs, and its resets do nothing on null pointers.
    void SetUp() override {
        BattleOptions options;
        options.saveDir = (tempPath() / "save").string();
        options.seed = 9;
        runner = std::make_unique<BattleRunner>(options);
        std::string error;
        ASSERT_TRUE(runner->start(error)) << error;
        world = runner->getWorld();
        gold = world->getGoldManager();
        script = std::make_unique<ScriptedPlayer>(world);
    }
    // Lets go of the script, then of the shared gold manager and world, and of the runner last, so
    // nothing here keeps the world alive once the runner is gone.
    void TearDown() override {
        script.reset();
        gold.reset();
        world.reset();
        runner.reset();
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) engine::Director::getInstance()->stepFrame(BattleRunner::kFrame);
    }
    int playerLevel() { return world->getPlayerManager()->getPlayer()->getLevel(); }
    static int skillLevel(int id) { return SaveDataManager::getInstance()->getWithId("player_skill_level_", 0, id); }

    std::unique_ptr<BattleRunner> runner;
    std::shared_ptr<World> world;
    std::shared_ptr<GoldManager> gold;
    std::unique_ptr<ScriptedPlayer> script;
};

TEST_F(ScriptedPlayerTest, ARoundBuysTheCheapestOffersWhileTheShownGoldCoversThem) {
    // Level 2 costs 11 and level 3 costs 11 (players.csv); 25 gold buys both and leaves 3.
    const BigInt level2 = PlayerModel::getInstance()->get(2)->getGold();
    const BigInt level3 = PlayerModel::getInstance()->get(3)->getGold();
    const BigInt level4 = PlayerModel::getInstance()->get(4)->getGold();
    // With prices 11, 11 and 12 this is 33: two levels take 22 and leave 11, one short of level 4.
    // The count of 2 also relies on no other offer fitting into that gold.
    const BigInt budget = level2 + level3 + level4 - 1;
    gold->addGold(budget);
    EXPECT_EQ(script->spend(), 2);
    EXPECT_EQ(playerLevel(), 3);
    EXPECT_EQ(SaveDataManager::getInstance()->get("player_level_", 1), 3) << "appendLevel stored the level";
    EXPECT_EQ(gold->getShownGold(), budget - level2 - level3);
    EXPECT_EQ(gold->getTrueGold(), budget - level2 - level3);
    EXPECT_EQ(script->getCounters().playerLevels, 2);
    EXPECT_EQ(script->getCounters().goldSpent, level2 + level3);
    EXPECT_EQ(script->spend(), 0) << "the next level is one gold short";

    // Gold that is dropped but not yet collected is not spent: the menus go by the shown gold.
    gold->spawnGold(1'000'000, 1, engine::Vec2(270.0f, 600.0f), Gold::GOLD, false, 0.0f);
    EXPECT_EQ(script->spend(), 0);
    EXPECT_EQ(playerLevel(), 3);
}

TEST_F(ScriptedPlayerTest, SkillsAreLearnedUsedWhenReadyAndTheirCooldownsResetWithDiamonds) {
    const BigInt skillPrice = PlayerSkillModel::getInstance()->get(1, 1)->getGold();
    // Far more than skill 1 costs, because spend() takes the cheapest offer first and has to work
    // through whatever is cheaper before it gets there.
    gold->addGold(BigInt(1'000'000'000));
    EXPECT_GT(script->spend(), 0);
    EXPECT_GE(skillLevel(1), 1) << "skill 1 (price " << skillPrice << ") learned through the skill row";
    ASSERT_TRUE(PlayerSkillManager::getInstance()->getPlayerSkill(1)) << "and registered for the battle";
    EXPECT_GT(script->getCounters().skillLevels, 0);

    // This call must use up nothing: the count expected once an enemy appears includes every
    // registered skill.
    EXPECT_EQ(script->useReadySkills(), 0) << "no enemy on the field yet";
    // Steps one frame at a time and stops as soon as an enemy is alive; the assertion after the
    // loop turns 120 frames without one into a failure.
    for (int i = 0; i < 120 && world->getEnemyManager()->getAliveEnemys().empty(); ++i) frames(1);
    ASSERT_FALSE(world->getEnemyManager()->getAliveEnemys().empty());
    const int learned = static_cast<int>(PlayerSkillManager::getInstance()->getSkillEntities().size());
    EXPECT_EQ(script->useReadySkills(), learned);
    EXPECT_EQ(script->useReadySkills(), 0) << "every skill is in effect or cooling down";
    EXPECT_GT(PlayerSkillManager::getInstance()->getPlayerSkill(1)->getDelayTimeLeft(), 0);

    // The cooldown reset: nothing without diamonds, then bought with the shop item's price.
    EXPECT_FALSE(script->resetCooldownsWithDiamonds());
    const int price = VirtualItemModel::getInstance()->get(3).price;
    // Five more than the price, so a balance of 5 afterwards shows that the price was taken
    // exactly once.
    gold->purchaseDiamond(price + 5);
    EXPECT_TRUE(script->resetCooldownsWithDiamonds());
    EXPECT_EQ(gold->getDiamond(), 5);
    EXPECT_EQ(SaveDataManager::getInstance()->getDiamondCount(true), 5) << "spent from the saved counts";
    EXPECT_EQ(script->getCounters().cooldownResets, 1);
    EXPECT_LE(PlayerSkillManager::getInstance()->getPlayerSkill(1)->getDelayTimeLeft(), 0);
    EXPECT_GE(script->useReadySkills(), 1) << "skill 1 is ready again";
    EXPECT_FALSE(script->resetCooldownsWithDiamonds()) << "5 diamonds do not pay for another";
}

TEST_F(ScriptedPlayerTest, HeroesAreHiredAndLevelledThroughTheHeroMenusButtons) {
    const std::shared_ptr<NpcManager>& heroes = world->getNpcManager();
    ASSERT_TRUE(heroes);
    const BigInt hirePrice = NpcLevelModel::getInstance()->get(1, 1)->getGold();
    bool offered = false;
    // Finds the offer by its text; offered stays false when no offer has that text, and also when
    // its price differs.
    for (const ScriptedPlayer::Offer& offer : script->offers())
        if (offer.what == "hire hero 1") offered = offer.price == hirePrice;
    EXPECT_TRUE(offered) << "the next hero at the price of its level 1";

    gold->addGold(BigInt(1'000'000'000));
    script->spend();
    ASSERT_FALSE(heroes->getNpcs().empty());
    EXPECT_EQ(script->getCounters().heroesHired, static_cast<int>(heroes->getNpcs().size()));
    std::shared_ptr<Npc> first = heroes->getNpcs().front().lock();
    ASSERT_TRUE(first);
    EXPECT_GT(first->getLevel(), 1);
    EXPECT_EQ(SaveDataManager::getInstance()->getWithId("npc_level_", 0, first->getId()), first->getLevel())
        << "Npc::appendLevel stored the level";
    int levels = 0;
    // A hero is hired at level 1, so one at level 5 stands for 4 levels bought. The sum has to
    // match the script's own count.
    for (const auto& weak : heroes->getNpcs()) levels += weak.lock()->getLevel() - 1;
    EXPECT_EQ(script->getCounters().heroLevels, levels);
    EXPECT_GT(world->getNpcTotalDps(), 0);
}

TEST_F(ScriptedPlayerTest, AnEscapedBossIsTakenOnAgainFromTheStagesBeforeIt) {
    // Waits for an enemy so that the refusal is checked in a running battle, with the escape flag
    // as the difference between the two calls.
    for (int i = 0; i < 120 && world->getEnemyManager()->getAliveEnemys().empty(); ++i) frames(1);
    EXPECT_FALSE(script->challengeBossAgain()) << "no escape, no boss button";
    SaveDataManager::getInstance()->set("is_boss_escape", 1);
    EXPECT_TRUE(script->challengeBossAgain());
    EXPECT_EQ(SaveDataManager::getInstance()->get("is_boss_escape", 0), 0);
    EXPECT_EQ(script->getCounters().bossChallenges, 1);
    // No frame is stepped since the call, so challengeBossAgain() itself must have switched the
    // state.
    EXPECT_STREQ(world->getStateMachine().getState()->getName(), "WorldStateNextStage");
}

TEST_F(ScriptedPlayerTest, AHelpPageIsClosedThroughItsCloseButtonOnceItHasUnfolded) {
    engine::Node* battleLayer = runner->getBattleLayer();
    auto popupUp = [battleLayer] {
        for (engine::Node* child : battleLayer->getChildren())
            if (dynamic_cast<TutorialPopup*>(child) != nullptr) return true;
        return false;
    };
    // 0 marks the page as not yet shown; closing it must leave 1, which is checked at the end.
    SaveDataManager::getInstance()->setWithId("tutorial_", 0, TUTORIAL_BOSS);
    world->uiActionQueue.clear();
    TutorialPopup::push(TUTORIAL_BOSS);
    int touchId = 500;
    int waited = 0;
    // Tries to close before each frame, so waited is the number of frames stepped before the first
    // success. The bound of 60 keeps a page that stays open from hanging the test.
    while (!script->closeTutorial(battleLayer, touchId) && waited < 60) {
        frames(1);
        ++waited;
    }
    // 0.6 s at 30 frames a second is 18 frames.
    EXPECT_GE(waited, 18) << "not before the page shows (0.6 s) and has unfolded";
    EXPECT_LT(waited, 60);
    // While the page folds away and its darkening fades, the player taps nothing more.
    for (int i = 0; i < 30; ++i) {
        EXPECT_FALSE(script->closeTutorial(battleLayer, ++touchId));
        frames(1);
    }
    EXPECT_FALSE(popupUp());
    EXPECT_FALSE(TimeManager::getInstance()->isPaused());
    EXPECT_EQ(SaveDataManager::getInstance()->getWithId("tutorial_", 0, TUTORIAL_BOSS), 1);
    EXPECT_EQ(script->getCounters().tutorialsClosed, 1);
}

}  // namespace
