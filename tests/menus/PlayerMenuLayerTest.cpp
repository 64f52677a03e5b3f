// The player menu over a real battle world and the shipped layouts: the player row's prices, gains
// and level purchases against the displayed gold, the long press that opens the x10 / x100 buttons,
// the skill rows, the player's name, and the prestige item with its question.
#include "game/menus/PlayerMenuLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/WorldState.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/EventManager.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "tests/menus/PlayerMenuTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using menutest::BigInt;
using Button = engine::ui::Button;

// Builds the player menu over a battle world, gives the player gold, sends real touches and
// compares labels, brightness, saved values and sounds with the expected result. The fixture's
// build() keeps pointers to the player row and its three level buttons, and they refer to the menu
// built last. Gold goes in through giveGold(), which also refreshes the menu, because the buttons
// judge prices by the displayed gold. Fixtures that need another level set it before the base
// SetUp, which starts the world and the menu. Reading the sounds also empties the list, so each
// check covers only what was played since the previous one.
std::string number(engine::Node* parent, const std::string& name) {
    auto* label = dynamic_cast<NumberingUI*>(parent->getChildByName(name));
    return label != nullptr ? label->getNumber() : "(none)";
}
// Gives "(none)" for a missing text, so the comparison fails with a readable value.
std::string textOf(engine::Node* parent, const std::string& name) {
    auto* text = dynamic_cast<engine::ui::Text*>(parent->getChildByName(name));
    return text != nullptr ? text->getString() : "(none)";
}
// Unlike the two text helpers this gives null for a missing button, and callers use the result
// unchecked.
Button* button(engine::Node* row, const std::string& name) { return dynamic_cast<Button*>(row->getChildByName(name)); }

// Starts each test with a finished menu at the configured level, one frame old and with no sounds
// pending.
class PlayerMenuTest : public menutest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function. Without this check build()
        // would go on with a world that may not exist.
        if (HasFatalFailure()) return;
        build();
    }
    // May be called again within a test: it adds another menu and points the members at it, while
    // the earlier menu stays on the layer. It returns void because ASSERT_NE needs that.
    void build() {
        menu = PlayerMenuLayer::create(world->getPlayerManager());
        ASSERT_NE(menu, nullptr);
        layer->addChild(menu, Define::ZORDER_MENU);
        row = menu->getPlayerRow();
        x1 = button(row, "level_up_button");
        x10 = button(row, "level_skip10");
        x100 = button(row, "level_skip100");
        frames(1);
        // Discards whatever building the menu played, so a test's first sound check starts empty.
        sounds();
    }
    // Gold the player has collected (the displayed gold).
    void giveGold(const BigInt& amount) {
        gold->addGold(amount);
        // Refreshes the menu at once; otherwise a test would have to wait for the displayed gold
        // to catch up before it could buy.
        menu->updateGold();
    }

    // The layer holds the menu and the menu holds the rest, so these pointers are valid only while
    // that menu is on the layer.
    PlayerMenuLayer* menu = nullptr;
    engine::Node* row = nullptr;
    Button* x1 = nullptr;
    Button* x10 = nullptr;
    Button* x100 = nullptr;
};

TEST_F(PlayerMenuTest, ThePlayerRowShowsTheNextLevelsPricesAndGains) {
    // Level 1: the next level costs 2 and adds 10 damage, ten levels cost 2 + ... + 11 = 65.
    EXPECT_EQ(number(row, "level"), "1");
    EXPECT_EQ(number(x1, "price"), "2");
    EXPECT_EQ(number(x1, "effect"), "10");
    EXPECT_EQ(number(x10, "price"), "65");
    EXPECT_EQ(number(x10, "effect"), "100");
    // A hundred levels cost 2 + ... + 101 = 100 x 103 / 2 = 5150, and labels shorten from a
    // thousand on.
    EXPECT_EQ(number(x100, "price"), "5.15k");
    EXPECT_EQ(menu->getLevelPrice(100), 5150);
    // 100 levels x 10 damage = 1000.
    EXPECT_EQ(number(x100, "effect"), "1.00k");
    EXPECT_EQ(textOf(row, "name"), "Player");

    auto* header = dynamic_cast<NumberingUI*>(menu->getChildByName("uiHalfWindowHeaderNumber"));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->getPosition(), engine::Vec2(519, 297));
    giveGold(1234);
    EXPECT_EQ(header->getNumber(), "1.23k");
    // 1234 covers the prices 2 and 65 but not 5150.
    EXPECT_TRUE(x1->isBright());
    EXPECT_TRUE(x10->isBright());
    EXPECT_FALSE(x100->isBright()) << "5150 is more than the gold";

    // The header and the row follow the tap damage the game scene posts.
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerDmgEvent>(BigInt(45678)));
    // Shortened numbers are cut, not rounded: 45678 gives 45.67k, where rounding would give
    // 45.68k.
    EXPECT_EQ(number(menu, "playerTotalDmgNumber"), "45.67k");
    EXPECT_EQ(number(row, "dmg"), "45.67k");
}

