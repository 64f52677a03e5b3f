// The hero menu's level and armour purchases: the prices and gains of the next 1, 10 and 100
// levels, taps on the buttons against the displayed gold, and the skip buttons of a long press.
#include <gtest/gtest.h>

#include "game/menus/NpcSkillInfoLayer.h"
#include "tests/menus/NpcMenuTestSupport.h"

namespace {

using namespace npcmenutest;

// Prices in these tests are a factor times the level bought: 10 for hero 1's levels, 5 for his
// armour and 7 for hero 2's levels. The helpers read the two texts of a button and add up such
// prices, so that the expected values do not come from the menu's own sums.
class NpcMenuPurchaseTest : public NpcMenuTest {
protected:
    // The (gain, price) texts of a button.
    static std::pair<std::string, std::string> shown(engine::Node* r, const char* name) {
        // Gain first, price second: the expected pairs below keep this order.
        return {number(button(r, name), "effect"), number(button(r, name), "price")};
    }
    // Both ends are included: sum(2, 11, 10) is 10 * (2 + ... + 11) = 10 * 65 = 650. With from
    // above to, the result is 0.
    static BigInt sum(int from, int to, int factor) {
        BigInt total = 0;
        for (int level = from; level <= to; ++level) total += factor * level;
        return total;
    }
};

TEST_F(NpcMenuPurchaseTest, PricesSumTheNextLevelsAndMissingLevelsCannotBeOffered) {
    hire(1, 1, 1);
    hire(2, 1, 1);  // levels up to 8 only, armour up to 3
    ASSERT_NE(openMenu(), nullptr);

    // Hero 1 at level 1: the x10 price is the gold of levels 2 to 11, not ten times level 2's.
    EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_LEVEL, 1, 1), 20);
    EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_LEVEL, 10, 1), sum(2, 11, 10));
    // Levels 2 to 101 add up to 5150, so the price is 51500.
    EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_LEVEL, 100, 1), sum(2, 101, 10));
    EXPECT_EQ(shown(row(1), "npc_levelup_button"), std::make_pair(std::string("100"), std::string("20")));
    // Ten levels bring 10 * 100 damage, and 650 is the sum of their ten different prices.
    EXPECT_EQ(shown(row(1), "npc_level_skip10"), std::make_pair(std::string("1.00k"), std::string("650")));
    EXPECT_EQ(shown(row(1), "npc_level_skip100").first, "10.00k");
    EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_HP, 1, 1), 10);
    EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_HP, 100, 1), sum(2, 101, 5));
    // Ten armour levels bring 10 * 1000 HP for 5 * 65 = 325.
    EXPECT_EQ(shown(row(1), "npc_hp_skip10"), std::make_pair(std::string("10.00k"), std::string("325")));

    // Hero 2: only seven levels above: x1 exists, x10 and x100 never.
    EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_LEVEL, 1, 2), 14);
    // Hero 2 has seven levels and two armour levels left, both fewer than ten. The menu must not
    // offer a part of them at a partial price.
    for (int count : {10, 100}) {
        EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_LEVEL, count, 2), NpcMenuLayer::NO_PRICE);
        EXPECT_EQ(menu->getPrice(NPC_MENU_SKIP_HP, count, 2), NpcMenuLayer::NO_PRICE);
    }
    // Gain and price are both a dash, so the button promises nothing that cannot be bought.
    EXPECT_EQ(shown(row(2), "npc_level_skip10"), std::make_pair(std::string("-"), std::string("-")));
    EXPECT_EQ(shown(row(2), "npc_hp_skip100"), std::make_pair(std::string("-"), std::string("-")));
}

