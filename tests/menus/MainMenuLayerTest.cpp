// The bottom menu bar over the real battle world, the four real menus and the shipped layouts:
// opening, switching and closing the menus by touch, the close events, the touch guard, the badges
// and the skull, and the encyclopedia button.
#include "game/menus/MainMenuLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "engine/scene/Sprite.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/core/EventManager.h"
#include "game/core/events/AppEvents.h"
#include "game/core/events/ShopEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/menus/MenuLayer.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/menus/PlayerMenuLayer.h"
#include "game/menus/ShopMenuLayer.h"
#include "game/screens/DatabaseLayer.h"
#include "game/widgets/ScrollViewInner.h"
#include "game/widgets/TransitionPopup.h"
#include "platform/AdSdk.h"
#include "platform/DesktopAdSdk.h"
#include "tests/menus/PlayerMenuTestSupport.h"

namespace {

using Menu = MainMenuLayer::Menu;
using engine::Vec2;

// A fixture that puts a fresh menu bar on the test layer and lets the tests drive it by taps,
// direct calls or events. The bar changes its state at once but slides its menus over several
// frames, so tests check the state first, step frames, then check what is shown. Reading the
// sounds also empties the recording, so each sound check covers what was played since the previous
// read. The value 5 stands for no current menu throughout.
class MainMenuLayerTest : public menutest::MenuTest {
protected:
    // A fatal failure in the base set-up only returns from that function, so it is tested here
    // before the world it should have built is used.
    void SetUp() override {
        MenuTest::SetUp();
        if (HasFatalFailure()) return;
        bar = MainMenuLayer::create(world);
        ASSERT_NE(bar, nullptr);
        bar->setAnchorPoint(Vec2(0, 0));
        bar->setPosition(Vec2(0, 0));
        layer->addChild(bar, Define::ZORDER_MENU);
        frames(1);
        // Drops whatever was recorded during set-up, so the first sound check of a test sees its
        // own taps alone.
        sounds();
    }
    // The plain pointer is cleared before the base tears down, so the fixture does not keep
    // pointing at a bar whose scene is gone.
    void TearDown() override {
        bar = nullptr;
        MenuTest::TearDown();
    }
    engine::ui::Button* barButton(Menu menu) const { return bar->getMainMenuButton(menu); }
    static void send(std::shared_ptr<EventBase> event) { EventManager::getInstance()->sendEvent(std::move(event)); }
    // The bar's state: open flag, current menu and the visible menus.
    void expectState(bool open, int current, std::vector<int> visible) const {
        EXPECT_EQ(bar->isOpen(), open);
        // The menu is compared as an int because 5, the value with no menu open, lies past the
        // button indexes 0 to 4.
        EXPECT_EQ(bar->getCurrentMenu(), current);
        std::vector<int> shown;
        // The visible menus are collected in this fixed order, so a caller that expects several
        // must list them in the same order.
        for (Menu menu : {Menu::PLAYER, Menu::HERO, Menu::ARTIFACT, Menu::SHOP})
            if (bar->getMenu(menu)->isVisible()) shown.push_back(menu);
        EXPECT_EQ(shown, visible);
        // Both close buttons follow the open flag and not the current menu: while a menu is hidden
        // by an event they are hidden too, though the current menu is kept.
        EXPECT_EQ(bar->getWindowCloseButton()->isVisible(), open);
        EXPECT_EQ(bar->getBarCloseButton()->isVisible(), open);
    }

    const std::shared_ptr<platform::DesktopAdSdk>& sdk = phone.adSdk;
    MainMenuLayer* bar = nullptr;
};

TEST_F(MainMenuLayerTest, TheBarHoldsFiveButtonsAndTheFourMenusHidden) {
    EXPECT_EQ(bar->getContentSize(), engine::Size(540, 409));
    // The 540 width is split into five slots of 108 with a button in the middle of each: 54, then
    // 54 + 108 = 162, up to 486.
    const float xs[] = {54, 162, 270, 378, 486};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(barButton(static_cast<Menu>(i)), nullptr);
        EXPECT_EQ(barButton(static_cast<Menu>(i))->getPosition(), Vec2(xs[i], 30));
        EXPECT_TRUE(barButton(static_cast<Menu>(i))->isEnabled());
    }
    // The casts prove that each index leads to the right kind of menu; the artifact menu is only
    // checked for being there.
    EXPECT_NE(dynamic_cast<PlayerMenuLayer*>(bar->getMenu(Menu::PLAYER)), nullptr);
    EXPECT_NE(dynamic_cast<NpcMenuLayer*>(bar->getMenu(Menu::HERO)), nullptr);
    EXPECT_NE(bar->getMenu(Menu::ARTIFACT), nullptr);
    EXPECT_NE(dynamic_cast<ShopMenuLayer*>(bar->getMenu(Menu::SHOP)), nullptr);
    for (Menu menu : {Menu::PLAYER, Menu::HERO, Menu::ARTIFACT, Menu::SHOP}) {
        // Owner and parent differ: a menu reports to the bar but hangs in the bar's contents
        // layer.
        EXPECT_EQ(bar->getMenu(menu)->getOwner(), bar);
        EXPECT_EQ(bar->getMenu(menu)->getParent(), bar->getContentsLayer());
    }
    expectState(false, 5, {});
    EXPECT_EQ(bar->getWindowCloseButton()->getPosition(), Vec2(537, 409));
    ASSERT_NE(bar->getSkull(), nullptr);
    EXPECT_FALSE(bar->getSkull()->isVisible());
}