TEST_F(PlayerMenuTest, TheClassIconFollowsTheSavedClass) {
    // Classes 1 to 3 use picture 13 + class, so class 2 gives 15. Class 0 and the unknown class 7
    // both fall back to picture 0.
    const std::vector<std::pair<int, std::string>> cases = {{0, "player_thumb_0.png"},
                                                            {1, "player_thumb_14.png"},
                                                            {2, "player_thumb_15.png"},
                                                            {3, "player_thumb_16.png"},
                                                            {7, "player_thumb_0.png"}};
    for (const auto& [soldierClass, frame] : cases) {
        SCOPED_TRACE(soldierClass);
        save()->set(SaveKeys::SELECTED_PLAYER_NUMBER, soldierClass);
        // The class is saved first and a new menu built for each case, so the icon is chosen from
        // the saved value.
        build();
        auto* thumb = dynamic_cast<engine::Sprite*>(row->getChildByName("thumb"));
        ASSERT_NE(thumb, nullptr);
        EXPECT_EQ(thumb->getSpriteFrame(),
                  engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("player_thumb/" + frame));
    }
}

TEST_F(PlayerMenuTest, ALevelPurchaseSpendsTheDisplayedGoldAndRaisesTheLevel) {
    giveGold(2);  // exactly the price of one level
    tap(x1);
    EXPECT_EQ(player->getLevel(), 2);
    // The level is in the save data as soon as the tap returns, not only in the player object.
    EXPECT_EQ(save()->get(Player::LEVEL_KEY, 0), 2);
    // 2 - 2 = 0: having exactly the price is enough, and nothing is left over.
    EXPECT_EQ(gold->getShownGold(), 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/up.wav"});
    EXPECT_EQ(number(row, "level"), "2");
    EXPECT_EQ(number(x1, "price"), "3");
    EXPECT_FALSE(x1->isBright()) << "the gold update dims what can no longer be paid";

    tap(x1);  // nothing left: a dimmed button still answers, with the refusal
    EXPECT_EQ(player->getLevel(), 2);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
}

TEST_F(PlayerMenuTest, ATapThatMovedTwentyPointsBuysNothing) {
    giveGold(1000);
    const engine::Vec2 at = centre(x1);
    engine::Input::touchBegan(1, at);
    // 1000 gold would pay for the level, so only the 25-point move can be what prevents the
    // purchase.
    engine::Input::touchMoved(1, at + engine::Vec2(0, 25));
    engine::Input::touchEnded(1, at + engine::Vec2(0, 25));
    EXPECT_EQ(player->getLevel(), 1);
}

class LastLevelsTest : public PlayerMenuTest {
protected:
    // The level has to be set before the base SetUp, because that one starts the world and builds
    // the menu from it.
    void SetUp() override {
        playerLevel = 115;  // five below the last level, 120
        PlayerMenuTest::SetUp();
    }
};

TEST_F(LastLevelsTest, CountsBeyondTheLastLevelShowADashAndCannotBeBought) {
    giveGold(BigInt(1000000));
    // 115 + 10 = 125 is beyond 120. There is no partial offer of the five levels that are left;
    // the whole count becomes unavailable.
    EXPECT_EQ(number(x10, "price"), "-");
    EXPECT_EQ(number(x10, "effect"), "-");
    EXPECT_EQ(number(x100, "price"), "-");
    EXPECT_EQ(menu->getLevelPrice(10), PlayerMenuLayer::NO_PRICE);
    EXPECT_FALSE(x10->isBright());
    EXPECT_FALSE(x100->isBright());
    // A single level leads to 116, which still exists, so this button stays usable.
    EXPECT_TRUE(x1->isBright());

    // Slid out (as a long press does), the x10 button refuses the sentinel price.
    x10->setPosition(x1->getPosition() - engine::Vec2(120, 0));
    x10->setVisible(true);
    // A million gold is at hand, so the refusal comes from the missing price and not from a lack
    // of gold.
    tap(x10);
    EXPECT_EQ(player->getLevel(), 115);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    tap(x1);
    EXPECT_EQ(player->getLevel(), 116);

    // At the last level nothing is offered any more.
    for (int level = 116; level < 120; ++level) tap(x1);
    // Four taps from 116; asserted because the checks below only mean something at the last level.
    ASSERT_EQ(player->getLevel(), 120);
    // The damage event makes the menu redraw the row, which must not bring back prices or gains at
    // the last level.
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerDmgEvent>(BigInt(45678)));
    for (engine::ui::Button* button : {x1, x10, x100}) {
        EXPECT_EQ(number(button, "price"), "-");
        EXPECT_EQ(number(button, "effect"), "-");
        EXPECT_FALSE(button->isBright());
    }
    EXPECT_EQ(number(row, "level"), "120");
}

