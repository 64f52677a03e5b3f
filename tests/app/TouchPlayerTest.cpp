// The runner's touch player on the real scenes, the build's master data and the shipped layouts: it
// gets through each screen by touches alone.
#include "app/TouchPlayer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/SupplyManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/scenes/GameScene.h"
#include "game/scenes/PlayerSelectScene.h"
#include "game/scenes/SavedataLoadScene.h"
#include "game/scenes/SplashScene.h"
#include "game/screens/AchievementLayer.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/TutorialPopup.h"
#include "tests/support/SceneTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;
using kvlma::test::kFrame;

// Each test prepares the save, shows a scene and then alternates player.act() with one director
// frame until a condition holds. What the player did is read from its counters and checked against
// the save, the managers or the nodes of the running scene. Save values have to be in place before
// the scene is shown, because the battle picks up levels and learned skills when it starts. Limits
// are written as seconds times 30 frames.
class TouchPlayerTest : public worldtest::GameFilesTest {
protected:
    // The base class goes first, since the clock it provides is used right after. From then on the
    // clock moves with the stepped frames, so cooldowns and timers depend on the frame count and
    // not on how fast the machine runs.
    void SetUp() override {
        GameFilesTest::SetUp();
        clock->setAdvanceWithFrames(true);
    }
    // Puts a plain scene in place of the tested one and steps a frame, because a scene change
    // takes effect at the end of a frame. The game's scene is thus replaced before the base class
    // tears down what it used.
    void TearDown() override {
        kvlma::test::runSceneWithLayer();
        engine::Director::getInstance()->stepFrame(kFrame);
        // The skill manager outlives the battle: the next test starts without learned skills.
        PlayerSkillManager::getInstance()->unregisterPlayerSkill();
        GameFilesTest::TearDown();
    }

    // Runs the scene from the end of the next frame on.
    void show(engine::Scene* scene) {
        // A fatal assertion leaves show() but not the test that called it. That is why the tests
        // check the result of showBattle() again.
        ASSERT_NE(scene, nullptr);
        engine::Director::getInstance()->runWithScene(scene);
        engine::Director::getInstance()->stepFrame(kFrame);
    }
    // Frames with the player acting before each, until the condition holds (at most `limit`).
    bool playUntil(const std::function<bool()>& done, int limit) {
        // The condition is checked before the player acts, so one that already holds costs no
        // frame. After the last of the frames it is checked once more, so a change made by that
        // frame still counts.
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            player.act(frame++);
            engine::Director::getInstance()->stepFrame(kFrame);
        }
        return done();
    }
    // The condition stays false, so this runs exactly the given number of frames.
    void play(int frames) {
        playUntil([] { return false; }, frames);
    }

    // The battle screen of a player past the first boot.
    GameScene* showBattle() {
        // Going by how it is used here, 1 means that the first boot is over; the class selection
        // test starts from 0 and expects 1 at its end.
        save()->set(SaveKeys::IS_FIRST_BOOT, 1);
        show(GameScene::createScene());
        return GameScene::getRunning();
    }
    // Every help page shown before: the test's screen comes without one.
    static void skipTutorials() {
        // Covers the ids from 0 up to and including TUTORIAL_AFTER_PRESTIGE, so a help page with a
        // higher id would still appear. Call it before the battle is shown.
        for (int tutorial = 0; tutorial <= TUTORIAL_AFTER_PRESTIGE; ++tutorial)
            save()->setWithId(SaveKeys::TUTORIAL_, 1, tutorial);
    }
    // Needs a running battle: the locked world is dereferenced without a check.
    static int playerLevel() { return World::getInstance().lock()->getPlayerManager()->getPlayer()->getLevel(); }
    static int skillLevel(int id) { return save()->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, id); }
    // Searches the direct children of the running game scene and gives null when there is no
    // battle or no menu bar. Callers assert on the result before they use it.
    static MainMenuLayer* bar() {
        GameScene* game = GameScene::getRunning();
        if (game == nullptr) return nullptr;
        for (engine::Node* child : game->getChildren())
            if (auto* found = dynamic_cast<MainMenuLayer*>(child)) return found;
        return nullptr;
    }

    TouchPlayer player{5.0};
    // Carries on across all calls of playUntil() and play() within a test, so the player sees one
    // rising frame number and not a restart with each call.
    std::int64_t frame = 0;
};

