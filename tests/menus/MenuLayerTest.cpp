// The menu base over a real battle world: the window, the purchases in the three currencies against
// the displayed gold, the saved diamonds and the relics (with the relic-discount artifact), the
// currency notifications, the row icons, the damage header and the skip buttons.
#include "game/menus/MenuLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/audio/AudioEngine.h"
#include "engine/input/Input.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SupplyTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using BigInt = MenuLayer::BigInt;
using engine::AudioEngine;
using engine::Vec2;
using kvlma::test::LogCapture;
using supplytest::kFrame;
using Touch = engine::ui::Widget::TouchEventType;

// A menu as the bottom bar builds one: init, its own rows, finishInit.
class TestMenu : public MenuLayer {
public:
    // The order matters: init() makes the list and adds the rows, and finishInit() then works on a
    // list that is already filled. If either step fails, the caller gets null.
    static TestMenu* create() {
        auto* menu = engine::createAndInit<TestMenu>();
        if (menu == nullptr || !menu->finishInit()) return nullptr;
        return menu;
    }
    // The base init must come first because it provides listContainer. The six rows give
    // finishInit() something to stack.
    bool init() override {
        if (!MenuLayer::init()) return false;
        for (int i = 0; i < 6; ++i) {
            auto* row = engine::Node::create();
            row->setContentSize(engine::Size(Define::menu_item_width, 100));
            row->setAnchorPoint(Vec2(0.5f, 1));
            listContainer->addChild(row);
        }
        return true;
    }
    static EventSlot dmgEventId;  // the menu class's header handler
};
EventSlot TestMenu::dmgEventId;

// A menu whose relic prices are doubled: the relic operations must ask it.
class DoublingMenu : public TestMenu {
public:
    // A create() of its own is needed: the inherited one would build a plain TestMenu and the
    // override below would not be there.
    static DoublingMenu* create() {
        auto* menu = engine::createAndInit<DoublingMenu>();
        if (menu == nullptr || !menu->finishInit()) return nullptr;
        return menu;
    }
    // Doubling moves the price the opposite way from a discount, so an operation that passed over
    // this override would give a clearly different result.
    BigInt getDiscountedPrice(const BigInt& price) override { return price * 2; }
};

// Puts a small menu over a real world and records the three currency events in one list per
// currency. A test calls a menu operation, then compares the stored count, the recorded events,
// the sounds and the log. The sound recording is emptied by each read, while the event lists grow
// until a test clears them.
class MenuLayerTest : public supplytest::SupplyTest {
protected:
    void SetUp() override {
        SupplyTest::SetUp();
        AudioEngine::setCallRecording(true);
        // The recorders are set before the menu is built, so an update posted from then on ends up
        // in the lists.
        EventManager::getInstance()->setEventHandler<GoldUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            golds.push_back(std::static_pointer_cast<GoldUpdateEvent>(event)->gold);
        });
        EventManager::getInstance()->setEventHandler<DiamondUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            diamonds.push_back(std::static_pointer_cast<DiamondUpdateEvent>(event)->diamond);
        });
        EventManager::getInstance()->setEventHandler<RelicUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            relics.push_back(std::static_pointer_cast<RelicUpdateEvent>(event)->relic);
        });
        menu = TestMenu::create();
        ASSERT_NE(menu, nullptr);
        layer->addChild(menu, Define::ZORDER_MENU);
    }
    // Call recording is a global switch of the audio engine, so it is turned off again for the
    // tests that follow.
    void TearDown() override {
        AudioEngine::setCallRecording(false);
        SupplyTest::TearDown();
    }

    static std::vector<std::string> sounds() {
        std::vector<std::string> files;
        for (const auto& call : AudioEngine::calls())
            if (call.kind == AudioEngine::CallKind::Play) files.push_back(call.file);
        AudioEngine::clearCalls();
        return files;
    }
    // The effect is a signed fraction of the price: -0.1 takes a tenth off. Registering the same
    // artifact again replaces its earlier effect.
    static void ownRelicDiscount(float effect) {
        ArtifactEntity discount;
        discount.artifact_id = PlayerArtifact::ARTIFACT_RELIC_DISCOUNT;
        discount.level = 1;
        discount.effect = effect;
        PlayerArtifact::getInstance()->registerArtifact(discount, false);
    }
    // The frame has no texture: the icon test compares which frame a sprite holds, not what it
    // looks like.
    static void addFrame(const std::string& name) {
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::create(nullptr, engine::Rect(0, 0, 40, 40)), name);
    }

    TestMenu* menu = nullptr;
    std::vector<BigInt> golds, diamonds, relics;
};

