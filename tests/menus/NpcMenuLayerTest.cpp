// The hero menu over the real battle world and the shipped row layout: the rows and the header, the
// HP display, the names, and the handlers that a rebuilt or removed menu leaves behind.
#include <gtest/gtest.h>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/LoadingBar.h"
#include "game/core/events/AppEvents.h"
#include "game/core/events/NpcEvents.h"
#include "game/menus/NpcSkillInfoLayer.h"
#include "tests/menus/NpcMenuTestSupport.h"

namespace {

using namespace npcmenutest;

// Adds nothing to the shared fixture; it gives these tests their own suite. They open the menu
// over a prepared set of heroes, then change a hero, the gold or a name and read the result from
// the row's nodes without reopening, so a handler that stays silent shows up as an old text.
class NpcMenuLayerTest : public NpcMenuTest {};

TEST_F(NpcMenuLayerTest, OneRowPerHiredHeroInHiringOrderThenTheOffer) {
    gold->addGold(1234);
    // The arguments are id, level, armour level and current HP. Hero 2 is hired before hero 1 so
    // that hiring order and id order differ.
    hire(2, 4, 2);
    hire(1, 3, 2, 1500);
    ASSERT_NE(openMenu(), nullptr);

    ASSERT_EQ(menu->getRows().size(), 2u);
    const auto& list = menu->getListContainer()->getChildren();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], row(2));
    EXPECT_EQ(list[1], row(1));
    EXPECT_EQ(list[2], offerRow());
    // Y grows upwards, so the first row has the greater value.
    EXPECT_GT(list[0]->getPositionY(), list[1]->getPositionY()) << "stacked from the top down";

    engine::Node* allen = row(1);
    EXPECT_EQ(number(allen, "levelNumber"), "3");
    // Level 3 at 100 damage per level.
    EXPECT_EQ(number(allen, "dpsNumber"), "300");
    EXPECT_EQ(number(child(allen, "armor_lv_base_position"), "hpLevelNumber"), "2");
    // Armour level 2 gives 2000 HP, and numbers from a thousand up are shortened with two
    // decimals.
    EXPECT_EQ(number(child(allen, "ui_hero_armor_base_node"), "maxHpNumber"), "2.00k");
    EXPECT_EQ(number(child(allen, "ui_hero_armor_base_node"), "hpNumber"), "1.50k");
    // 1500 of 2000 HP.
    EXPECT_FLOAT_EQ(child<engine::ui::LoadingBar>(allen, "hp_bar")->getPercent(), 75);
    EXPECT_EQ(child<engine::ui::Text>(allen, "npc_name")->getString(), "Allen");
    // Compares frame pointers: the portrait must use the very frame that the cache holds under
    // this name.
    EXPECT_EQ(child<engine::Sprite>(allen, "thumb")->getSpriteFrame(),
              engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("hero_thumb/hero_thumb_0.png"));
    EXPECT_EQ(number(row(2), "dpsNumber"), "200");

    // 300 from hero 1 and 4 * 50 = 200 from hero 2.
    EXPECT_EQ(number(menu, "npcTotalDpsNumber"), "500");
    EXPECT_EQ(number(menu, "uiHalfWindowHeaderNumber"), "1.23k");
    // 1234 + 1000 = 2234, shown shortened as 2.23k.
    gold->addGold(1000);
    EXPECT_EQ(number(menu, "uiHalfWindowHeaderNumber"), "2.23k") << "the header follows the gold";

    // Living look.
    EXPECT_EQ(child(allen, "npc_name")->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(child(allen, "ui_hero_progressbar_frame")->getColor(), engine::Color3B(78, 241, 48));
    for (const char* shown : {"ui_hero_armor_line", "ui_hero_armor_base_node", "npc_levelup_button",
                              "npc_hp_levelup_button", "npc_skill_level_badge"})
        EXPECT_TRUE(child(allen, shown)->isVisible()) << shown;
    // The skip buttons exist in the row from the start and stay hidden until a long press opens
    // them.
    for (const char* hidden : {"dokuro", "npc_die_overlay", "npc_revive_button", "npc_get_button", "disable_overlay",
                               "npc_level_skip10", "npc_hp_skip100"})
        EXPECT_FALSE(child(allen, hidden)->isVisible()) << hidden;
}