TEST_F(TouchPlayerTest, StartsAFreshGameFromTheRestoreOrStartScreen) {
    engine::Scene* scene = SavedataLoadScene::createScene();
    auto* load = dynamic_cast<SavedataLoadScene*>(scene->getChildByName("loadScene"));
    ASSERT_NE(load, nullptr);
    int starts = 0;
    // Counts the start instead of leaving the screen. The screen therefore stays up for the next
    // 60 frames, and a second press would show as 2.
    load->startCallback = [&starts] { ++starts; };
    show(scene);
    EXPECT_TRUE(playUntil([&starts] { return starts == 1; }, 60));
    play(60);
    EXPECT_EQ(starts, 1);
    EXPECT_FALSE(load->getWindow()->isVisible()) << "the restore window is never opened";
}

TEST_F(TouchPlayerTest, GoesThroughClassSelectionRenameFormAndNextMissionScreenIntoTheBattle) {
    save()->set(SaveKeys::IS_FIRST_BOOT, 0);
    show(PlayerSelectScene::createScene());
    ASSERT_TRUE(playUntil([] { return GameScene::getRunning() != nullptr; }, 60 * 30));
    EXPECT_EQ(save()->get(SaveKeys::SELECTED_PLAYER_NUMBER, -1), 1) << "a class tapped, then the sortie button";
    EXPECT_EQ(save()->getWithId(SaveKeys::NPC_NAME_, std::string(), 0), "Runner") << "typed into the rename form";
    // Reads from the database, so the flag must have been written out and not just be held in
    // memory.
    EXPECT_EQ(save()->get(SaveKeys::IS_FIRST_BOOT, -1, SaveDataManager::READ_DATABASE), 1);
    EXPECT_EQ(player.getCounters().missionsStarted, 1);
    EXPECT_EQ(player.getCounters().dialogsAnswered, 1) << "the rename form's OK";
}

TEST_F(TouchPlayerTest, ClosesTheOpeningHelpTapsTheEnemyAndBuysPlayerLevelsThroughThePlayerMenu) {
    ASSERT_NE(showBattle(), nullptr);
    std::shared_ptr<World> world = World::getInstance().lock();
    // Levels 2 and 3 cost 11 each, level 4 costs 12.
    world->getGoldManager()->addGold(BigInt(30));
    ASSERT_TRUE(playUntil([this] { return player.getCounters().playerLevels >= 2; }, 20 * 30));
    // The player starts at level 1, so the levels bought are the level less 1. Comparing with the
    // real level also catches a tap that was counted but bought nothing.
    EXPECT_EQ(player.getCounters().playerLevels, playerLevel() - 1) << "each counted level was bought";
    EXPECT_GE(player.getCounters().tutorialsClosed, 1) << "the opening help page";
    EXPECT_EQ(save()->getWithId(SaveKeys::TUTORIAL_, 0, 0), 1);
    EXPECT_GT(player.getCounters().taps, 0);
    ASSERT_NE(bar(), nullptr);
    EXPECT_TRUE(playUntil([] { return !bar()->isOpen(); }, 15 * 30)) << "the menu is closed after the visit";
}