TEST_F(NpcMenuPurchaseTest, ATapBuysWhatTheDisplayedGoldPaysAndDimsWhatItCannot) {
    std::shared_ptr<Npc> allen = hire(1, 1, 1);
    hire(2, 1, 1);
    // Enough for hero 1's next level at 20, far from the 650 for ten.
    gold->addGold(25);
    ASSERT_NE(openMenu(), nullptr);
    engine::ui::Button* level = button(row(1), "npc_levelup_button");
    EXPECT_TRUE(level->isBright());
    EXPECT_FALSE(button(row(1), "npc_level_skip10")->isBright());
    EXPECT_FALSE(button(row(2), "npc_level_skip10")->isBright()) << "a purchase that does not exist";
    sounds();
    goldEvents = 0;

    tap(level);
    EXPECT_EQ(allen->getLevel(), 2);
    // The purchase is saved at once, not just kept in the hero. The default 0 would show a missing
    // entry.
    EXPECT_EQ(save()->getWithId("npc_level_", 0, 1), 2);
    // 25 - 20 = 5.
    EXPECT_EQ(gold->getShownGold(), 5);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/up.wav"});
    EXPECT_EQ(goldEvents, 2) << "the payment and the menu's own update";
    EXPECT_EQ(number(row(1), "levelNumber"), "2");
    EXPECT_EQ(number(row(1), "dpsNumber"), "200");
    // Hero 1 now deals 200 and hero 2 still 50.
    EXPECT_EQ(number(menu, "npcTotalDpsNumber"), "250");
    // The button already shows level 3: 3 * 10 = 30.
    EXPECT_EQ(shown(row(1), "npc_levelup_button").second, "30");
    EXPECT_FALSE(level->isBright()) << "30 gold is more than the 5 left";
    // Hero 2's level 2 costs 14, which 25 gold paid for and 5 does not. His row was not touched.
    EXPECT_FALSE(button(row(2), "npc_levelup_button")->isBright()) << "the other rows follow the gold too";

    // A dimmed button still takes the tap: it finds the price unpayable.
    tap(level);
    // Level and gold unchanged, with the refusal sound as the sole answer.
    EXPECT_EQ(allen->getLevel(), 2);
    EXPECT_EQ(gold->getShownGold(), 5);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
}

TEST_F(NpcMenuPurchaseTest, ATapAfterDraggingTheListBuysNothing) {
    std::shared_ptr<Npc> allen = hire(1);
    gold->addGold(1000);
    ASSERT_NE(openMenu(), nullptr);
    const Vec2 at = centre(button(row(1), "npc_levelup_button"));
    engine::Input::touchBegan(1, at);
    // The finger leaves by 25 and comes back, so it is lifted right on the button. The movement in
    // between is all that tells this from a tap.
    engine::Input::touchMoved(1, at + Vec2(0, 25));
    engine::Input::touchMoved(1, at);
    engine::Input::touchEnded(1, at);
    EXPECT_EQ(allen->getLevel(), 1);
    EXPECT_EQ(gold->getShownGold(), 1000);
}

TEST_F(NpcMenuPurchaseTest, ArmourKeepsTheHpShareAndHealsTheButtonsBonus) {
    // The last argument sets the current HP, so the share to be kept is 50 %.
    std::shared_ptr<Npc> allen = hire(1, 1, 1, 500);  // half of 1000
    gold->addGold(100000);
    ASSERT_NE(openMenu(), nullptr);
    tap(button(row(1), "npc_hp_levelup_button"));
    EXPECT_EQ(allen->getHpLevel(), 2);
    // The kept 50 % and the button's bonus of 5 % are taken from the new maximum: 2000 * 0.55 =
    // 1100.
    EXPECT_EQ(allen->getHp(), 1100) << "55 % of 2000";
    EXPECT_EQ(number(child(row(1), "armor_lv_base_position"), "hpLevelNumber"), "2");
    EXPECT_EQ(number(child(row(1), "ui_hero_armor_base_node"), "maxHpNumber"), "2.00k");
    EXPECT_EQ(gold->getShownGold(), 100000 - 10);
}

TEST_F(NpcMenuPurchaseTest, AHoldOpensTheSkipButtonsOnlyWhenTheSingleLevelIsAffordable) {
    std::shared_ptr<Npc> allen = hire(1);
    ASSERT_NE(openMenu(), nullptr);
    engine::ui::Button* level = button(row(1), "npc_levelup_button");

    // One gold short: the hold must neither open the skip buttons nor buy a level.
    gold->addGold(19);  // one level costs 20
    hold(level, 1.0f);
    EXPECT_FALSE(menu->isLevelSkipOpen());
    EXPECT_FALSE(button(row(1), "npc_level_skip10")->isVisible());

    // 19 + 1 = 20, exactly the price, which must be enough to open them.
    gold->addGold(1);
    hold(level, 1.0f);
    EXPECT_TRUE(menu->isLevelSkipOpen());
    EXPECT_EQ(menu->getSkipNpcId(), 1);
    EXPECT_EQ(allen->getLevel(), 1) << "lifting the finger after the opening buys nothing";
    EXPECT_EQ(gold->getShownGold(), 20);
    engine::ui::Button* skip10 = button(row(1), "npc_level_skip10");
    EXPECT_TRUE(skip10->isVisible());
    EXPECT_FALSE(skip10->isBright()) << "x10 is shown although it cannot be paid";
    EXPECT_EQ(skip10->getPositionX(), level->getPositionX() - 5 - 88);
    EXPECT_FALSE(button(row(1), "npc_hp_levelup_button")->isTouchEnabled()) << "the level skip lies over it";
    // The portrait stops taking touches as well while the skip buttons are out.
    EXPECT_FALSE(child<engine::ui::Widget>(row(1), "tap_area")->isTouchEnabled());
}

