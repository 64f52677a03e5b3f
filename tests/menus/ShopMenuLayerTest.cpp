// The shop over a real battle world, master rows and the desktop store plug-in and advertisement
// SDK: the bonus row's hourly cool-down and countdown, the virtual items with their dialogs, their
// effect and payment at the animation's marked frame, and the store rows with the beginner pack
// moved second, left out once bought and removed when its purchase is credited.
#include "game/menus/ShopMenuLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/loop/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/ShopEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/ShopItemModel.h"
#include "game/online/AdfuriManager.h"
#include "game/online/IapManager.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "platform/DesktopStorePlugin.h"
#include "tests/menus/ArmsShopTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoreTestSupport.h"

namespace {

using BigInt = MenuLayer::BigInt;
using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;
using platform::DesktopAdSdk;

// In a description (num) becomes the gold given, in a dialog it becomes the price and (reward) the
// gold: row 1 reads "Get 30.00k medals" and "Use 50 diamonds to get 30.00k medals?". The doubled
// backslash puts a literal \n into the table, which the shop shows as a line break. Row 5 has the
// same item_type as row 1 but is the bonus row, which the shop lists first.
const char* kVirtualItems =
    "id,item_type,name_en,price,description_en,dialog_en\n"
    "1,0,Heap of Medals,50,Get (num) medals\\nright away,Use (num) diamonds\\nto get (reward) medals?\n"
    "2,1,Carpet Bombing,30,Defeats every enemy,Use (num) diamonds\\nto defeat every enemy?\n"
    "3,-1,Tactical Reset,40,Resets every cooldown,Use (num) diamonds\\nto reset all skill cooldowns?\n"
    "4,-2,Field Medic,20,Revives every fallen ally,Use (num) diamonds\\nto revive your allies?\n"
    "5,0,Bonus Diamonds,5,Watch a video once an hour,Watch a short video?\n";

// The tests find rows by position: 0 is the bonus row, 1 to 4 are the virtual items in table
// order, and the store rows start at 5 once the product list has arrived, some frames after the
// shop opens.
class ShopMenuLayerTest : public armsshoptest::ArmsShopTest {
protected:
    void SetUp() override {
        ArmsShopTest::SetUp();
        // The gold column drives the price of the gold item: 5 at level 1 gives 30000, 7 at level
        // 2 gives 42000.
        setUpWorld(MasterDataFixture()
                       .table("levels", "id,gold,gold_exponential\n1,5,0\n2,7,0\n")
                       .table("worlds", "id,background,bgm\n1,bg_1,bgm_1\n")
                       .table("virtual_items", kVirtualItems));
        kvlma::test::connectStore(plugin);
        frames(1);
    }
    void TearDown() override {
        // The director is shared by all tests, so one left paused here would stop the frames of
        // the next.
        engine::Director::getInstance()->resume();
        kvlma::test::disconnectStore(plugin);
        ArmsShopTest::TearDown();
    }

