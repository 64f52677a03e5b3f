// The hero menu's death display: the dead look, the countdown and its diamond price, the revive
// question and its payment, and the revival by time while the question is open.
#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/PlayerArtifact.h"
#include "game/core/events/NpcEvents.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "tests/menus/NpcMenuTestSupport.h"

namespace {

using namespace npcmenutest;

// Works on hero 1's row: a test kills him, sets how long ago he died and reads the countdown and
// the price. The helpers move the clock and run the menu's tick directly, so no test has to wait
// half an hour.
class NpcMenuReviveTest : public NpcMenuTest {
protected:
    engine::ui::Button* reviveButton() const { return button(row(1), "npc_revive_button"); }
    // Expects the countdown to be the first child of its place in the row, and the cast is not
    // checked, so a changed layout has to be followed here.
    std::string countdown() const {
        engine::Node* place = child(child(row(1), "dokuro"), "time_base");
        return static_cast<NumberingUI*>(place->getChildren().front())->getNumber();
    }
    std::string price() const { return number(reviveButton(), "revive_label"); }
    // Puts the clock on a whole second, with the hero having died `ago` seconds before, and ticks.
    void diedAgo(int id, int ago) {
        // Goes to the start of the next second, so the clock never runs backwards and no fraction
        // of a second shifts the countdown.
        const std::int64_t second = clock->nowNanos() / 1'000'000'000 + 1;
        clock->setNanos(second * 1'000'000'000);
        // The order matters: the clock moves first, then the game takes up the new time, then the
        // death is dated from it, and the tick comes last.
        Util::updateNow();
        TimeManager::getInstance()->setNpcDieTime(id, static_cast<double>(second - ago));
        // Runs the update by hand instead of waiting for the 0.5 s tick.
        menu->updateReviveUi(0);
    }
    // Waits for a dialog's opening and taps its button.
    void press(engine::ui::Button* b) {
        // The frames let the dialog open; a tap before that might not reach its button.
        frames(3);
        tap(b);
    }
};

TEST_F(NpcMenuReviveTest, ADeadHeroShowsTheSkullAndLeavesTheTotalDps) {
    std::shared_ptr<Npc> allen = hire(1, 2);
    hire(2, 1);
    gold->addGold(100000);
    ASSERT_NE(openMenu(), nullptr);
    // Opens the armour skip buttons first, so that the death has something to fold away.
    hold(button(row(1), "npc_hp_levelup_button"), 0.8f);
    ASSERT_TRUE(menu->isHpSkipOpen());
    EXPECT_EQ(number(menu, "npcTotalDpsNumber"), "250");

    // The queue may already hold entries, so the test compares the growth and not the size itself.
    const std::size_t queued = world->uiActionQueue.size();
    kill(allen);
    EXPECT_EQ(world->uiActionQueue.size(), queued + 1) << "the revive tutorial is queued";
    EXPECT_FALSE(menu->isHpSkipOpen()) << "its skip buttons fold away";
    engine::Node* r = row(1);
    EXPECT_EQ(child(r, "npc_name")->getColor(), engine::Color3B(255, 42, 42));
    EXPECT_EQ(child(r, "ui_hero_progressbar_frame")->getColor(), engine::Color3B(255, 42, 42));
    for (const char* shown : {"dokuro", "npc_die_overlay", "npc_revive_button"})
        EXPECT_TRUE(child(r, shown)->isVisible()) << shown;
    for (const char* hidden :
         {"ui_hero_armor_line", "ui_hero_armor_base_node", "npc_levelup_button", "npc_hp_levelup_button"})
        EXPECT_FALSE(child(r, hidden)->isVisible()) << hidden;
    // 200 from hero 1 at level 2 drop out of the 250 and leave hero 2's 50.
    EXPECT_EQ(number(menu, "npcTotalDpsNumber"), "50") << "only the living count";
    EXPECT_EQ(number(r, "dpsNumber"), "200") << "the row keeps its own";
    EXPECT_EQ(child<engine::ui::Text>(child(r, "dokuro"), "unable_text")->getString(), "M I A");
    EXPECT_EQ(child<engine::ui::Text>(child(r, "dokuro"), "revive_conut_text")->getString(), "To Return");
    EXPECT_EQ(child<engine::ui::Text>(reviveButton(), "btn_txt")->getString(), "Return");
    EXPECT_TRUE(menu->hasReviveUpdater(1));

    EXPECT_EQ(price(), "30") << "until the first tick";
    // 16 frames are about 0.53 s, enough for one tick.
    frames(16);  // the 0.5 s tick
    // A little over half a second of the 30 minutes is gone, and the rest is cut to whole seconds.
    EXPECT_EQ(countdown(), "0:29:59");
    EXPECT_EQ(price(), "30");
}

TEST_F(NpcMenuReviveTest, TheCountdownAndItsPriceFollowTheTimeLeft) {
    std::shared_ptr<Npc> allen = hire(1);
    ASSERT_NE(openMenu(), nullptr);
    kill(allen);
    struct Case {
        int ago;
        std::string shown;
        int cost;
    };
    // The cost is the whole minutes left plus one. 1 s after death 1799 s are left: 29 minutes, so
    // 30. After 1740 s exactly one minute is left, so 2; a second later none, so 1. Past 1800 s
    // the time stays at zero and the cost at 1.
    for (const Case& c : std::vector<Case>{{0, "0:30:00", 31},
                                           {1, "0:29:59", 30},
                                           {600, "0:20:00", 21},
                                           {1740, "0:01:00", 2},
                                           {1741, "0:00:59", 1},
                                           {1800, "0:00:00", 1},
                                           {1830, "0:00:00", 1}}) {
        SCOPED_TRACE(c.ago);
        diedAgo(1, c.ago);
        EXPECT_EQ(countdown(), c.shown);
        EXPECT_EQ(price(), std::to_string(c.cost));
        // The label and the cost used for the payment must agree.
        EXPECT_EQ(menu->getReviveCost(1), c.cost);
    }

    // An artifact that lengthens the revive time raises both.
    ArtifactEntity longer;
    longer.artifact_id = PlayerArtifact::ARTIFACT_NPC_REVIVE_TIME;
    longer.level = 1;
    // The effect is in seconds: 1800 + 600 - 600 leaves 1800 s, so the countdown reads 30 minutes
    // again and the price 30 + 1.
    longer.effect = 600;
    PlayerArtifact::getInstance()->registerArtifact(longer, false);
    diedAgo(1, 600);
    EXPECT_EQ(countdown(), "0:30:00");
    EXPECT_EQ(price(), "31");
}

TEST_F(NpcMenuReviveTest, WithoutDiamondsTheButtonIsDimmedAndOpensTheShortageNotice) {
    std::shared_ptr<Npc> allen = hire(1);
    ASSERT_NE(openMenu(), nullptr);
    kill(allen);
    EXPECT_FALSE(reviveButton()->isBright());
    sounds();
    tap(reviveButton());  // before the first tick: the price is the current one (31), never 0
    ASSERT_EQ(dialogs().size(), 1u);
    // A dialog is open, but it is not the one with two buttons, so the player is not asked to pay.
    EXPECT_EQ(dynamic_cast<CommonTwinButtonDialog*>(dialogs()[0]), nullptr);
    EXPECT_EQ(dialogs()[0]->getDescription()->getString(),
              "You do not have enough diamonds\nto purchase this.\nDiamonds can also be bought \nwith real money.");
    EXPECT_TRUE(allen->isDied());
    EXPECT_EQ(menu->getReviveDialog(), nullptr);

    // Diamonds arrive: the button brightens on their event.
    gold->giveDiamond(5);
    MenuLayer::updateDia();
    // Five diamonds are fewer than the price of about 30, yet the button brightens: here
    // brightness does not mean that the price can be paid.
    EXPECT_TRUE(reviveButton()->isBright());
}

TEST_F(NpcMenuReviveTest, PayingRevivesTheHeroAtOnceAndReportsTheSpend) {
    std::shared_ptr<Npc> allen = hire(1);
    gold->giveDiamond(50);
    save()->setWithId("npc_name_", std::string("Sir Allen"), 1);
    ASSERT_NE(openMenu(), nullptr);
    kill(allen);
    // 1200 s are left: 20 minutes plus one gives 21.
    diedAgo(1, 600);  // 21 diamonds
    sounds();
    tap(reviveButton());
    CommonTwinButtonDialog* question = menu->getReviveDialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getDescription()->getString(), "Use 21 Diamond(s)\nto bring back\nAllen immediately?")
        << "the master name, not the given one";