TEST_F(TouchPlayerTest, LearnsSkillsFurtherDownThePlayerMenu) {
    // From level 100 a level costs 9756: the skills are cheaper. 75 + 300 + 1207 + 2419 buy skill 1
    // twice and skills 2 and 3 once (skill 3's row lies below the window); the next (skill 2 level
    // 2) costs 4847.
    save()->set(SaveKeys::PLAYER_LEVEL, 100);
    skipTutorials();
    ASSERT_NE(showBattle(), nullptr);
    // The four skill purchases take 4001 and leave 99, far from both the next skill level at 4847
    // and a player level at 9756.
    World::getInstance().lock()->getGoldManager()->addGold(BigInt(4100));
    // Waiting for skill 3 is enough: buying in order of price makes it the last of the four
    // purchases.
    ASSERT_TRUE(playUntil([] { return skillLevel(3) == 1; }, 40 * 30));
    EXPECT_EQ(skillLevel(1), 2);
    EXPECT_EQ(skillLevel(2), 1);
    EXPECT_EQ(player.getCounters().skillLevels, 4);
    EXPECT_EQ(playerLevel(), 100) << "a level was never the cheapest";
}

TEST_F(TouchPlayerTest, UsesTheReadySkillsOnTheEnemy) {
    skipTutorials();
    save()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 1, 1);
    save()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 1, 2);
    ASSERT_NE(showBattle(), nullptr);
    // Checked before every frame, so the loop ends on the frame that brings the second use. The 30
    // s played afterwards would reveal a third.
    ASSERT_TRUE(playUntil([this] { return player.getCounters().skillUses == 2; }, 20 * 30));
    for (int id : {1, 2}) {
        SCOPED_TRACE(id);
        std::shared_ptr<PlayerSkill> skill = PlayerSkillManager::getInstance()->getPlayerSkill(id);
        ASSERT_TRUE(skill);
        EXPECT_GT(skill->getDelayTimeLeft(), 0) << "used, cooling down";
    }
    play(30 * 30);
    EXPECT_EQ(player.getCounters().skillUses, 2) << "nothing is tapped while the skills cool down";
}

TEST_F(TouchPlayerTest, HiresAHeroThroughTheHeroMenu) {
    skipTutorials();
    save()->set(SaveKeys::PLAYER_LEVEL, 100);  // so the gold goes to the hero
    ASSERT_NE(showBattle(), nullptr);
    std::shared_ptr<World> world = World::getInstance().lock();
    // Skill 1 at 75 and a player level at 9756 are both out of reach of 60 gold, which leaves the
    // hero.
    world->getGoldManager()->addGold(BigInt(60));  // hero 1 costs 50
    ASSERT_TRUE(playUntil([this] { return player.getCounters().heroesHired == 1; }, 20 * 30));
    EXPECT_EQ(world->getNpcManager()->getNpcs().size(), 1u);
}

TEST_F(TouchPlayerTest, ClaimsWhatTheAchievementsScreenOffersAndClosesIt) {
    skipTutorials();
    // 100 taps claim 3 diamonds; the player's own taps bring the count there.
    save()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS, 90);
    ASSERT_NE(showBattle(), nullptr);
    // Taken before the player acts. The later check allows more than the 3 diamonds of the claim
    // but not fewer.
    const BigInt diamonds = save()->getDiamondCount(false);
    ASSERT_TRUE(playUntil([this] { return player.getCounters().achievementsClaimed == 1; }, 20 * 30));
    EXPECT_EQ(save()->getAchievementAcquired(PlayerAchievement::ACHIEVEMENT_TAPS), 1);
    EXPECT_GE(save()->getDiamondCount(false), diamonds + 3);
    EXPECT_TRUE(playUntil([] { return scenetest::findInRunningScene<AchievementLayer>() == nullptr; }, 10 * 30));
}

TEST_F(TouchPlayerTest, TakesTheBossOnAgainAWhileAfterAnEscape) {
    skipTutorials();
    save()->set(SaveKeys::IS_BOSS_ESCAPE, 1);
    ASSERT_NE(showBattle(), nullptr);
    // Together with the 10 s allowed below, this places the new challenge between about 25 and 35
    // s after the battle appears.
    play(25 * 30);
    EXPECT_EQ(player.getCounters().bossChallenges, 0) << "not at once";
    ASSERT_TRUE(playUntil([this] { return player.getCounters().bossChallenges == 1; }, 10 * 30));
    // The default is 1, so this passes only if 0 was really stored.
    EXPECT_EQ(save()->get(SaveKeys::IS_BOSS_ESCAPE, 1), 0);
}