    // Any open shop is taken off the layer first, so only one is on screen. Rows and buttons
    // fetched from the earlier shop must not be used after this call; fetch them again. The result
    // is null when creation fails, which is why the tests assert on it.
    ShopMenuLayer* openShop() {
        if (shop != nullptr) shop->removeFromParent();
        shop = ShopMenuLayer::create();
        if (shop != nullptr) layer->addChild(shop, Define::ZORDER_MENU);
        return shop;
    }
    std::vector<engine::Node*> rows() const { return shop->getListContainer()->getChildren(); }
    engine::Node* row(std::size_t index) const { return rows().at(index); }
    // The same widget shows an item's price, the bonus amount and the bonus row's countdown.
    static NumberingUI* figure(engine::Node* row) {
        return dynamic_cast<NumberingUI*>(buttonOf(row)->getChildByName("price_label"));
    }
    // Finds the icon's number by comparing the sprite's frame with the cached frames 0 to 12 by
    // pointer. The null check comes first because a frame missing from the cache could otherwise
    // match a sprite that has no frame. "?" means that no icon matched.
    static std::string icon(engine::Node* row) {
        auto* thumb = dynamic_cast<engine::Sprite*>(row->getChildByName("thumb"));
        auto* cache = engine::SpriteFrameCache::getInstance();
        for (int n = 0; n <= 12; ++n)
            if (thumb->getSpriteFrame() != nullptr &&
                thumb->getSpriteFrame() ==
                    cache->getSpriteFrameByName("kvl_thumb/kvl_thumb_" + std::to_string(n) + ".png"))
                return std::to_string(n);
        return "?";
    }
    static std::string description(engine::Node* row) {
        return dynamic_cast<engine::Label*>(row->getChildByName("description_pos")->getChildByName("description_label"))
            ->getString();
    }
    std::string diamondLabel() const {
        return dynamic_cast<NumberingUI*>(shop->getChildByName("uiHalfWindowHeaderNumber"))->getNumber();
    }
    // updateDia() has to follow the gift, as it brings the open menu's diamond figure and its
    // buttons up to date.
    void giveDiamonds(int amount) {
        gold->giveDiamond(amount);
        MenuLayer::updateDia();
    }
    BigInt diamonds() const { return gold->getDiamond(); }
    // The dialog's yes button, tapped.
    static void yes(CommonDialog* dialog) { tapOn(dialog->getYesButton()); }
    static std::string productId(int number) {
        return kvlma::settings::packageId() + ".diamond" + std::to_string(number);
    }
    // The store rows' icons and prices, in list order.
    std::vector<std::string> storeRows() const {
        std::vector<std::string> found;
        // Skips the bonus row and the four virtual items. Before the product list arrives there
        // are five rows, and the result is empty.
        for (std::size_t i = 5; i < rows().size(); ++i)
            found.push_back(icon(row(i)) + " " + textOf(buttonOf(row(i)), "txt_money"));
        return found;
    }

    // Another name for the base fixture's store plug-in, not a second one.
    const std::shared_ptr<platform::DesktopStorePlugin>& plugin = phone.store;
    ShopMenuLayer* shop = nullptr;
};

TEST_F(ShopMenuLayerTest, TheListHoldsTheBonusRowAndTheVirtualItemsWithTheirLooks) {
    giveDiamonds(25);
    ASSERT_NE(openShop(), nullptr);
    EXPECT_EQ(diamondLabel(), "25");
    ASSERT_EQ(rows().size(), 5u) << "the store rows come with the product list";

    engine::Node* bonus = row(0);
    EXPECT_EQ(icon(bonus), "12");
    EXPECT_EQ(textOf(bonus, "name"), "Bonus Diamonds");
    EXPECT_EQ(textOf(buttonOf(bonus), "txt_get"), "Accept");
    EXPECT_EQ(figure(bonus)->getNumber(), "5");
    // Orange belongs to the reward on offer; during the cool-down the same figure turns white.
    EXPECT_EQ(figure(bonus)->getColor(), engine::Color3B(255, 165, 0));
    EXPECT_TRUE(buttonOf(bonus)->getChildByName("plus_icon")->isVisible());
    EXPECT_TRUE(looksEnabled(buttonOf(bonus)));

    const std::vector<std::string> names = {"Heap of Medals", "Carpet Bombing", "Tactical Reset", "Field Medic"};
    const std::vector<std::string> prices = {"50", "30", "40", "20"};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        engine::Node* item = row(i + 1);
        // Icons 0 to 3 follow the order of the virtual items, while the bonus row above them has
        // icon 12.
        EXPECT_EQ(icon(item), std::to_string(i));
        EXPECT_EQ(textOf(item, "name"), names[i]);
        EXPECT_EQ(textOf(buttonOf(item), "txt_get"), "Exchange");
        EXPECT_TRUE(buttonOf(item)->getChildByName("price_dia")->isVisible());
        EXPECT_EQ(figure(item)->getNumber(), prices[i]);
        EXPECT_EQ(looksEnabled(buttonOf(item)), i == 3) << "only the 20-diamond item is affordable";
    }