TEST_F(PlayerMenuTest, ALongPressOnAnAffordableButtonSlidesTheSkipButtonsOut) {
    const engine::Vec2 at = centre(x1);
    // Unaffordable: a long press opens nothing.
    engine::Input::touchBegan(1, at);
    // 30 frames are a full second, well past the long-press time, so only the missing gold keeps
    // the buttons closed.
    frames(30);
    EXPECT_FALSE(menu->isSkipLayerOpen());
    engine::Input::touchEnded(1, at);
    // Clears what the unaffordable press may have played.
    sounds();

    giveGold(10000);
    // Shorter than 0.66 s: an ordinary purchase.
    engine::Input::touchBegan(1, at);
    // 10 frames are about 0.33 s, half of the long-press time.
    frames(10);
    engine::Input::touchEnded(1, at);
    EXPECT_FALSE(menu->isSkipLayerOpen());
    EXPECT_EQ(player->getLevel(), 2);

    // Held: the skip buttons open and lifting the finger buys nothing more.
    engine::Input::touchBegan(1, at);
    // 21 frames are 0.7 s, just past 0.66 s; the buttons open while the finger is still down.
    frames(21);
    EXPECT_TRUE(menu->isSkipLayerOpen());
    EXPECT_TRUE(x10->isVisible());
    EXPECT_TRUE(x100->isVisible());
    engine::Input::touchEnded(1, at);
    // Still 2 from the short tap: a press that opened the buttons must not also buy when it ends.
    EXPECT_EQ(player->getLevel(), 2);
    // Lets the buttons finish sliding, since the tap aims at the button's position at that moment.
    frames(8);
    tap(x100);
    // 2 + 100 = 102. The levels cost 3 + ... + 102 = 5250, which the 9998 gold left after the
    // first purchase covers.
    EXPECT_EQ(player->getLevel(), 102);

    // Three seconds after the last purchase they slide back in.
    frames(80);
    // 80 frames are about 2.67 s, still inside the three seconds.
    EXPECT_TRUE(menu->isSkipLayerOpen());
    // Together 95 frames, about 3.17 s, so the time has run out.
    frames(15);
    EXPECT_FALSE(menu->isSkipLayerOpen());
    // The menu counts as closed once the buttons start back; they are hidden only after the slide
    // has ended.
    frames(10);
    EXPECT_FALSE(x10->isVisible());
    EXPECT_FALSE(x100->isVisible());
}