TEST_F(TouchPlayerTest, TakesASupplyDropAndAnswersItsDialog) {
    skipTutorials();
    ASSERT_NE(showBattle(), nullptr);
    // Brings the next drop forward to 1 s from now; the 30 frames that follow last about as long.
    World::getInstance().lock()->getSupplyManager()->setTimer(1.0f);
    play(30);
    EXPECT_EQ(player.getCounters().supplies, 0) << "the button shows no drop before it comes";
    ASSERT_TRUE(playUntil([this] { return player.getCounters().supplies == 1; }, 10 * 30));
    EXPECT_TRUE(playUntil([this] { return player.getCounters().dialogsAnswered == 1; }, 5 * 30))
        << "the drop's dialog: its OK, or yes to the movie";
    play(60);
    EXPECT_EQ(scenetest::countNodes<CommonDialog>(engine::Director::getInstance()->getRunningScene()), 0);
}

TEST_F(TouchPlayerTest, DrawsAnArtifactWhenTheRelicsPayForIt) {
    skipTutorials();
    // Exactly the first price, so one draw brings the relics to 0 and a second cannot be paid for.
    save()->set(SaveKeys::RELIC_COUNT, BigInt(Define::RELIC_GET_PRICE[0]));
    ASSERT_NE(showBattle(), nullptr);
    ASSERT_TRUE(playUntil([this] { return player.getCounters().artifacts == 1; }, 40 * 30));
    EXPECT_EQ(PlayerArtifact::getInstance()->getArtifactEntities().size(), 1u);
    EXPECT_EQ(save()->getRelicCount(), 0);
}

TEST_F(TouchPlayerTest, ResetsTheCooldownsInTheShopWithDiamondsAndUsesTheSkillAgain) {
    skipTutorials();
    save()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 1, 1);
    // Both counts get the same 70 and the balance is 70, not their sum: after the reset at 40 the
    // test expects 30.
    save()->set(SaveKeys::DIAMOND_COUNT, BigInt(70));
    save()->set(SaveKeys::DIAMOND_F_COUNT, BigInt(70));
    ASSERT_NE(showBattle(), nullptr);
    // The reset costs 40 diamonds; the skill cools down for 600 s.
    ASSERT_TRUE(playUntil([this] { return player.getCounters().shopBuys == 1; }, 40 * 30));
    // The two limits add up to 60 s, far below the cooldown of 600 s, so a second use is possible
    // only through the reset.
    ASSERT_TRUE(playUntil([this] { return player.getCounters().skillUses == 2; }, 20 * 30));
    EXPECT_EQ(save()->getDiamondCount(false), 30);
    play(40 * 30);
    EXPECT_EQ(player.getCounters().shopBuys, 1) << "30 diamonds do not pay for another";
}

TEST_F(TouchPlayerTest, PrestigesThroughThePlayerMenuOnceItPays) {
    skipTutorials();
    save()->set(SaveKeys::PLAYER_LEVEL, Define::PRESTIGE_THRESHOLD);
    ASSERT_NE(showBattle(), nullptr);
    // The prestige item is the last row of the list, below the seven skills; the prestige hands
    // over to the loading screen.
    ASSERT_TRUE(playUntil([] { return scenetest::findInRunningScene<SplashScene>() != nullptr; }, 60 * 30));
    EXPECT_EQ(player.getCounters().prestiges, 1);
    EXPECT_GT(save()->getRelicCount(), 0);
    // The save starts at the prestige threshold, and the player must take the prestige before it
    // spends anything on levels.
    EXPECT_EQ(player.getCounters().playerLevels, 0) << "the prestige came first";
}