    // A diamond update brightens every item that can now be paid for.
    giveDiamonds(25);
    // 25 + 25 is exactly the price of the dearest item, so a balance equal to the price must count
    // as enough.
    EXPECT_EQ(diamondLabel(), "50");
    for (std::size_t i = 1; i <= 4; ++i) EXPECT_TRUE(looksEnabled(buttonOf(row(i)))) << i;
}

// A shop that outlives its game scene's bus leaves the next bus alone: its handler ids belong to
// the old bus, and a handler of the new one may carry the same id.
TEST_F(ShopMenuLayerTest, AShopGoingAfterItsBusRemovesNothingFromTheNextBus) {
    ASSERT_NE(openShop(), nullptr);
    // The extra reference keeps the shop alive after it leaves the layer, so that the bus can be
    // replaced before the shop goes. Without it the shop could be destroyed while its own bus
    // still stands, and the test would prove nothing.
    shop->retain();
    shop->removeFromParent();
    EventManager::finalize();
    EventManager::initialize();
    int calls = 0;
    std::vector<std::uint64_t> ids;
    // Twelve handlers occupy a run of ids on the new bus. If the departing shop removed even one
    // of them, the single event below would give fewer than 12 calls.
    for (int i = 0; i < 12; ++i)
        ids.push_back(EventManager::getInstance()->setEventHandler<DiamondUpdateEvent>(
            [&calls](std::shared_ptr<EventBase>) { ++calls; }));
    shop->release();
    shop = nullptr;
    EventManager::getInstance()->sendEvent(std::make_shared<DiamondUpdateEvent>(1));
    EXPECT_EQ(calls, 12) << "every handler of the new bus is still there";
}

TEST_F(ShopMenuLayerTest, TheMassiveGoldTextFollowsTheStageLevel) {
    ASSERT_NE(openShop(), nullptr);
    EXPECT_EQ(shop->getMassiveGoldPrice(), 30000) << "level 1 gold 5 x 6000";
    EXPECT_EQ(description(row(1)), "Get 30.00k medals\nright away");
    // Storing the level is not enough for the text on screen; the event that follows makes the row
    // rebuild it. Level 2 has gold 7, and 7 x 6000 = 42000.
    save()->set(SaveKeys::LEVEL, 2);
    EventManager::getInstance()->sendEvent(std::make_shared<LevelUpdateEvent>());
    EXPECT_EQ(description(row(1)), "Get 42.00k medals\nright away");
    EXPECT_EQ(shop->getMassiveGoldPrice(), 42000);
}

TEST_F(ShopMenuLayerTest, AnItemThatCannotBePaidForShowsTheShortageDialog) {
    // 10 diamonds are less than the 50 asked for row 1, so the tap leads straight to the shortage
    // dialog and no question comes first.
    giveDiamonds(10);
    ASSERT_NE(openShop(), nullptr);
    tapOn(buttonOf(row(1)));
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0]->getDescription()->getString(), Define::DIAMOND_SHORTAGE_DIALOG[1]);
    // A failed cast means the dialog has no yes/no pair, so the player can only acknowledge it.
    EXPECT_EQ(dynamic_cast<CommonTwinButtonDialog*>(dialogs()[0]), nullptr);
    EXPECT_EQ(diamonds(), 10);
    EXPECT_TRUE(popups().empty());
}