TEST_F(NpcMenuPurchaseTest, TheSkipButtonsBuyTheirLevelsAndCloseThreeSecondsAfterTheLastPress) {
    std::shared_ptr<Npc> allen = hire(1);
    gold->addGold(100000);
    ASSERT_NE(openMenu(), nullptr);
    engine::ui::Button* level = button(row(1), "npc_levelup_button");
    hold(level, 1.0f);  // held 1 s; opened at 0.66 s
    ASSERT_TRUE(menu->isLevelSkipOpen());

    // 57 frames of 1/30 s are 1.9 s. With the hold of 1 s that makes 2.9 s, just before the
    // buttons would close.
    frames(57);  // 2.9 s after the press began
    ASSERT_TRUE(menu->isLevelSkipOpen());
    sounds();
    // Buys levels 2 to 11 and starts the three seconds again; without that restart the buttons
    // would be gone 0.1 s later.
    tap(button(row(1), "npc_level_skip10"));
    EXPECT_EQ(allen->getLevel(), 11);
    // 100000 - 650 = 99350.
    EXPECT_EQ(gold->getShownGold(), 100000 - sum(2, 11, 10));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/up.wav"});
    EXPECT_TRUE(menu->isLevelSkipOpen()) << "a press on a skip button does not fold them";

    frames(87);  // 2.9 s after the purchase
    EXPECT_TRUE(menu->isLevelSkipOpen());
    // Six more frames make 3.1 s since the purchase, just past the limit.
    frames(6);
    EXPECT_FALSE(menu->isLevelSkipOpen());
    // Closing must give back the touches that opening took from the armour button and the
    // portrait.
    EXPECT_TRUE(button(row(1), "npc_hp_levelup_button")->isTouchEnabled());
    EXPECT_TRUE(child<engine::ui::Widget>(row(1), "tap_area")->isTouchEnabled());
    // The menu counts as closed at once, but the buttons get these frames to fold in before they
    // must be invisible.
    frames(10);
    EXPECT_FALSE(button(row(1), "npc_level_skip10")->isVisible());
    EXPECT_FALSE(button(row(1), "npc_level_skip100")->isVisible());
}

TEST_F(NpcMenuPurchaseTest, ATouchElsewhereOrADragFoldsTheSkipButtonsAway) {
    hire(1);
    hire(2);
    gold->addGold(100000);
    ASSERT_NE(openMenu(), nullptr);
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // The cases run one after another on the same menu, so each has to leave it ready for the next
    // hold.
    const std::vector<Case> cases = {
        {"the portrait",
         [&] {
             tap(child(row(1), "thumb"));
             // The tap also opens the hero's skill information over everything: put it away.
             std::vector<engine::Node*> popups;
             // The popups are collected first and removed afterwards, because removing one changes
             // the list of children being walked.
             for (engine::Node* node : layer->getChildren())
                 if (dynamic_cast<NpcSkillInfoLayer*>(node) != nullptr) popups.push_back(node);
             EXPECT_EQ(popups.size(), 1u);
             for (engine::Node* popup : popups) popup->removeFromParent();
         }},
        {"another hero's armour button",
         [&] { engine::Input::touchBegan(1, centre(button(row(2), "npc_hp_levelup_button"))); }},
        {"a drag of the list",
         [&] {
             const Vec2 at = centre(child(row(2), "npc_name"));
             engine::Input::touchBegan(1, at);
             engine::Input::touchMoved(1, at + Vec2(0, 21));
             frames(1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 0.8 s is longer than the 0.66 s after which the skip buttons open.
        hold(button(row(1), "npc_hp_levelup_button"), 0.8f);
        ASSERT_TRUE(menu->isHpSkipOpen());
        c.act();
        EXPECT_FALSE(menu->isHpSkipOpen());
        // The second and third case leave the finger down; it is lifted here, after the check,
        // which shows that folding does not wait for the release.
        engine::Input::touchEnded(1, Vec2(0, 0));
        // Gives the folding time to finish before the next case opens the buttons again.
        frames(10);
    }
}

}  // namespace