// A button handler that writes what was pressed and closes the dialog.
CommonDialog::TouchCallback pressed(CommonDialog* dialog, std::function<void(const char*)> answered, const char* name) {
    // Everything is captured by value, since the handler runs long after pressed() has returned.
    // The dialog is held as a plain pointer and must still exist when its button is touched.
    return [dialog, answered, name](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        // A touch reports several phases; acting on the last one alone makes one tap one answer.
        if (type != engine::ui::Widget::TouchEventType::ENDED) return;
        answered(name);
        dialog->remove();
    };
}

TEST_F(TouchPlayerTest, AnswersDialogsAsAPlayerWouldNeverQuittingOrSwitchingLanguage) {
    // One dialog to answer: a label for failure messages, a function that opens the dialog with
    // recording handlers, and the name of the button expected to be pressed.
    struct Case {
        const char* what;
        std::function<CommonDialog*(std::function<void(const char*)>)> open;
        const char* answer;
    };
    // Returns a function that creates the dialog when its case runs, so building the table opens
    // nothing and the dialogs come up one after another.
    auto twin = [](const std::string& text) {
        return [text](std::function<void(const char*)> answered) -> CommonDialog* {
            CommonTwinButtonDialog* dialog = CommonTwinButtonDialog::create(text);
            dialog->setYesEvent(pressed(dialog, answered, "yes"));
            dialog->setNoEvent(pressed(dialog, answered, "no"));
            return dialog;
        };
    };
    // Like twin, for dialogs made by a factory. The ok flag says whether an OK handler is set as
    // well; a press of yes or no is recorded in either case.
    auto custom = [](std::function<CustomDialog*()> make, bool ok) {
        return [make, ok](std::function<void(const char*)> answered) -> CommonDialog* {
            CustomDialog* dialog = make();
            dialog->setYesEvent(pressed(dialog, answered, "yes"));
            dialog->setNoEvent(pressed(dialog, answered, "no"));
            if (ok) dialog->setOkEvent(pressed(dialog, answered, "ok"));
            return dialog;
        };
    };
    const Case cases[] = {
        {"the quit question", twin(Define::WILL_YOU_EXIT[1]), "no"},
        {"the language change", twin(Define::SWITCH_LANGUAGE_DIALOG[2]), "no"},
        {"a question of the game", twin("Revive every hero for 20 diamonds?"), "yes"},
        {"a notice",
         [](std::function<void(const char*)> answered) -> CommonDialog* {
             // The single button of a plain dialog reports through the yes event, so its handler
             // is the one named "ok".
             CommonDialog* dialog = CommonDialog::create("Not enough diamonds");
             dialog->setYesEvent(pressed(dialog, answered, "ok"));
             return dialog;
         },
         "ok"},
        {"a supply drop", custom([] { return CustomDialog::createSupply(1, "Supplies!"); }, true), "ok"},
        {"a movie for a supply", custom([] { return CustomDialog::createSupply(7, "Watch a movie?"); }, false), "yes"},
        {"the review request", custom([] { return CustomDialog::createRating(); }, false), "no"},
        {"the prestige", custom([] { return CustomDialog::createPrestige(BigInt(12)); }, false), "yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The handlers write into this vector by reference, so each dialog has to be gone before
        // its case ends. Comparing the whole vector catches a wrong button as well as a second
        // press.
        std::vector<std::string> answers;
        CommonDialog* dialog = c.open([&answers](const char* answer) { answers.push_back(answer); });
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(playUntil([&answers] { return !answers.empty(); }, 60));
        play(30);  // folded away; nothing pressed twice
        EXPECT_EQ(answers, std::vector<std::string>{c.answer});
        EXPECT_EQ(scenetest::countNodes<CommonDialog>(engine::Director::getInstance()->getRunningScene()), 0);
    }
    EXPECT_EQ(player.getCounters().tutorialsClosed, 1) << "the review request";
    EXPECT_EQ(player.getCounters().prestiges, 1);
    // Eight dialogs were opened. The review request counts as a closed tutorial, which leaves
    // seven; the prestige is among those seven and also has a counter of its own.
    EXPECT_EQ(player.getCounters().dialogsAnswered, 7);
}

}  // namespace