TEST_F(ShopMenuLayerTest, MassiveGoldIsDroppedAndPaidForAtTheAnimationsMarkedFrame) {
    giveDiamonds(100);
    ASSERT_NE(openShop(), nullptr);
    int closes = 0;
    // The event is posted when the player says yes, before the animation has paid anything; it is
    // not a receipt for the diamonds.
    EventManager::getInstance()->setEventHandler<VirtualItemPurchaseFinishEvent>(
        [&closes](std::shared_ptr<EventBase>) { ++closes; });

    tapOn(buttonOf(row(1)));
    ASSERT_EQ(dialogs().size(), 1u);
    auto* question = dynamic_cast<CommonTwinButtonDialog*>(dialogs()[0]);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->getDescription()->getString(), "Use 50 diamonds\nto get 30.00k medals?");
    sounds();
    // Yes only starts the animation. Sound and popup come at once, while gold and diamonds stay
    // untouched until the marked frame.
    yes(question);
    EXPECT_EQ(closes, 1) << "the menu bar closes the menu";
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/virtual_items_1.wav"});
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(diamonds(), 100) << "nothing paid at the tap";
    EXPECT_EQ(gold->getTrueGold(), 0);

    frames(60);  // past the marked frame
    // The gold is dropped as coins that together make the full sum: 50 x 600 = 30000. The payment
    // falls on the same frame, 100 - 50 = 50.
    EXPECT_EQ(gold->getTrueGold(), 30000) << "50 coins of 600";
    EXPECT_EQ(gold->getCoins().size(), 50u);
    for (const auto& coin : gold->getCoins()) EXPECT_EQ(coin->getExtension(), Gold::Extension::GOLD);
    EXPECT_EQ(diamonds(), 50);
    EXPECT_EQ(diamondLabel(), "50");
    const std::vector<std::string> played = sounds();
    EXPECT_NE(std::find(played.begin(), played.end(), "se/reward.wav"), played.end());
    EXPECT_NE(std::find(played.begin(), played.end(), "se/up.wav"), played.end());
}

TEST_F(ShopMenuLayerTest, ReviveAllWithEveryHeroAliveSpendsNothing) {
    giveDiamonds(100);
    ASSERT_NE(openShop(), nullptr);
    // The fourth item lies low in the list and has to be scrolled into view, since tapOn touches a
    // place on the screen.
    shop->getScrollView()->jumpToBottom();
    tapOn(buttonOf(row(4)));
    ASSERT_EQ(dialogs().size(), 1u);
    yes(dialogs()[0]);
    frames(10);
    // The question has closed and the one dialog left is the refusal. The check for fallen heroes
    // therefore comes after the yes, before any animation starts or any diamond is spent.
    ASSERT_EQ(dialogs().size(), 1u);
    EXPECT_EQ(dialogs()[0]->getDescription()->getString(), Define::NPC_ALREADY_ALIVE_DIALOG[1]);
    EXPECT_TRUE(popups().empty());
    EXPECT_EQ(diamonds(), 100);
}

TEST_F(ShopMenuLayerTest, TheOtherItemsPayAtTheMarkedFrameAndUnknownTypesAreRefused) {
    giveDiamonds(100);
    ASSERT_NE(openShop(), nullptr);
    // Calls useVirtualItem directly, past the dialog, with a price of 10 instead of the rows' 30
    // and 40. The balance goes from 100 to 90 to 80, and the later steps build on that 80.
    for (const int type : {VIRTUAL_ITEM_KILL_ALL_ENEMIES, VIRTUAL_ITEM_RESET_SKILL_COOL_TIME}) {
        SCOPED_TRACE(type);
        const BigInt before = diamonds();
        sounds();
        ASSERT_TRUE(shop->useVirtualItem(type, 10));
        // The sound's number is the item type plus one.
        EXPECT_EQ(sounds(), std::vector<std::string>{"se/virtual_items_" + std::to_string(type + 1) + ".wav"});
        EXPECT_EQ(diamonds(), before);
        frames(60);
        EXPECT_EQ(diamonds(), before - 10);
    }

    LogCapture log;
    // Type 4 has no effect defined, so the call returns false and logs an error. The 60 frames
    // after it show that no payment is left pending: the balance stays at 80.
    EXPECT_FALSE(shop->useVirtualItem(4, 10));
    EXPECT_TRUE(log.contains("不正な値。VirtualItemModelでアイテムの定義を確認してください。"));
    frames(60);
    EXPECT_EQ(diamonds(), 80);

    // Diamonds spent while the animation plays: the item is neither given nor paid for.
    ASSERT_TRUE(shop->useVirtualItem(VIRTUAL_ITEM_MASSIVE_GOLD, 50));
    // The 80 diamonds cover the price of 50 when the animation starts, but 80 - 60 = 20 no longer
    // do at the marked frame. The balance is checked again there, so it can't go below zero.
    gold->useDiamond(60);
    frames(60);
    EXPECT_EQ(gold->getTrueGold(), 0);
    EXPECT_EQ(diamonds(), 20);
}