TEST_F(PlayerMenuTest, DraggingTheListCancelsAPendingLongPress) {
    giveGold(10000);
    const engine::Vec2 at = centre(x1);
    engine::Input::touchBegan(1, at);
    // About 0.17 s, so the long press is still pending when the drag begins.
    frames(5);
    engine::Input::touchMoved(1, at + engine::Vec2(0, 30));
    // The finger has now been down for a full second. Without the cancel the buttons would have
    // opened.
    frames(25);
    EXPECT_FALSE(menu->isSkipLayerOpen());
    engine::Input::touchEnded(1, at + engine::Vec2(0, 30));
    // The drag cancels the ordinary purchase as well, although the gold would cover it.
    EXPECT_EQ(player->getLevel(), 1);
}

TEST_F(PlayerMenuTest, SkillRowsLearnThenLevelUpUntilTheLastLevel) {
    engine::Node* strike = menu->getSkillRow(1);
    ASSERT_NE(strike, nullptr);
    ASSERT_NE(menu->getSkillRow(2), nullptr);
    Button* learn = button(strike, "level_up_button");
    EXPECT_EQ(textOf(strike, "name"), "Strike");
    // A skill not learned yet shows a dash as its level and lies under the dimming overlay.
    EXPECT_EQ(number(strike, "level"), "-");
    EXPECT_TRUE(strike->getChildByName("disable_overlay")->isVisible());
    EXPECT_EQ(textOf(learn, "btn_txt_lv"), "Acquire");
    EXPECT_EQ(number(learn, "price"), "50");
    EXPECT_FALSE(learn->isBright());
    // Asserted first, because at() throws when the key is missing.
    ASSERT_EQ(menu->getNewMarks().count(1), 1u);
    // Kept as a pointer because learning the skill takes its entry out of the map, while the node
    // itself is only hidden.
    engine::Node* mark = menu->getNewMarks().at(1);

    std::vector<int> learned;
    // Records the announced skill ids, so the test can tell learning a skill from raising it.
    EventManager::getInstance()->setEventHandler<NewPlayerSkillGetEvent>([&](std::shared_ptr<EventBase> event) {
        learned.push_back(std::static_pointer_cast<NewPlayerSkillGetEvent>(event)->skillId);
    });
    // There is no gold yet, so the tap is refused and the skill stays unlearned.
    tap(learn);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});

    // Exactly both purchases: 50 to learn and 80 for the second level, which leaves 0 at the end.
    giveGold(130);
    EXPECT_TRUE(learn->isBright());
    tap(learn);
    EXPECT_EQ(save()->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, 1), 1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/get.wav"});
    EXPECT_EQ(learned, std::vector<int>{1});
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(menu->getNewMarks().count(1), 0u);
    // The same button now serves for levelling, with a new text and the price of level 2.
    EXPECT_EQ(textOf(learn, "btn_txt_lv"), "LV UP");
    EXPECT_EQ(number(strike, "level"), "1");
    EXPECT_FALSE(strike->getChildByName("disable_overlay")->isVisible());
    EXPECT_EQ(number(learn, "price"), "80");
    // The save data alone is not enough: the skill also has to be active in the running battle.
    const std::vector<PlayerSkillEntity> active = PlayerSkillManager::getInstance()->getSkillEntities();
    ASSERT_EQ(active.size(), 1u) << "the player manager registered the learned skill";
    EXPECT_EQ(active[0].skill_id, 1);
    EXPECT_EQ(active[0].level, 1);

    tap(learn);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/up.wav"});
    // Raising a known skill must not announce it as new again.
    EXPECT_EQ(learned.size(), 1u);
    EXPECT_EQ(textOf(strike, "name"), "Strike II");
    EXPECT_EQ(textOf(learn, "btn_txt_lv"), "LV MAX");
    // Level 2 is the last one in the data, so the price turns into the dash also used for
    // unavailable player levels.
    EXPECT_EQ(number(learn, "price"), "-");
    EXPECT_FALSE(learn->isBright());
    EXPECT_EQ(gold->getShownGold(), 0);

    // Created only now, so it captures just what the tap at the last level logs.
    kvlma::test::LogCapture log;
    giveGold(1000);
    tap(learn);
    EXPECT_TRUE(log.contains("既にレベルが最大なのにボタンが押されている"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    // The tap is refused before any gold is spent, although there is plenty.
    EXPECT_EQ(gold->getShownGold(), 1000);
}

TEST_F(PlayerMenuTest, TheNewMarkOfADimmedSkillButtonIsHidden) {
    engine::Node* mark = menu->getNewMarks().at(2);
    // Forces the mark on while the button is dimmed for lack of gold. One frame hides it again, so
    // its visibility is worked out every frame and does not stay as set from outside.
    mark->setVisible(true);
    frames(1);
    EXPECT_FALSE(mark->isVisible());
}

TEST_F(PlayerMenuTest, OnlyThePlayersRenameRedrawsTheName) {
    auto post = [](int id) { EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(id)); };
    // The other name is really saved before its event goes out, so an unchanged label shows that
    // the id was checked.
    save()->setWithId(SaveKeys::NPC_NAME_, std::string("Hero"), 3);
    post(3);
    EXPECT_EQ(textOf(row, "name"), "Player");
    save()->setWithId(SaveKeys::NPC_NAME_, std::string("Kay"), 0);
    post(0);
    EXPECT_EQ(textOf(row, "name"), "Kay");
}