TEST_F(MenuLayerTest, TheWindowHoldsTheListInAScrollViewOverTheBackground) {
    EXPECT_EQ(menu->getContentSize(), engine::Size(540, 271));
    EXPECT_EQ(menu->getPosition(), Vec2(0, 0));
    engine::ui::ImageView* background = menu->getBackground();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(menu->getChildByName("background"), background);
    EXPECT_TRUE(background->isScale9Enabled());
    EXPECT_EQ(background->getContentSize(), engine::Size(532, 349));
    EXPECT_EQ(background->getCapInsets(), engine::Rect(180, 69, 2, 1));
    EXPECT_EQ(background->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_EQ(background->getPosition(), Vec2(270, 0));

    MyScrollView* view = menu->getScrollView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getParent(), background);
    EXPECT_EQ(view->getContentSize(), engine::Size(520, 266));
    EXPECT_EQ(view->getPosition(), Vec2(4, 11));
    EXPECT_EQ(menu->getListContainer()->getParent(), view->getInnerContainer());
    // The expected height is 595, slightly less than the plain sum of 6 * 100 = 600.
    EXPECT_FLOAT_EQ(menu->getListContainer()->getContentSize().height, 595) << "six rows of 100, stacked";
    // A fade set on the menu reaches the rows only if the nodes on the way pass their opacity on,
    // so the flag is checked at several levels.
    EXPECT_TRUE(menu->isCascadeOpacityEnabled());
    EXPECT_TRUE(background->isCascadeOpacityEnabled());
    EXPECT_TRUE(menu->getListContainer()->isCascadeOpacityEnabled());
}