// Walks one open, one switch and one close in a row. Only the first opening and the closing are
// animated, so the checks before and after the stepped frames differ there, while the switch is
// checked with no frame in between.
TEST_F(MainMenuLayerTest, TappingOpensSwitchesAndASecondTapCloses) {
    tap(barButton(Menu::PLAYER));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
    expectState(true, Menu::PLAYER, {Menu::PLAYER});
    // The button of the open menu is disabled, which leaves a second tap at that place to the
    // close button lying on it.
    EXPECT_FALSE(barButton(Menu::PLAYER)->isEnabled());
    MenuLayer* player = bar->getMenu(Menu::PLAYER);
    // Read before a frame has passed, so this is the start of the slide: 80 below its place and
    // fully transparent.
    EXPECT_EQ(player->getPosition(), Vec2(0, -80)) << "slides in from below";
    EXPECT_EQ(player->getOpacity(), 0);
    frames(3);
    EXPECT_EQ(player->getPosition(), Vec2(0, 0));
    EXPECT_EQ(player->getOpacity(), 255);

    // Another menu shows at once; the first is hidden.
    tap(barButton(Menu::HERO));
    expectState(true, Menu::HERO, {Menu::HERO});
    // No frame was stepped since the tap, so a switch puts the new menu in place without the
    // slide.
    EXPECT_EQ(bar->getMenu(Menu::HERO)->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(barButton(Menu::PLAYER)->isEnabled());
    EXPECT_FALSE(barButton(Menu::HERO)->isEnabled());
    // The bar's close button moves along with the current menu, from the player button to the hero
    // button; the next tap depends on it.
    EXPECT_EQ(bar->getBarCloseButton()->getPosition(), barButton(Menu::HERO)->getPosition());
    sounds();

    // The second tap on the open menu's button lands on the close button.
    tap(barButton(Menu::HERO));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/off.wav"});
    // The flag and the current menu are reset at once while the menu is still visible, so
    // expectState(false, 5, {}) can hold only after the slide has ended.
    EXPECT_FALSE(bar->isOpen());
    EXPECT_EQ(bar->getCurrentMenu(), 5);
    EXPECT_TRUE(bar->getMenu(Menu::HERO)->isVisible()) << "still sliding out";
    frames(5);
    expectState(false, 5, {});
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(barButton(static_cast<Menu>(i))->isEnabled());

    // Closing with nothing open plays nothing.
    bar->closeAll(false);
    EXPECT_TRUE(sounds().empty());
}

// Separates hiding from closing. Hiding clears the open flag but keeps the current menu, which is
// what the later "on" event restores; closing resets the current menu to 5, so nothing is left to
// restore.
TEST_F(MainMenuLayerTest, TheEventsHideRestoreAndClose) {
    // On or off with nothing open changes nothing.
    send(std::make_shared<UIOnOffEvent>(true));
    send(std::make_shared<UIOnOffEvent>(false));
    expectState(false, 5, {});

    tap(barButton(Menu::SHOP));
    sounds();
    send(std::make_shared<UIOnOffEvent>(false));
    // Not open, yet the current menu is still the shop and its button stays disabled: this pair of
    // values marks a hidden menu.
    expectState(false, Menu::SHOP, {});
    EXPECT_FALSE(barButton(Menu::SHOP)->isEnabled());
    // The events that close do nothing while the menu is hidden by tapping.
    send(std::make_shared<PrestigeStartEvent>());
    EXPECT_EQ(bar->getCurrentMenu(), Menu::SHOP);
    send(std::make_shared<UIOnOffEvent>(true));
    expectState(true, Menu::SHOP, {Menu::SHOP});
    // Restoring skips the slide: the menu is in its place without a frame having been stepped.
    EXPECT_EQ(bar->getMenu(Menu::SHOP)->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(sounds().empty()) << "hiding and restoring are silent";

    // With the menu shown again, the purchase event does close it. The five frames let it slide
    // out before the visible menus are compared.
    send(std::make_shared<VirtualItemPurchaseFinishEvent>());
    frames(5);
    expectState(false, 5, {});

    tap(barButton(Menu::ARTIFACT));
    send(std::make_shared<PrestigeStartEvent>());
    frames(5);
    expectState(false, 5, {});
}

// Counts the touches that get through to a listener standing in for the battle, first with no menu
// open, then with one open, inside and above the window.
TEST_F(MainMenuLayerTest, AnOpenMenuKeepsTouchesOffTheBattle) {
    int battleTouches = 0;
    auto* battle = engine::EventListenerTouchOneByOne::create();
    // Returning true claims the touch, as a battle layer would. The count goes up only if nothing
    // ahead of this listener has swallowed the touch.
    battle->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++battleTouches;
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(battle, 1);

    // Both points share the same x. The first, at y 200, is inside the bar's height of 409; the
    // second, at y 600, is above it.
    const Vec2 menuArea(270, 200);
    const Vec2 above(270, 600);
    engine::Input::tap(2, menuArea);
    EXPECT_EQ(battleTouches, 1) << "no menu open: the touch passes";
    tap(barButton(Menu::PLAYER));
    // The tap on the bar button may have been counted as well, so the count restarts before the
    // guarded area is tapped.
    battleTouches = 0;
    engine::Input::tap(2, menuArea);
    EXPECT_EQ(battleTouches, 0);
    engine::Input::tap(2, above);
    EXPECT_EQ(battleTouches, 1) << "above the menu window the battle gets the touch";
    // The callback holds a reference to the local counter, so the listener must be gone before the
    // test returns.
    engine::Director::getInstance()->getEventDispatcher()->removeEventListener(battle);
}

// Takes each badge from a price exactly met to one gold more. The marks inside the menus are
// checked alongside because they copy the bar's badges instead of comparing prices themselves.
TEST_F(MainMenuLayerTest, TheBadgesNeedGoldStrictlyAboveThePriceAndTheSkullFollowsDeadHeroes) {
    // The cheaper unlearned skill (skill 2) costs 30.
    // The player menu's "new" mark of a bright skill button copies the bar's player badge: with the
    // gold equal to the price the button is bright but neither shows.
    tap(barButton(Menu::PLAYER));
    auto* playerMenu = dynamic_cast<PlayerMenuLayer*>(bar->getMenu(Menu::PLAYER));
    ASSERT_EQ(playerMenu->getNewMarks().count(2), 1u);
    engine::Node* mark = playerMenu->getNewMarks().at(2);
    // Exactly the price of 30: enough to buy, so the button turns bright, but not above it, so no
    // badge shows.
    gold->addGold(30);
    playerMenu->updateGold();
    // The badges are not expected to change in the same frame as the gold, so a few frames pass
    // before each look.
    frames(4);
    EXPECT_FALSE(bar->getPlayerBadge()->isVisible()) << "gold equal to the price";
    EXPECT_TRUE(dynamic_cast<engine::ui::Button*>(mark->getParent())->isBright());
    EXPECT_FALSE(mark->isVisible());
    // 31 is above 30, so the badge and the mark that copies it both appear.
    gold->addGold(1);
    playerMenu->updateGold();
    frames(4);
    EXPECT_TRUE(bar->getPlayerBadge()->isVisible());
    EXPECT_TRUE(mark->isVisible());
    // Both are pulsing, so their scales are compared with a small tolerance instead of exactly.
    EXPECT_NEAR(mark->getScaleX(), bar->getPlayerBadge()->getScaleX(), 0.05);
    bar->closeAll(true);

    auto heroes = world->getNpcManager();
    const int next = heroes->getNextNpcId();
    ASSERT_GE(next, 1);
    const menutest::BigInt price = NpcLevelModel::getInstance()->get(next, 1)->getGold();
    // The 31 gold from the skill check is spent first; otherwise adding the price would already
    // put the gold above it.
    gold->useGold(gold->getShownGold());
    gold->addGold(price);
    frames(4);
    EXPECT_FALSE(bar->getHeroBadge()->isVisible());
    gold->addGold(1);
    frames(4);
    EXPECT_TRUE(bar->getHeroBadge()->isVisible());

    // The hero menu's hire mark copies the bar's hero badge.
    tap(barButton(Menu::HERO));
    frames(2);
    auto* heroMenu = dynamic_cast<NpcMenuLayer*>(bar->getMenu(Menu::HERO));
    // The hero on offer is the last row of the list, and its hire button carries the mark.
    engine::Node* offer = heroMenu->getListContainer()->getChildren().back();
    engine::Node* hireMark = offer->getChildByName("npc_get_button")->getChildByName("new");
    ASSERT_NE(hireMark, nullptr);
    EXPECT_TRUE(hireMark->isVisible());
    EXPECT_NEAR(hireMark->getScaleX(), bar->getHeroBadge()->getScaleX(), 0.05) << "pulses with the bar's badge";
    // Price + 1 - 1 is the bare price again, so the badge and the copied mark must both go out.
    gold->useGold(1);
    frames(4);
    EXPECT_FALSE(bar->getHeroBadge()->isVisible());
    EXPECT_FALSE(hireMark->isVisible());

    // A dead hero shows the skull.
    std::shared_ptr<Npc> hero = heroes->spawnNpc(next, 1, 1);
    frames(4);
    EXPECT_FALSE(bar->getSkull()->isVisible());
    // The whole HP is taken and die() is called directly, so the death does not depend on a
    // running fight.
    hero->damage(hero->getHp(), false);
    hero->die();
    frames(4);
    EXPECT_TRUE(bar->getSkull()->isVisible());
}

// The encyclopedia has a button on the bar but is not one of its menus: opening it leaves the open
// flag and the current menu as they were.
TEST_F(MainMenuLayerTest, TheEncyclopediaOpensOverAnOpenMenu) {
    tap(barButton(Menu::PLAYER));
    sounds();
    tap(barButton(Menu::DATABASE));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
    frames(10);
    // The window reaches the scene through the world, at the full-screen depth.
    DatabaseLayer* database = nullptr;
    // The tap hands back no pointer, so the window is looked up by type among the layer's direct
    // children.
    for (engine::Node* node : layer->getChildren())
        if (auto* found = dynamic_cast<DatabaseLayer*>(node)) database = found;
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(database->getLocalZOrder(), Define::ZORDER_FULLSCREEN);
    EXPECT_TRUE(bar->isOpen());
    EXPECT_EQ(bar->getCurrentMenu(), Menu::PLAYER);
}

}  // namespace

namespace {

// The ids of the bar's event handlers are static, shared by all bars. Creating a second bar
// therefore moves the events to it, and removing that bar empties the slots without handing the
// events back to the first.
TEST_F(MainMenuLayerTest, ANewBarTakesOverTheHandlersAndAGoneBarIsNotCalled) {
    MainMenuLayer* second = MainMenuLayer::create(world);
    ASSERT_NE(second, nullptr);
    layer->addChild(second, Define::ZORDER_MENU);
    // Both bars lie at the same place on the layer, so the menus are opened by direct calls; a tap
    // could not pick one bar.
    bar->open(Menu::PLAYER, true);
    second->open(Menu::HERO, true);
    send(std::make_shared<UIOnOffEvent>(false));
    EXPECT_TRUE(bar->isOpen()) << "the old bar's handler was replaced";
    EXPECT_FALSE(second->isOpen());

    second->removeFromParent();
    frames(1);
    // The handlers of the bar that went are gone with it.
    send(std::make_shared<UIOnOffEvent>(true));
    send(std::make_shared<PrestigeStartEvent>());
    send(std::make_shared<VirtualItemPurchaseFinishEvent>());
    // An id of 0 marks an empty slot. The older bar is still open because the closing events
    // reached nobody.
    EXPECT_EQ(MainMenuLayer::onoffEventId.id(), 0u);
    EXPECT_TRUE(bar->isOpen());
}

// Starts the counter at the largest 32-bit value and steps eight frames over it. Adding 1 there
// would overflow a signed number, so the counter has to start again at a value that is not
// negative, and the badges must go on changing in both directions.
TEST_F(MainMenuLayerTest, TheHintsKeepTheirPaceAtTheEndOfTheFrameCountersRange) {
    // A very long run: the counter reaches the end of its range and the badges still follow.
    auto heroes = world->getNpcManager();
    const int next = heroes->getNextNpcId();
    ASSERT_GE(next, 1);
    const menutest::BigInt price = NpcLevelModel::getInstance()->get(next, 1)->getGold();
    gold->useGold(gold->getShownGold());
    // One gold above the price shows the badge; spending that one later brings the gold down to
    // the price and hides it.
    gold->addGold(price + 1);
    bar->setFrameCounter(std::numeric_limits<std::int32_t>::max());
    frames(8);
    EXPECT_TRUE(bar->getHeroBadge()->isVisible());
    EXPECT_GE(bar->getFrameCounter(), 0);
    gold->useGold(1);
    frames(4);
    EXPECT_FALSE(bar->getHeroBadge()->isVisible());
}

}  // namespace