TEST_F(ShopMenuLayerTest, TheBonusRowGrantsDiamondsOnceAnHourWithACountdown) {
    save()->addPurchasedNum(productId(3));  // exempt from video advertisements: the reward comes at once
    ASSERT_NE(openShop(), nullptr);
    engine::ui::Button* button = buttonOf(row(0));
    sounds();
    tapOn(button);
    // The five diamonds are credited at once in the save data; the single diamond coin that drops
    // stands for the whole reward.
    EXPECT_EQ(save()->getFreeDiamondCount(), 5);
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/reward.wav"});
    ASSERT_EQ(gold->getCoins().size(), 1u);
    EXPECT_EQ(gold->getCoins().front()->getExtension(), Gold::Extension::DIAMOND);
    EXPECT_EQ(figure(row(0))->getNumber(), "1:00:00");
    EXPECT_EQ(figure(row(0))->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_FALSE(button->getChildByName("plus_icon")->isVisible());
    EXPECT_FALSE(looksEnabled(button));

    advance(1);
    // The countdown is redrawn as frames pass, not when the clock moves, so some frames must run
    // before the figure is read.
    frames(16);
    EXPECT_EQ(figure(row(0))->getNumber(), "0:59:59");

    sounds();
    tapOn(button);
    // The button looks disabled but still takes taps; it answers with the refusal sound and grants
    // nothing.
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    EXPECT_EQ(save()->getFreeDiamondCount(), 5);

    // The cool-down outlives the shop: a new one (after a restart) counts on.
    advance(9);
    ASSERT_NE(openShop(), nullptr);
    // 1 + 9 seconds of the hour are gone. The new shop shows this without waiting for frames, so
    // it works out the time left while it is being built.
    EXPECT_EQ(figure(row(0))->getNumber(), "0:59:50");

    // With the 10 seconds already passed this completes the 3600 of the cool-down.
    advance(3590);
    frames(16);
    // The button fetched earlier belonged to the shop that openShop() has replaced.
    button = buttonOf(row(0));
    EXPECT_EQ(figure(row(0))->getNumber(), "5");
    EXPECT_EQ(figure(row(0))->getColor(), engine::Color3B(255, 165, 0));
    EXPECT_TRUE(button->getChildByName("plus_icon")->isVisible());
    EXPECT_TRUE(looksEnabled(button));
    // Nothing may go on running on the button once the countdown has ended, or it would keep
    // working on a row that is back to its reward look.
    EXPECT_EQ(button->getNumberOfRunningActions(), 0u);
}

TEST_F(ShopMenuLayerTest, AMovieClosedEarlyGivesNoDiamondsAndNoCoolDown) {
    const std::string appId = kvlma::settings::adMovieRewardAppId();
    // Called for its side effect: the manager is set up before the connection and the prepared
    // movie are reported.
    AdfuriManager::getInstance();
    activity->setConnectionStatus(1);
    frames(1);
    sdk->setPrepared(DesktopAdSdk::Channel::MovieReward, appId, true);
    frames(1);
    ASSERT_NE(openShop(), nullptr);

    // The movie starts and closes without reporting that it was watched to its end, which is what
    // the reward depends on.
    sdk->scriptPlay(DesktopAdSdk::Channel::MovieReward, appId,
                    {DesktopAdSdk::Event::Start, DesktopAdSdk::Event::Close});
    tapOn(buttonOf(row(0)));
    // Turns a time into a number of frames: 0.3 seconds plus the manager's answer timeout, divided
    // by the length of a frame, with 10 frames to spare. Fewer frames could end the check before
    // the manager has given up on the play.
    frames(static_cast<int>((0.3f + AdfuriManager::kPlayAnswerTimeout) / armsshoptest::kFrame) + 10);
    EXPECT_EQ(save()->getFreeDiamondCount(), 0);
    EXPECT_EQ(figure(row(0))->getNumber(), "5");

    // The movie has to be reported as prepared again before the second play.
    sdk->setPrepared(DesktopAdSdk::Channel::MovieReward, appId, true);
    frames(1);
    // A dialog left from the failed play would lie over the list and catch the next tap.
    for (CommonDialog* dialog : dialogs()) dialog->removeFromParent();
    // No script is set for this play, so the desktop SDK runs it through to the end.
    tapOn(buttonOf(row(0)));
    frames(static_cast<int>((0.3f + AdfuriManager::kPlayAnswerTimeout) / armsshoptest::kFrame) + 10);
    EXPECT_EQ(save()->getFreeDiamondCount(), 5) << "watched to its end";
    EXPECT_EQ(figure(row(0))->getNumber(), "1:00:00");
}

TEST_F(ShopMenuLayerTest, TheStoreRowsShowTheBeginnerPackSecond) {
    ASSERT_NE(openShop(), nullptr);
    frames(3);
    ASSERT_TRUE(shop->isProductsShown());
    // \xC2\xA5 is the yen sign in UTF-8. The digits stand in a string of their own because a hex
    // escape takes in every hex digit that follows, so "\xA5120" would not compile to the sign and
    // the price.
    EXPECT_EQ(storeRows(), (std::vector<std::string>{"4 \xC2\xA5"
                                                     "120",
                                                     "11 \xC2\xA5"
                                                     "360",
                                                     "5 \xC2\xA5"
                                                     "480",
                                                     "6 \xC2\xA5"
                                                     "980",
                                                     "7 \xC2\xA5"
                                                     "1960",
                                                     "8 \xC2\xA5"
                                                     "4900",
                                                     "9 \xC2\xA5"
                                                     "8600",
                                                     "10 \xC2\xA5"
                                                     "12000"}));
    // Only the app name goes; the space that stood before it stays at the end.
    EXPECT_EQ(textOf(row(5), "name"), "200 Diamonds ") << "the store's app name is cut off";
    EXPECT_EQ(textOf(buttonOf(row(5)), "txt_get"), "Purchase");
    EXPECT_FALSE(buttonOf(row(5))->getChildByName("price_dia")->isVisible());

    // Later product lists add nothing.
    shop->onVisible();
    // 13 rows are the five fixed ones and eight packs. A second product list must not append the
    // packs again.
    IapManager::getInstance()->doRefresh();
    frames(3);
    EXPECT_EQ(rows().size(), 13u);

    // A pack row starts the purchase of its product.
    shop->getScrollView()->jumpToBottom();
    sounds();
    tapOn(buttonOf(rows().back()));
    const std::vector<std::string> calls = plugin->calls();
    // Pack 8, the beginner pack, was moved up to second place, so the last row is pack 7.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "purchase(diamond7)"), calls.end());
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/on.wav"});
}

TEST_F(ShopMenuLayerTest, TheBeginnerPackRowGoesOnceItIsBought) {
    ASSERT_NE(openShop(), nullptr);
    frames(3);
    ASSERT_EQ(rows().size(), 13u);
    const float height = shop->getListContainer()->getContentSize().height;
    // The index counts from 0, so 0 is pack 1 and 7 is pack 8, the beginner pack. The other fields
    // stay at their defaults, as the index is enough for the shop to find the row.
    auto credited = [](int index) {
        ShopItemEntity entity;
        entity.index = index;
        EventManager::getInstance()->sendEvent(std::make_shared<PurchaseFinishEvent>(entity));
    };
    credited(0);
    EXPECT_EQ(rows().size(), 13u) << "another pack";
    credited(7);
    frames(1);
    EXPECT_EQ(rows().size(), 12u);
    // The container shrinks by the height of one row, 110, so no empty space is left to scroll
    // into.
    EXPECT_FLOAT_EQ(shop->getListContainer()->getContentSize().height, height - 110);
    // Row 6 was the beginner pack's place, the second store row; pack 2 with icon 5 has moved up
    // into it.
    EXPECT_EQ(icon(row(6)), "5") << "the next pack closes the gap";
    // A repeated credit finds no beginner row any more and must not take away the row that now
    // stands in its place.
    credited(7);
    EXPECT_EQ(rows().size(), 12u);

    // A shop built after the purchase leaves the pack out; the icons of the others stay.
    save()->addPurchasedNum(productId(8));
    ASSERT_NE(openShop(), nullptr);
    frames(3);
    EXPECT_EQ(storeRows(), (std::vector<std::string>{"4 \xC2\xA5"
                                                     "120",
                                                     "5 \xC2\xA5"
                                                     "480",
                                                     "6 \xC2\xA5"
                                                     "980",
                                                     "7 \xC2\xA5"
                                                     "1960",
                                                     "8 \xC2\xA5"
                                                     "4900",
                                                     "9 \xC2\xA5"
                                                     "8600",
                                                     "10 \xC2\xA5"
                                                     "12000"}));
}

TEST_F(ShopMenuLayerTest, TheStoreRowsFollowTheirPacksWhateverListTheStoreReported) {
    // The default catalog lists the packs in order, so pack n is at index n - 1.
    const auto catalog = platform::DesktopStorePlugin::defaultCatalog(kvlma::settings::packageId());
    // Icon and price of each pack's row.
    auto packRow = [](int pack) {
        // Both tables are indexed by pack - 1. Pack 8 breaks the rising order with icon 11 and 360
        // yen, so a row that took its icon or price from its position would show up here.
        static constexpr int kIcons[] = {4, 5, 6, 7, 8, 9, 10, 11};
        static constexpr int kYen[] = {120, 480, 980, 1960, 4900, 8600, 12000, 360};
        return std::to_string(kIcons[pack - 1]) + " \xC2\xA5" + std::to_string(kYen[pack - 1]);
    };
    // Rows go by pack number, with pack 8 directly after pack 1, whatever order the store used:
    // {5, 8, 1, 7, 2, 6, 4} becomes {1, 8, 2, 4, 5, 6, 7}. When pack 1 is missing, pack 8 comes
    // first.
    struct Case {
        const char* name;
        std::vector<int> listed;  // the packs in the store's list, in its order
        std::vector<int> shown;   // the packs of the rows, in list order
    };
    const std::vector<Case> cases = {
        {"pack 1 missing", {2, 3, 4, 5, 6, 7, 8}, {8, 2, 3, 4, 5, 6, 7}},
        {"the list reversed", {8, 7, 6, 5, 4, 3, 2, 1}, {1, 8, 2, 3, 4, 5, 6, 7}},
        {"pack 3 missing, shuffled", {5, 8, 1, 7, 2, 6, 4}, {1, 8, 2, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::StoreProduct> listed;
        for (int pack : c.listed) listed.push_back(catalog[static_cast<std::size_t>(pack - 1)]);
        // The catalog has to be in place before the shop opens, because an open shop that has
        // shown its products adds no rows from later lists.
        plugin->setCatalog(listed);
        ASSERT_NE(openShop(), nullptr);
        frames(3);
        ASSERT_TRUE(shop->isProductsShown());
        std::vector<std::string> expected;
        for (int pack : c.shown) expected.push_back(packRow(pack));
        EXPECT_EQ(storeRows(), expected);

        // The beginner pack's purchase, as the purchase manager reports it, takes its row away.
        const ShopItemEntity* beginner = ShopItemModel::getInstance()->getEntity(productId(8));
        ASSERT_NE(beginner, nullptr);
        // The entity comes from the model and not from a fixed index 7, so the row is matched
        // against what was really loaded for this list. Only the event is sent and no purchase is
        // saved, which is why pack 8 is on sale again in the next case.
        EventManager::getInstance()->sendEvent(std::make_shared<PurchaseFinishEvent>(*beginner));
        frames(1);
        // Every case must have pack 8 in `shown`: if find() returned end(), the erase would be
        // undefined behaviour.
        expected.erase(std::find(expected.begin(), expected.end(), packRow(8)));
        EXPECT_EQ(storeRows(), expected);
    }
}

}  // namespace