TEST_F(PlayerMenuTest, TheNameOpensTheRenameFormOverTheBattle) {
    tap(row->getChildByName("tap_area"));
    // The list must hold something before back() is used on it.
    ASSERT_FALSE(added.empty());
    EXPECT_NE(dynamic_cast<PlayerNameLayer*>(added.back().node), nullptr);
    EXPECT_EQ(added.back().depth, 15000);
}

TEST_F(PlayerMenuTest, ASecondMenuReplacesTheHandlersOfTheFirst) {
    // build() overwrites the members, so the first menu and its row are kept here for the later
    // checks.
    PlayerMenuLayer* first = menu;
    engine::Node* firstRow = row;
    build();
    save()->setWithId(SaveKeys::NPC_NAME_, std::string("Kay"), 0);
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(0));
    EXPECT_EQ(textOf(row, "name"), "Kay");
    // Each event keeps a single handler, so the rename reached only the newer menu and this row
    // still shows the old name.
    EXPECT_EQ(textOf(firstRow, "name"), "Player");
    // The first menu going leaves the second one's handlers in place.
    first->removeFromParent();
    frames(1);
    giveGold(7);
    EXPECT_EQ(number(menu, "uiHalfWindowHeaderNumber"), "7");
}

// ---- the prestige item ----

// A world state that counts the prestiges it is asked for.
class CountingState : public WorldState {
public:
    // Only counts and does not call the base, so a confirmed prestige leaves the test's world as
    // it is.
    void prestige() override { ++prestiges; }
    const char* getName() const override { return "CountingState"; }
    int prestiges = 0;
};

// Starts one level below the prestige level, so a single purchase can bring up the item.
class PrestigeItemTest : public PlayerMenuTest {
protected:
    void SetUp() override {
        playerLevel = 499;
        // Leaves levels above 500, so a test can go on buying after the item has appeared.
        lastPlayerLevel = 520;
        PlayerMenuTest::SetUp();
    }
    // Scans the layer anew at every call, so a closed dialog drops out as soon as its node is
    // removed.
    std::vector<CustomDialog*> dialogs() const {
        std::vector<CustomDialog*> found;
        for (engine::Node* child : layer->getChildren())
            if (auto* dialog = dynamic_cast<CustomDialog*>(child)) found.push_back(dialog);
        return found;
    }
    // Looked up at each call and usable only once the item has been added.
    Button* prestigeButton() const { return button(menu->getPrestigeItem(), "prestige_button"); }
};

