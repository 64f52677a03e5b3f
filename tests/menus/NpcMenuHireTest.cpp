// The hero menu's offer of the next hero: the hire button against the displayed gold, the hire that
// turns the offer into the hero's row and appends the next offer, and the end of the heroes.
#include <gtest/gtest.h>

#include "engine/ui/LoadingBar.h"
#include "game/widgets/AnimationPopup.h"
#include "tests/menus/NpcMenuTestSupport.h"

namespace {

using namespace npcmenutest;

// Drives the hero menu through the offer row, which shows the next hero that can be hired. The
// tests set up gold and hired heroes first, open the menu, tap the hire button and compare the
// heroes, the gold and the rows.
class NpcMenuHireTest : public NpcMenuTest {
protected:
    // Looked up afresh at each call, so after a hire it gives the button of the next offer, not
    // the one that was pressed.
    engine::ui::Button* hireButton() const { return button(offerRow(), "npc_get_button"); }
};

TEST_F(NpcMenuHireTest, TheOfferIsGreyedAndItsButtonFollowsTheGoldIncludingAnEqualAmount) {
    // One short of the price, so that the single gold added below lands exactly on it.
    gold->addGold(9);  // hero 1 costs 10
    ASSERT_NE(openMenu(), nullptr);
    engine::Node* offer = offerRow();
    ASSERT_NE(offer, nullptr);
    engine::ui::Button* hire = hireButton();
    EXPECT_TRUE(hire->isVisible());
    EXPECT_EQ(number(hire, "price"), "10");
    EXPECT_EQ(child<engine::ui::Text>(hire, "btn_txt")->getString(), "Sortie");
    EXPECT_TRUE(child(offer, "disable_overlay")->isVisible());
    for (const char* hidden : {"npc_levelup_button", "npc_hp_levelup_button", "npc_skill_level_badge"})
        EXPECT_FALSE(child(offer, hidden)->isVisible()) << hidden;
    EXPECT_EQ(child(offer, "ui_hero_progressbar_frame")->getColor(), engine::Color3B(78, 241, 48));
    EXPECT_FALSE(hire->isBright());

    // 9 + 1 = 10. The menu is not reopened, so the button must react to the change of gold itself,
    // and equality must count as enough.
    gold->addGold(1);
    EXPECT_TRUE(hire->isBright()) << "the displayed gold equals the price";

    // Not enough gold at the press: the offer stays.
    gold->useGold(1);
    // Reading the played sounds also clears them, so the check after the tap sees just what the
    // tap caused.
    sounds();
    tap(hire);
    EXPECT_TRUE(heroes->getNpcs().empty());
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    // The same node as before: a refused hire neither rebuilds nor replaces the offer.
    EXPECT_EQ(offerRow(), offer);
}

TEST_F(NpcMenuHireTest, HiringTurnsTheOfferIntoTheHerosRowAndOffersTheNextBelowIt) {
    // With hero 1 already hired, the offer is hero 2, who costs 7.
    hire(1);
    gold->addGold(1000);
    ASSERT_NE(openMenu(), nullptr);
    engine::Node* offer = offerRow();
    MyScrollView* view = menu->getScrollView();
    view->setInnerContainerPosition(Vec2(0, view->getInnerContainerPosition().y + 40));  // scrolled a little
    // Read back instead of computed, so the later comparison uses the position that the view
    // really took.
    const Vec2 scrolled = view->getInnerContainerPosition();
    sounds();
    goldEvents = 0;

    tap(hireButton());
    ASSERT_EQ(heroes->getNpcs().size(), 2u);
    // The manager's list gives weak pointers in hiring order: the newest hero is last, and the
    // lock keeps her alive for the checks below.
    std::shared_ptr<Npc> lina = heroes->getNpcs().back().lock();
    ASSERT_EQ(lina->getId(), 2);
    EXPECT_EQ(lina->getLevel(), 1);
    EXPECT_EQ(lina->getHp(), 500) << "full HP";
    // 1000 - 7 = 993.
    EXPECT_EQ(gold->getShownGold(), 993);
    // The pointer was taken before the tap, so this proves that the offer node itself became the
    // hero's row and no new row was made for her.
    EXPECT_EQ(row(2), offer);
    EXPECT_EQ(view->getInnerContainerPosition(), scrolled) << "the list does not jump";

    // Expected order after the hire: hero 1's row, the former offer, the new offer.
    const auto& list = menu->getListContainer()->getChildren();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1], offer);
    engine::Node* next = offerRow();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(list[2], next);
    // Y grows upwards, so a smaller value lies further down the list.
    EXPECT_LT(next->getPositionY(), offer->getPositionY()) << "the next offer below the new hero";
    EXPECT_EQ(child<engine::ui::Text>(next, "npc_name")->getString(), "Gard");
    EXPECT_EQ(number(button(next, "npc_get_button"), "price"), "30");

    // The new hero's row is complete.
    EXPECT_FALSE(child(offer, "npc_get_button")->isVisible());
    EXPECT_FALSE(child(offer, "disable_overlay")->isVisible());
    EXPECT_TRUE(child(offer, "npc_skill_level_badge")->isVisible());
    EXPECT_TRUE(child(offer, "npc_levelup_button")->isVisible());
    EXPECT_TRUE(child(offer, "npc_hp_levelup_button")->isVisible());
    EXPECT_EQ(number(offer, "levelNumber"), "1");
    EXPECT_EQ(number(offer, "dpsNumber"), "50");
    EXPECT_EQ(number(child(offer, "ui_hero_armor_base_node"), "hpNumber"), "500");
    // 100 from hero 1 at level 1 and 50 from the new hero.
    EXPECT_EQ(number(menu, "npcTotalDpsNumber"), "150");
    std::vector<std::string> played = sounds();
    // The sound is searched for among all that were played, so other sounds of the hire do not
    // break the test.
    EXPECT_NE(std::find(played.begin(), played.end(), "se/get.wav"), played.end());
    bool animated = false;
    // The popup is looked for among the layer's direct children, not inside the menu.
    for (engine::Node* node : layer->getChildren()) animated = animated || dynamic_cast<AnimationPopup*>(node);
    EXPECT_TRUE(animated);

    // Its level button works at once, and the old hire handler no longer answers the gold.
    tap(button(offer, "npc_levelup_button"));
    EXPECT_EQ(lina->getLevel(), 2);
    // Her level 2 costs 2 * 7 = 14, so 979 is left.
    EXPECT_EQ(gold->getShownGold(), 993 - 14);
    EXPECT_TRUE(child(offer, "npc_levelup_button")->isVisible());
}