TEST_F(NpcMenuLayerTest, WithNoHeroHiredTheListHoldsOnlyTheOffer) {
    ASSERT_NE(openMenu(), nullptr);
    // The offer is not counted among the rows, although it is a child of the same list.
    EXPECT_TRUE(menu->getRows().empty());
    ASSERT_EQ(menu->getListContainer()->getChildrenCount(), 1u);
    engine::Node* offer = offerRow();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(number(menu, "npcTotalDpsNumber"), "0");
    EXPECT_EQ(child<engine::ui::Text>(offer, "npc_name")->getString(), "Allen");
    // A hero who is not hired has no level, damage or HP of his own yet, so a dash takes the place
    // of the numbers.
    EXPECT_EQ(number(offer, "levelNumber"), "-");
    EXPECT_EQ(number(offer, "dpsNumber"), "-");
    // The largest 32-bit int, so no sibling can have a higher order.
    EXPECT_EQ(child(offer, "levelNumber")->getLocalZOrder(), 2147483647);
    EXPECT_EQ(number(child(offer, "ui_hero_armor_base_node"), "hpNumber"), "-");
}

TEST_F(NpcMenuLayerTest, AMenuWithoutItsHeroManagerIsNotBuilt) {
    // A default-constructed weak pointer has nothing to lock, so creation must end with null
    // instead of a half-built menu.
    std::weak_ptr<NpcManager> gone;
    EXPECT_EQ(NpcMenuLayer::create(gone), nullptr);
}

TEST_F(NpcMenuLayerTest, AFallInHpFlashesTheDamageBarsARiseDoesNot) {
    std::shared_ptr<Npc> allen = hire(1, 1, 1, 1000);
    ASSERT_NE(openMenu(), nullptr);
    auto* damage = child<engine::ui::LoadingBar>(row(1), "hp_bar_damage");
    engine::Node* damageBg = child(row(1), "hp_bar_bg_damage");

    // The handler runs inside this call: the checks that follow need no frame in between.
    allen->setHp(400);
    EXPECT_FLOAT_EQ(child<engine::ui::LoadingBar>(row(1), "hp_bar")->getPercent(), 40);
    // The damage bar takes the new value as well, not the HP before the blow.
    EXPECT_FLOAT_EQ(damage->getPercent(), 40);
    EXPECT_EQ(number(child(row(1), "ui_hero_armor_base_node"), "hpNumber"), "400");
    // Hidden, then shown and hidden three times over 0.55 s.
    EXPECT_FALSE(damage->isVisible());
    int flashes = 0;
    bool shown = false;
    // Frames last about 1/30 s, so 20 of them cover some 0.67 s and outlast the whole flash.
    for (int i = 0; i < 20; ++i) {
        frames(1);
        // The bar and its background must blink together in every frame.
        EXPECT_EQ(damage->isVisible(), damageBg->isVisible());
        // Counts changes from hidden to shown, so a flash that lasts several frames counts once.
        if (damage->isVisible() && !shown) ++flashes;
        shown = damage->isVisible();
    }
    EXPECT_EQ(flashes, 3);
    EXPECT_FALSE(shown) << "hidden again after 0.55 s";

    allen->setHp(900);
    EXPECT_FLOAT_EQ(child<engine::ui::LoadingBar>(row(1), "hp_bar")->getPercent(), 90);
    // The flash runs as an action on the row. None may be running, neither a new one nor a rest of
    // the first.
    EXPECT_EQ(row(1)->getNumberOfRunningActions(), 0u) << "no flash for a rise";
    EXPECT_FALSE(damage->isVisible());
}