TEST_F(PrestigeItemTest, ReachingThePrestigeLevelAddsTheItemOnce) {
    EXPECT_FALSE(menu->isPrestigeItemAdded());
    // Measured before the purchase, so the growth can be compared with the item's own height.
    const float before = menu->getListContainer()->getContentSize().height;
    // The price equals the level it leads to, so this pays for exactly level 500.
    giveGold(500);
    const std::size_t queued = World::getInstance().lock()->uiActionQueue.size();
    tap(x1);
    ASSERT_EQ(player->getLevel(), 500);
    ASSERT_TRUE(menu->isPrestigeItemAdded());
    EXPECT_EQ(World::getInstance().lock()->uiActionQueue.size(), queued + 1) << "the prestige tutorial is queued";
    engine::Node* item = menu->getPrestigeItem();
    EXPECT_EQ(item->getParent(), menu->getListContainer());
    EXPECT_FLOAT_EQ(menu->getListContainer()->getContentSize().height, before + item->getContentSize().height);
    // The scroll range has to grow with the list, or the new last row could not be scrolled into
    // view.
    EXPECT_EQ(menu->getScrollView()->getInnerContainerSize(), menu->getListContainer()->getContentSize());
    EXPECT_EQ(textOf(item, "name"), "Dismissed!");
    EXPECT_EQ(textOf(prestigeButton(), "btn_txt"), "Dismissed");
    EXPECT_EQ(number(prestigeButton(), "price"), "12");

    // Another purchase above the threshold runs the same check again and must find the item
    // already there.
    giveGold(501);
    tap(x1);
    EXPECT_EQ(player->getLevel(), 501);
    int items = 0;
    for (engine::Node* child : menu->getListContainer()->getChildren())
        if (child->getChildByName("prestige_button") != nullptr) ++items;
    EXPECT_EQ(items, 1);
}

TEST_F(PrestigeItemTest, TheRelicAmountFollowsTheMissionInFullDigits) {
    // Written before the world restarts, so the new player starts at 510 without having passed 500
    // by a purchase.
    save()->set(Player::LEVEL_KEY, 510);
    World::finalize();
    world = battletest::startWorldOn(layer);
    // The gold manager and the player belong to the world, so both members must follow the new one
    // before build() uses it.
    gold = world->getGoldManager();
    player = world->getPlayerManager()->getPlayer();
    build();
    ASSERT_TRUE(menu->isPrestigeItemAdded()) << "shown from the start at level 500 or more";
    save()->set(SaveKeys::LEVEL, 2);
    EventManager::getInstance()->sendEvent(std::make_shared<LevelUpdateEvent>());
    // Ordinary prices are shortened from a thousand on; the relic amount is written out with all
    // its digits.
    EXPECT_EQ(number(prestigeButton(), "price"), "1234567");
    EXPECT_EQ(PlayerMenuLayer::getPrestigeRelic(), 1234567);
}

TEST_F(PrestigeItemTest, TheQuestionsYesStartsThePrestigeOnceAndNoChangesNothing) {
    auto state = std::make_shared<CountingState>();
    // Replaces the running state, so the answer to the question ends in the counter instead of a
    // real prestige.
    world->getStateMachine().setState(state);
    giveGold(500);
    tap(x1);
    ASSERT_TRUE(menu->isPrestigeItemAdded());
    // The item is the last row, and a tap only reaches it when it is scrolled into view.
    menu->getScrollView()->jumpToBottom();

    tap(prestigeButton());
    ASSERT_EQ(dialogs().size(), 1u);
    frames(3);
    tap(dialogs()[0]->getNoButton());
    // Lets the dialog finish closing, so the next question is the only one found.
    frames(12);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_EQ(state->prestiges, 0);

    tap(prestigeButton());
    ASSERT_EQ(dialogs().size(), 1u);
    CustomDialog* dialog = dialogs()[0];
    // The question names the same relic amount as the button.
    EXPECT_EQ(dialog->getDescription()->getString(), "12");
    frames(3);
    tap(dialog->getYesButton());
    // The second tap follows without a frame in between, while the dialog may still be on the
    // layer; it must not start a second prestige.
    tap(dialog->getYesButton());
    frames(12);
    EXPECT_EQ(state->prestiges, 1);
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(PrestigeItemTest, DraggingOverTheButtonOpensNoQuestion) {
    giveGold(500);
    tap(x1);
    menu->getScrollView()->jumpToBottom();
    const engine::Vec2 at = centre(prestigeButton());
    engine::Input::touchBegan(1, at);
    // A 25-point move makes this a drag, so lifting the finger over the list must not count as a
    // tap on the button.
    engine::Input::touchMoved(1, at + engine::Vec2(0, -25));
    engine::Input::touchEnded(1, at + engine::Vec2(0, -25));
    EXPECT_TRUE(dialogs().empty());
}

}  // namespace