    // Reset after the gift and the question, so that just the payment is counted.
    diamondEvents = 0;
    press(question->getYesButton());
    EXPECT_FALSE(allen->isDied());
    // Back at the full 1000 HP.
    EXPECT_EQ(allen->getHp(), 1000);
    // 50 - 21 = 29.
    EXPECT_EQ(save()->getDiamondCount(true), 29);
    EXPECT_EQ(diamondEvents, 2) << "the payment and the menu's own update";
    EXPECT_EQ(menu->getReviveDialog(), nullptr);
    // The countdown's updater must end with the revival, or it would go on ticking for a living
    // hero.
    EXPECT_FALSE(menu->hasReviveUpdater(1));
    EXPECT_TRUE(child(row(1), "npc_levelup_button")->isVisible());
    EXPECT_FALSE(child(row(1), "dokuro")->isVisible());
    const auto& calls = analytics->calls();
    // The entry names the hero by id and carries the diamonds really paid.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "logEvent(Game,DiamondUse,ReviveNPC1,21)"), calls.end());
    // The menu forgets the question at once, while the dialog itself needs some frames to leave
    // the scene.
    frames(10);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(NpcMenuReviveTest, DiamondsSpentMeanwhileLeaveTheQuestionOpen) {
    std::shared_ptr<Npc> allen = hire(1);
    // Exactly the price at 600 s, so the question opens.
    gold->giveDiamond(21);
    ASSERT_NE(openMenu(), nullptr);
    kill(allen);
    diedAgo(1, 600);
    tap(reviveButton());
    ASSERT_NE(menu->getReviveDialog(), nullptr);
    // 20 are left for a price of 21: the amount must be checked again when Yes is pressed, not
    // just when the question opens.
    ASSERT_TRUE(gold->useDiamond(1));
    sounds();
    press(menu->getReviveDialog()->getYesButton());
    EXPECT_TRUE(allen->isDied());
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    ASSERT_NE(menu->getReviveDialog(), nullptr);
    // The refused payment leaves the dialog in the scene, where it can still be answered.
    EXPECT_TRUE(menu->getReviveDialog()->isRunning());

    // No closes the question and leaves the hero dead.
    press(menu->getReviveDialog()->getNoButton());
    EXPECT_EQ(menu->getReviveDialog(), nullptr);
    EXPECT_TRUE(allen->isDied());
}

TEST_F(NpcMenuReviveTest, ARevivalByTimeClosesTheOpenQuestion) {
    std::shared_ptr<Npc> allen = hire(1);
    gold->giveDiamond(50);
    ASSERT_NE(openMenu(), nullptr);
    kill(allen);
    // Ten seconds before the end of the 30 minutes.
    diedAgo(1, 1790);
    tap(reviveButton());
    ASSERT_NE(menu->getReviveDialog(), nullptr);
    allen->revive();  // what the hero manager does when the time is up
    // Without this the player could still press Yes and pay for a hero who is already alive.
    EXPECT_EQ(menu->getReviveDialog(), nullptr);
    EXPECT_TRUE(child(row(1), "npc_levelup_button")->isVisible());
    frames(10);
    EXPECT_TRUE(dialogs().empty());
    // The revival by time costs nothing: all 50 diamonds are still there.
    EXPECT_EQ(save()->getDiamondCount(true), 50);
}

}  // namespace