TEST_F(NpcMenuLayerTest, TheRowShowsTheGivenNameAndFollowsRenamesOfItsHeroOnly) {
    hire(1);
    hire(2);
    // Stored before the menu opens, so the row must read the given name while it is built.
    save()->setWithId("npc_name_", std::string("Sir Allen"), 1);
    ASSERT_NE(openMenu(), nullptr);
    auto* allen = child<engine::ui::Text>(row(1), "npc_name");
    auto* lina = child<engine::ui::Text>(row(2), "npc_name");
    EXPECT_EQ(allen->getString(), "Sir Allen");
    EXPECT_EQ(lina->getString(), "Lina") << "never renamed: the master name";
    // Asks with a default that no name equals. Had building the row saved the master name for hero
    // 2, that name would come back here instead.
    EXPECT_EQ(save()->getWithId("npc_name_", std::string("?"), 2, SaveDataManager::READ_DATABASE), "?")
        << "reading the default stores nothing";

    // Saved before hero 1's event is sent: if hero 2's row reacted to the wrong id, it would read
    // this name and the next check would catch it.
    save()->setWithId("npc_name_", std::string("Lady Lina"), 2);
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(1));
    EXPECT_EQ(lina->getString(), "Lina") << "another hero's rename";
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(2));
    EXPECT_EQ(lina->getString(), "Lady Lina");
}

TEST_F(NpcMenuLayerTest, ATapOnThePortraitOpensTheHerosSkillInformationADragDoesNot) {
    hire(1);
    ASSERT_NE(openMenu(), nullptr);
    // Collects the skill information layers among the layer's direct children; called again after
    // each gesture.
    auto popups = [this] {
        std::vector<engine::Node*> found;
        for (engine::Node* node : layer->getChildren())
            if (dynamic_cast<NpcSkillInfoLayer*>(node) != nullptr) found.push_back(node);
        return found;
    };
    engine::Node* area = child(row(1), "tap_area");
    ASSERT_NE(area, nullptr);

    const Vec2 at = centre(area);
    engine::Input::touchBegan(1, at);
    // The finger moves 25 up and is lifted there, which must count as scrolling even though it
    // began on the portrait.
    engine::Input::touchMoved(1, Vec2(at.x, at.y + 25.0f));
    engine::Input::touchEnded(1, Vec2(at.x, at.y + 25.0f));
    frames(1);
    EXPECT_TRUE(popups().empty()) << "the list scrolled: not a tap";

    tap(area);
    frames(1);
    const auto opened = popups();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->getLocalZOrder(), Define::ZORDER_DIALOG);
    EXPECT_EQ(opened[0]->getPositionY(), -50.0f) << "50 below where it was made";
}

TEST_F(NpcMenuLayerTest, ARebuiltMenuReplacesTheHandlersAndARemovedOneTakesItsOwn) {
    std::shared_ptr<Npc> allen = hire(1);
    ASSERT_NE(openMenu(), nullptr);
    // Opening again overwrites the fixture's pointer, so the first menu is kept here to look at
    // its row later.
    NpcMenuLayer* first = menu;
    // The handler id is a static member shared by all menus, so a second menu finds the first
    // one's handler there and replaces it.
    const std::uint64_t firstStatus = NpcMenuLayer::updateEventId.id();
    ASSERT_NE(openMenu(), nullptr);
    EXPECT_NE(NpcMenuLayer::updateEventId.id(), firstStatus);

    allen->setHp(100);
    EXPECT_EQ(number(child(menu->getRow(1), "ui_hero_armor_base_node"), "hpNumber"), "100");
    // Still the full 1000 HP from its building: just the newer menu hears the change to 100.
    EXPECT_EQ(number(child(first->getRow(1), "ui_hero_armor_base_node"), "hpNumber"), "1.00k")
        << "the first menu's status handler was replaced";

    // Both menus leave the scene and are freed; every event that their handlers heard must find
    // nothing of them (the sanitizer build catches a handler that outlived its menu).
    first->removeFromParent();
    menu->removeFromParent();
    // Cleared because the fixture's pointer would otherwise point to a freed menu.
    menu = nullptr;
    frames(1);
    // 0 means that no status handler is registered any more.
    EXPECT_EQ(NpcMenuLayer::updateEventId.id(), 0u);
    // From here on nothing is expected: HP, level, gold, rename and death events are sent in turn,
    // and the test passes if none of them reaches a freed menu.
    allen->setHp(50);
    allen->appendLevel(1);
    gold->addGold(10);
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(1));
    kill(allen);
}

}  // namespace