// Runs one purse through a row of prices. A paid purchase posts one gold update and logs one line;
// a refused one posts nothing, and logs only when the gold was too little, not when the price was
// negative.
TEST_F(MenuLayerTest, GoldPurchasesTestAndSpendTheDisplayedGold) {
    gold->addGold(100);
    struct Case {
        const char* name;
        BigInt price;
        bool paid;
        BigInt left;
        std::string line;  // the log line, "" for none
    };
    // The cases share the same 100 gold, so their order counts: the one that really takes gold
    // comes last and leaves 0. A price of 0 is a valid purchase that still posts and logs.
    const std::vector<Case> cases = {
        {"a price of 0", 0, true, 100, "所持金100（100）から価格0（0）を消費しました"},
        {"a negative price", -1, false, 100, ""},
        {"the sentinel price", -2147483648LL, false, 100, ""},
        {"more than the gold", 101, false, 100, "所持金100（100）が価格101（101）に不足しています"},
        {"exactly the gold", 100, true, 0, "所持金100（100）から価格100（100）を消費しました"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        golds.clear();
        // Asked before paying, since the purchase itself changes the answer: after the last case
        // no gold is left for a price of 100.
        EXPECT_EQ(menu->isBuyable(c.price), c.paid);
        // The capture starts after isBuyable(), so the lines compared below come from useGold()
        // alone.
        LogCapture log;
        EXPECT_EQ(menu->useGold(c.price), c.paid);
        EXPECT_EQ(gold->getShownGold(), c.left);
        EXPECT_EQ(gold->getTrueGold(), c.left);
        EXPECT_EQ(golds, c.paid ? std::vector<BigInt>{c.left} : std::vector<BigInt>{});
        EXPECT_EQ(log.lines(), c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
        EXPECT_TRUE(sounds().empty()) << "gold purchases play no sound of their own";
    }

    // Large amounts are logged in full digits and as symbol text.
    gold->addGold(BigInt("123456789"));
    LogCapture log;
    // The cases left 0 gold, so the purse holds exactly 123456789. The symbol text is cut off, not
    // rounded: 123.456789 becomes 123.45M where rounding would give 123.46M.
    EXPECT_TRUE(menu->useGold(12345));
    EXPECT_TRUE(log.contains("所持金123456789（123.45M）から価格12345（12.34k）を消費しました"));
}

TEST_F(MenuLayerTest, GoldNotYetCollectedCannotBeSpent) {
    // Dropped gold is credited at once but shows (and can be spent) only once its coins are collected.
    gold->spawnGold(500, 5, Vec2(270, 600), Gold::Extension::GOLD, false, 0.0f);
    // The true gold is already 500 while the coins are still lying about. Purchases go by the
    // shown gold, so even a price of 1 is refused and the true gold stays untouched.
    EXPECT_EQ(gold->getTrueGold(), 500);
    EXPECT_FALSE(menu->isBuyable(1));
    EXPECT_FALSE(menu->useGold(1));
    EXPECT_EQ(gold->getTrueGold(), 500);
}

// Unlike gold, a diamond purchase plays a sound both when it is paid and when it is refused.
TEST_F(MenuLayerTest, DiamondPurchasesSpendTheSavedDiamondsWithTheirSound) {
    gold->giveDiamond(10);
    EXPECT_TRUE(menu->isBuyableByDia(-1)) << "the diamond test does not look at the sign";
    EXPECT_TRUE(menu->isBuyableByDia(10));
    EXPECT_FALSE(menu->isBuyableByDia(11));

    sounds();
    EXPECT_TRUE(menu->useDia(10));
    // The list holds a single 0, the count after paying 10 of 10. Giving the ten diamonds added no
    // entry of its own.
    EXPECT_EQ(diamonds, std::vector<BigInt>{0});
    EXPECT_EQ(save()->getDiamondCount(true), 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/up.wav"});

    LogCapture log;
    EXPECT_FALSE(menu->useDia(1));
    EXPECT_TRUE(log.contains("だがダイヤが足りない"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    // The size is still 1: a refused purchase posts no update.
    EXPECT_EQ(diamonds.size(), 1u);
}

// Checks the discounted price first, then that both the test and the payment use it instead of the
// listed price.
TEST_F(MenuLayerTest, TheRelicDiscountArtifactChangesEveryRelicPrice) {
    struct Price {
        BigInt list, discounted;
    };
    EXPECT_EQ(menu->getDiscountedPrice(15), 15) << "no discount artifact owned";
    ownRelicDiscount(-0.1f);
    // With a tenth off, 15 gives 13.5 and 5 gives 4.5; a half goes to the higher whole number, so
    // the prices are 14 and 5.
    for (const Price& p : std::vector<Price>{{15, 14}, {5, 5}, {100, 90}, {0, 0}})
        EXPECT_EQ(menu->getDiscountedPrice(p.list), p.discounted) << p.list;
    ownRelicDiscount(-0.25f);  // a new level of the artifact replaces the earlier one
    // 100 less a quarter is 75. Had the two effects been added together, the price would be 65.
    EXPECT_EQ(menu->getDiscountedPrice(100), 75);

    save()->setRelicCount(75);
    // A relic price of 0 is refused, whereas a gold price of 0 can be paid.
    EXPECT_FALSE(menu->isBuyableByRelic(0));
    EXPECT_FALSE(menu->isBuyableByRelic(-3));
    EXPECT_TRUE(menu->isBuyableByRelic(100)) << "the discounted price is what must be held";
    // 101 less a quarter is 75.75, which the 75 relics held do not cover.
    EXPECT_FALSE(menu->isBuyableByRelic(101));

    sounds();
    // The listed price of 100 costs 75, so the purchase takes the last relic.
    EXPECT_TRUE(menu->useRelic(100));
    EXPECT_EQ(save()->getRelicCount(), 0);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/up.wav"});
    EXPECT_TRUE(relics.empty()) << "callers post the relic update";
    // The count is read through a separate store object, so it shows what was written out and not
    // just the value held in memory.
    worldtest::FileStore file;
    EXPECT_EQ(file.getRelicCount(), 0) << "committed at once";

    LogCapture log;
    // Even at the discounted price of 3 this fails, as no relics are left.
    EXPECT_FALSE(menu->useRelic(4));
    EXPECT_TRUE(log.contains("だがレリックが足りない"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
}

// Subtracting a price of -5 would raise the 10 relics to 15. The purchase must be refused before
// the count is touched.
TEST_F(MenuLayerTest, ANegativeRelicPriceIsRefusedInsteadOfPayingThePlayer) {
    save()->setRelicCount(10);
    EXPECT_FALSE(menu->useRelic(-5));
    EXPECT_EQ(save()->getRelicCount(), 10);
}

// The discount is a virtual method, and both the test and the payment must go through it. With 10
// relics, a price of 5 costs 10 and is just affordable, while 6 costs 12 and is not.
TEST_F(MenuLayerTest, TheRelicOperationsAskTheMenusOwnDiscount) {
    auto* doubling = DoublingMenu::create();
    ASSERT_NE(doubling, nullptr);
    layer->addChild(doubling);
    save()->setRelicCount(10);
    EXPECT_TRUE(doubling->isBuyableByRelic(5));
    EXPECT_FALSE(doubling->isBuyableByRelic(6));
    // 4 doubled is 8, which leaves 2 of the 10; the listed price would have left 6.
    EXPECT_TRUE(doubling->useRelic(4));
    EXPECT_EQ(save()->getRelicCount(), 2);
}

TEST_F(MenuLayerTest, TheNotificationsPostTheCurrentCounts) {
    gold->addGold(42);
    gold->giveDiamond(7);
    save()->setRelicCount(9);
    // Only the gold list is cleared. The other two are expected to hold one entry each, so giving
    // diamonds and setting the relics posted nothing by themselves.
    golds.clear();
    menu->updateGold();
    MenuLayer::updateDia();
    MenuLayer::updateRelic();
    EXPECT_EQ(golds, std::vector<BigInt>{42});
    EXPECT_EQ(diamonds, std::vector<BigInt>{7});
    EXPECT_EQ(relics, std::vector<BigInt>{9});
}

// With a number, the frame name is the sheet's folder, the prefix, the number and ".png". With -1
// the prefix stands alone and no ending is added, which is why the locked frame is registered
// without one.
TEST_F(MenuLayerTest, AnIconIsTheFrameOfTheNumberOrThePrefixAlone) {
    addFrame("hero_thumb/hero_3.png");
    addFrame("hero_thumb/hero_locked");
    auto* item = engine::Node::create();
    auto* thumb = engine::Sprite::create();
    // setIcon() finds the sprite by this name; without such a child it returns null, as the last
    // check shows.
    thumb->setName("thumb");
    item->addChild(thumb);
    auto* cache = engine::SpriteFrameCache::getInstance();

    EXPECT_EQ(MenuLayer::setIcon(item, Plist::HERO_THUMB, "hero_", 3), thumb);
    EXPECT_EQ(thumb->getSpriteFrame(), cache->getSpriteFrameByName("hero_thumb/hero_3.png"));
    EXPECT_EQ(MenuLayer::setIcon(item, Plist::HERO_THUMB, "hero_locked", -1), thumb);
    EXPECT_EQ(thumb->getSpriteFrame(), cache->getSpriteFrameByName("hero_thumb/hero_locked"));
    EXPECT_EQ(MenuLayer::setIcon(engine::Node::create(), Plist::HERO_THUMB, "hero_", 3), nullptr);
}

// The header's handler id sits in a slot that belongs to the menu class, not to one menu. Building
// the header a second time replaces the handler, so the older label stops changing while the newer
// one follows the damage.
TEST_F(MenuLayerTest, TheDamageHeaderFollowsTheTapDamageAndIsReplacedNotDoubled) {
    auto* extra = NumberingUI::create("0", NUMBER_IMG_UI_LIST_TEXT, 10);
    menu->addChild(extra);
    // The extra label is optional: it gets the same text as the header's own label, and the second
    // menu below passes null.
    menu->createHeaderAndDmgLabel("window_header_player.png", TestMenu::dmgEventId, extra);
    auto* label = dynamic_cast<NumberingUI*>(menu->getChildByName("playerTotalDmgNumber"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getNumberImg(), NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT);
    EXPECT_FLOAT_EQ(label->getSpacing(), 14);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(1, 0.5f));
    EXPECT_EQ(label->getPosition(), Vec2(347, 297));
    EXPECT_EQ(label->getNumber(), "0");

    auto post = [](int dmg) { EventManager::getInstance()->sendEvent(std::make_shared<PlayerDmgEvent>(dmg)); };
    post(12345);
    // The damage is shown as shortened text and cut, not rounded: 12.345 thousand becomes 12.34k.
    EXPECT_EQ(label->getNumber(), "12.34k");
    EXPECT_EQ(extra->getNumber(), "12.34k");

    // The class builds its header again (a second menu of the same class): the first handler goes.
    const std::uint64_t first = TestMenu::dmgEventId.id();
    auto* second = TestMenu::create();
    layer->addChild(second);
    second->createHeaderAndDmgLabel("window_header_player.png", TestMenu::dmgEventId, nullptr);
    EXPECT_NE(TestMenu::dmgEventId.id(), first);
    post(7);
    // The old label still shows the first damage, so the 7 went to the newer menu alone.
    EXPECT_EQ(label->getNumber(), "12.34k");
    EXPECT_EQ(dynamic_cast<NumberingUI*>(second->getChildByName("playerTotalDmgNumber"))->getNumber(), "7");

    // A menu that goes takes its handler with it, so nothing draws into a freed label.
    second->removeFromParent();
    stepFrames(1);
    // No expectation follows: the event passes this check by reaching no label of the removed
    // menu.
    post(8);
}

// Follows the two skip buttons out and back. They move one after the other, and a button can be
// touched only once it has arrived, so a finger still resting there does not press one on the
// move.
TEST_F(MenuLayerTest, TheSkipButtonsSlideOutOfThePurchaseButtonAndBack) {
    auto* row = engine::Node::create();
    menu->addChild(row);
    auto* button = engine::ui::Button::create();
    button->setName("npc_level");
    button->setPosition(Vec2(400, 50));
    button->setTouchEnabled(true);
    row->addChild(button);
    std::vector<engine::ui::Button*> skips;
    // The skip buttons are found by the purchase button's name with "_skip10" or "_skip100" added,
    // so the names must match the "npc_level" passed below.
    for (const char* name : {"npc_level_skip10", "npc_level_skip100"}) {
        auto* skip = engine::ui::Button::create();
        skip->setName(name);
        skip->setVisible(false);
        row->addChild(skip);
        skips.push_back(skip);
    }
    // The returned point, 5 to the left of the button's x of 400, is where the skip buttons start.
    // It has to be kept, because closing sends them back to it.
    const Vec2 start = menu->createSkipLayerButtons(row, button, "npc_level");
    button->setHighlighted(true);  // the finger is still down
    EXPECT_EQ(start, Vec2(395, 50));
    for (auto* skip : skips) {
        EXPECT_TRUE(skip->isVisible());
        EXPECT_FALSE(skip->isTouchEnabled());
        EXPECT_EQ(skip->getPosition(), start);
    }
    EXPECT_TRUE(button->isTouchEnabled());
    stepFrames(4);  // 0.13 s
    // The first button stops 88 to the left of the start: 395 - 88 = 307. The second is still on
    // its way and therefore cannot be touched yet.
    EXPECT_EQ(skips[0]->getPosition(), Vec2(307, 50));
    EXPECT_TRUE(skips[0]->isTouchEnabled());
    EXPECT_FALSE(skips[1]->isTouchEnabled());
    EXPECT_EQ(button->getBrightStyle(), engine::ui::Widget::BrightStyle::HIGHLIGHT);
    stepFrames(4);  // 0.27 s
    // The second stops 98 further left, 307 - 98 = 209. The purchase button loses its pressed look
    // only now, at the end of the whole movement.
    EXPECT_EQ(skips[1]->getPosition(), Vec2(209, 50));
    EXPECT_TRUE(skips[1]->isTouchEnabled());
    EXPECT_EQ(button->getBrightStyle(), engine::ui::Widget::BrightStyle::NORMAL);

    // Touch is taken away at once, before the buttons move. With 0.1 given, the first is back and
    // hidden after 4 frames (0.13 s), the second after 7 (0.23 s).
    menu->closeSkipLayer_base(row, start, "npc_level", 0.1f);
    EXPECT_FALSE(skips[0]->isTouchEnabled());
    EXPECT_FALSE(skips[1]->isTouchEnabled());
    stepFrames(4);
    EXPECT_EQ(skips[0]->getPosition(), start);
    EXPECT_FALSE(skips[0]->isVisible());
    EXPECT_TRUE(skips[1]->isVisible());
    stepFrames(3);
    EXPECT_EQ(skips[1]->getPosition(), start);
    EXPECT_FALSE(skips[1]->isVisible());
}

// Starts a delayed action like the one behind a long press, passes one touch phase to the menu and
// sees whether the action still fires. Cancelling must also give the button its normal look back.
TEST_F(MenuLayerTest, ALongPressIsCancelledByScrollingLiftingOrACancelledTouch) {
    // The tag is the link between the two sides: the action is started under it and
    // judgeCancelSkipLayer() is told to cancel by it.
    constexpr int kLongPress = 31;
    struct Case {
        const char* name;
        float moveBy;  // vertical move over the list before the judgement, 0 for none
        Touch phase;
        bool cancelled;
    };
    // A move of 10 is tolerated as an unsteady finger and a move of 20 counts as scrolling.
    // Lifting or a cancelled touch ends the press without any movement.
    const std::vector<Case> cases = {
        {"a small move", 10, Touch::MOVED, false},     {"a scroll of 20", 20, Touch::MOVED, true},
        {"lifting the finger", 0, Touch::ENDED, true}, {"a cancelled touch", 0, Touch::CANCELED, true},
        {"the press itself", 0, Touch::BEGAN, false},
    };
    auto* button = engine::ui::Button::create();
    menu->addChild(button);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool opened = false;
        // Stands in for opening the skip buttons: the flag is set after half a second unless the
        // action is stopped first.
        auto* press = engine::Sequence::create(engine::DelayTime::create(0.5f),
                                               engine::CallFunc::create([&opened] { opened = true; }));
        press->setTag(kLongPress);
        menu->runAction(press);
        button->setHighlighted(true);
        engine::Input::touchBegan(1, Vec2(270, 100));
        // The finger has to move before the judgement, which compares the movement made so far.
        if (c.moveBy > 0) engine::Input::touchMoved(1, Vec2(270, 100 + c.moveBy));
        menu->judgeCancelSkipLayer(button, c.phase, kLongPress);
        EXPECT_EQ(button->getBrightStyle() == engine::ui::Widget::BrightStyle::NORMAL, c.cancelled);
        // 20 frames are about 0.67 s, past the delay of 0.5 s, so an action that was not cancelled
        // has fired by now.
        stepFrames(20);
        EXPECT_EQ(opened, !c.cancelled);
        engine::Input::touchEnded(1, Vec2(270, 100 + c.moveBy));
        // The action refers to this round's local flag, so it must not live on into the next
        // round.
        menu->stopActionByTag(kLongPress);
    }
}

}  // namespace