TEST_F(NpcMenuHireTest, TheHiredHerosRowFollowsTheGoldAndTheHerosHp) {
    hire(1);
    gold->addGold(7 + 13);  // Lina's hire, then one short of her level 2 (14); armour level 2 costs 8
    ASSERT_NE(openMenu(), nullptr);
    // Kept from before the hire: the buttons below are fetched from this node, which is hero 2's
    // row after the tap.
    engine::Node* offer = offerRow();
    tap(hireButton());
    ASSERT_EQ(row(2), offer);
    const std::shared_ptr<Npc> lina = heroes->getNpcs().back().lock();
    ASSERT_EQ(lina->getId(), 2);
    engine::ui::Button* level = button(offer, "npc_levelup_button");
    engine::ui::Button* armour = button(offer, "npc_hp_levelup_button");
    // 20 - 7 leaves 13: too little for the level at 14, enough for the armour at 8.
    EXPECT_FALSE(level->isBright());
    EXPECT_TRUE(armour->isBright());

    // 14 equals the level price, so the row that was an offer now follows the gold with its own
    // prices.
    gold->addGold(1);
    EXPECT_TRUE(level->isBright());
    // 14 - 7 = 7 is below both prices, 14 and 8.
    gold->useGold(7);
    EXPECT_FALSE(level->isBright());
    EXPECT_FALSE(armour->isBright());

    lina->setHp(200);
    // 200 of 500 HP is 40 %. The row must hear the change of HP, as nothing reopens the menu.
    EXPECT_FLOAT_EQ(child<engine::ui::LoadingBar>(offer, "hp_bar")->getPercent(), 40);
    EXPECT_EQ(number(child(offer, "ui_hero_armor_base_node"), "hpNumber"), "200");
}

TEST_F(NpcMenuHireTest, HiringTheLastHeroLeavesNoOffer) {
    // Two of the three heroes in the tables are hired, which leaves hero 3 as the last offer.
    hire(1);
    hire(2);
    gold->addGold(1000);
    ASSERT_NE(openMenu(), nullptr);
    MyScrollView* view = menu->getScrollView();
    view->setInnerContainerPosition(Vec2(0, 0));  // the bottom of the list in view
    tap(hireButton());
    ASSERT_EQ(heroes->getNpcs().size(), 3u);
    EXPECT_EQ(menu->getRows().size(), 3u);
    // Rows and list children agree at three; a leftover offer would be a fourth child.
    EXPECT_EQ(menu->getListContainer()->getChildrenCount(), 3u);
    EXPECT_EQ(offerRow(), nullptr);
    // 0 is the answer when no hero is left to hire.
    EXPECT_EQ(heroes->getNextNpcId(), 0);
}

// Hero 4 has its price and rows but no orbit layout: it cannot be put on the battlefield.
class NpcMenuBrokenHireTest : public NpcMenuHireTest {
protected:
    // The tables are handed over whole, the shared rows with hero 4's appended, so heroes 1 to 3
    // are hired as in the other tests.
    kvlma::test::MasterDataFixture masterData() const override {
        std::string heroes = kHeroes;
        heroes += "4,ボルク,Bork,npc_test.ssbp,ani_npc_test,missing_orbit.csb,1,0,270,640,1\n";
        return NpcMenuHireTest::masterData()
            .table("Npcs", heroes)
            .table("npc_levels", heroLevels() + "900,4,1,40,400,1\n")
            .table("npc_hps", heroArmour() + "900,4,1,800,9\n");
    }
};

TEST_F(NpcMenuBrokenHireTest, AHireThatBringsNoHeroGivesTheGoldBack) {
    hire(1);
    hire(2);
    hire(3);
    gold->addGold(1000);
    ASSERT_NE(openMenu(), nullptr);
    menu->getScrollView()->setInnerContainerPosition(Vec2(0, 0));  // the bottom of the list in view
    // Kept to prove after the failed hire that the offer is still the same node.
    engine::Node* offer = offerRow();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(number(hireButton(), "price"), "40");
    tap(hireButton());
    EXPECT_EQ(heroes->getNpcs().size(), 3u);
    // The displayed and the true gold are separate amounts, and both must be back at 1000 after
    // the price of 40 was returned.
    EXPECT_EQ(gold->getShownGold(), 1000);
    EXPECT_EQ(gold->getTrueGold(), 1000);
    EXPECT_EQ(offerRow(), offer) << "the offer stays";
    EXPECT_EQ(menu->getRows().size(), 3u);
}

}  // namespace
