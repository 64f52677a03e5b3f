// Store purchases over the desktop store plug-in and Java activity, with the receipts validated by
// the loopback game server, inside a battle world: crediting only after the server's yes, the
// diamond log, the block over the battle, the fanfare, failures and cancels, the one-purchase rule
// and the products bought again because the store still holds them unconsumed.
#include "game/online/IapManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/anim/Player.h"
#include "engine/base/Clock.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/ShopEvents.h"
#include "game/core/models/ShopItemModel.h"
#include "game/online/IapSupport.h"
#include "game/widgets/AnimationPopup.h"
#include "platform/DesktopStorePlugin.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/StoreTestSupport.h"
#include "tests/support/SupplyTestSupport.h"

namespace {

using apitest::Endpoint;
using BigInt = boost::multiprecision::cpp_int;
using kvlma::test::LogCapture;
using kvlma::test::stepFrames;
using platform::DesktopStorePlugin;
using Outcome = DesktopStorePlugin::PurchaseOutcome;

// A signed-in player on the loopback game server in a battle world on the test scene's layer, the
// desktop store (initialised, with the manager as its listener) and the fanfares on the search path.
class IapManagerTest : public apitest::ApiTest {
protected:
    // The layer has to exist before the world, which is started on it, and the store is connected
    // last, when the player, the clock and the battle are all in place. The closing frame lets
    // pending work run before a case begins.
    void SetUp() override {
        ApiTest::SetUp();
        kvlma::test::MasterDataFixture()
            .table("levels", supplytest::kLevels)
            .table("worlds", supplytest::kWorlds)
            .build(gameFile("data.db"));
        signedInUser();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::sourcePath("assets/default").string() + "/");
        engine::Director::getInstance()->setAnimationInterval(kvlma::test::kFrame);
        layer = kvlma::test::runSceneWithLayer();
        TimeManager::getInstance()->init();
        Util::updateNow();
        world = battletest::startWorldOn(layer);

        kvlma::test::connectStore(plugin);
        // Both handlers only collect what was published. Comparing the whole vector then checks
        // the values and also how often the event came.
        EventManager::getInstance()->setEventHandler<PurchaseFinishEvent>([this](std::shared_ptr<EventBase> event) {
            finished.push_back(std::static_pointer_cast<PurchaseFinishEvent>(event)->entity);
        });
        EventManager::getInstance()->setEventHandler<DiamondUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            diamondEvents.push_back(std::static_pointer_cast<DiamondUpdateEvent>(event)->diamond);
        });
        frames(1);
    }
    // Outstanding requests are settled while the store and the world still exist. The director is
    // shared between cases, so it is resumed here in case an assertion left a case while the
    // purchase block was up. The fixture drops its own reference to the world before the world is
    // finalized.
    void TearDown() override {
        settle();
        engine::Director::getInstance()->resume();
        kvlma::test::disconnectStore(plugin);
        world.reset();
        World::finalize();
        ApiTest::TearDown();
    }

    static IapManager* iap() { return IapManager::getInstance(); }
    static SaveDataManager* save() { return store(); }
    static void frames(int count) { stepFrames(count); }

    // The shop's part: it keeps the product list callback and refreshes; its callback records the
    // products in the shop's model. The activity's answer about unconsumed products comes later.
    void refreshLikeTheShop() {
        iap()->setCallback([this](const IapManager::Products& products) {
            ShopItemModel::getInstance()->setEntitys(products);
            ++productLists;
        });
        iap()->doRefresh();
        // The product list arrives first and the activity is asked only after that, so several
        // frames are needed before both answers are in.
        frames(4);
    }
    void buy(const std::string& name) {
        // Each call of the callback adds one entry. A result of {true} therefore means credited
        // and called exactly once, while an empty vector means the callback was never called.
        iap()->startPurchaseProcess(name, [this](bool credited) { results.push_back(credited); });
    }
    // The store answers, the receipt goes to the server and its verdict comes back.
    void complete() {
        frames(1);
        settle();
        frames(1);
    }

    // The diamond-log records the server received: "type before_pay>after_pay before_free>after_free".
    std::vector<std::string> diamondLog() const {
        std::vector<std::string> records;
        for (const auto& request : server->requests(Endpoint::DiamondLog)) {
            // A missing form field reads as "?", so it shows up as a mismatch in the compared
            // text. In the cases below type 1 is written at the start, 2 on success and 3 on a
            // refusal, failure or cancel: "2 0>1600 5>5" is a success that raised the paid
            // diamonds from 0 to 1600 and left the 5 free ones alone.
            auto v = [&request](const char* key) { return request.formValue(key).value_or("?"); };
            records.push_back(v("type") + " " + v("before_pay") + ">" + v("after_pay") + " " + v("before_free") + ">" +
                              v("after_free"));
        }
        return records;
    }
    // Only direct children of the battle layer are looked at, which is where the fanfare popup is
    // expected.
    std::vector<AnimationPopup*> fanfares() const {
        std::vector<AnimationPopup*> found;
        for (engine::Node* child : layer->getChildren())
            if (auto* popup = dynamic_cast<AnimationPopup*>(child)) found.push_back(popup);
        return found;
    }
    static std::string productId(int number) {
        return kvlma::settings::packageId() + ".diamond" + std::to_string(number);
    }
    // Whether the battle is blocked as a purchase blocks it.
    static bool blocked() {
        return iap()->isPurchasing() && engine::Director::getInstance()->isPaused() &&
               TimeManager::getInstance()->isPaused();
    }
    // This is not the plain opposite of blocked(): all three states must be off here and all three
    // on there. A block lifted only halfway, say with the director running but the clock still
    // paused, satisfies neither.
    static bool released() {
        return !iap()->isPurchasing() && !engine::Director::getInstance()->isPaused() &&
               !TimeManager::getInstance()->isPaused();
    }

    engine::Layer* layer = nullptr;
    std::shared_ptr<World> world;
    // Cases and TearDown go through this pointer, so a case that installs another plug-in must
    // also store it here; otherwise the wrong one would be disconnected at the end.
    std::shared_ptr<DesktopStorePlugin> plugin = phone.store;  // a case may install its own in its place
    std::vector<bool> results;
    std::vector<ShopItemEntity> finished;
    std::vector<BigInt> diamondEvents;
    int productLists = 0;
};

TEST_F(IapManagerTest, TheBeginnerPackIsCreditedAfterTheServersYesWithItsFanfare) {
    // The total and the free count are both 5, so the player starts with no paid diamonds. After
    // the purchase the paid count must be 1600 and the total 1605, which shows that the free ones
    // are kept apart and not overwritten.
    save()->setFreeDiamondCount(5);
    save()->setDiamondCount(5);
    save()->confirmSQLite();
    refreshLikeTheShop();
    LogCapture log;
    buy("diamond8");

    EXPECT_EQ(plugin->calls().back(), "purchase(diamond8)");
    EXPECT_TRUE(plugin->userSideVerification());
    ASSERT_TRUE(blocked()) << "the battle stands still while the purchase runs";
    engine::LayerColor* block = iap()->getTouchBlockLayer();
    EXPECT_EQ(block->getParent(), layer);
    EXPECT_EQ(block->getLocalZOrder(), Define::ZORDER_FOREGROUND);
    EXPECT_EQ(block->getOpacity(), 0);
    // The same tap is made twice in this case, here under the block and again at the end. The
    // second one has to reach the button, which proves that the first was stopped by the block and
    // not by a badly placed button.
    bool touched = false;
    auto* below = engine::ui::Button::create();
    below->setContentSize(engine::Size(540, 960));
    below->ignoreContentAdaptWithSize(false);
    below->setTouchEnabled(true);
    below->addTouchEventListener([&touched](engine::Ref*, engine::ui::Widget::TouchEventType) { touched = true; });
    layer->addChild(below, Define::ZORDER_DIALOG);
    engine::Input::tap(1, engine::Vec2(270, 480));
    EXPECT_FALSE(touched) << "the block swallows every touch";

    complete();
    EXPECT_TRUE(log.contains("purchase success diamond8"));
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 1600);
    EXPECT_EQ(save()->getDiamondCount(true), 1605);
    EXPECT_EQ(world->getGoldManager()->getDiamond(), 1605);
    EXPECT_EQ(diamondEvents, std::vector<BigInt>{1605});
    // The purchase is started with the short name, but the count of purchases is kept under the
    // full product id with the package in front.
    EXPECT_EQ(save()->getPurchasedNum(productId(8)), 1);
    ASSERT_EQ(finished.size(), 1u);
    const ShopItemEntity* entity = ShopItemModel::getInstance()->getEntity(productId(8));
    // The event's index counts from zero, so pack 8 has index 7, while the fanfare's name carries
    // the pack number itself.
    EXPECT_EQ(finished[0].index, 7);
    EXPECT_EQ(finished[0].name, "diamond8");
    EXPECT_EQ(finished[0].title, entity->title);
    EXPECT_EQ(finished[0].price, entity->price);
    EXPECT_EQ(finished[0].description, entity->description);
    EXPECT_EQ(diamondLog(), (std::vector<std::string>{"1 0>0 5>5", "2 0>1600 5>5"}));
    EXPECT_EQ(server->store().receipts().size(), 1u);
    EXPECT_EQ(server->store().receipts()[0].transactionId, "desktop-transaction-1");
    EXPECT_TRUE(released());
    EXPECT_EQ(iap()->getTouchBlockLayer(), nullptr);
    // A cleared pointer alone would not show that the layer left the scene, so the children are
    // searched for a leftover block as well.
    for (engine::Node* child : layer->getChildren()) EXPECT_EQ(dynamic_cast<engine::LayerColor*>(child), nullptr);

    const auto popups = fanfares();
    ASSERT_EQ(popups.size(), 1u);
    ASSERT_NE(popups[0]->getPlayer(), nullptr);
    EXPECT_EQ(popups[0]->getPlayer()->getPlayDataName(), "effect_kvl_fund_8");
    EXPECT_EQ(popups[0]->getPlayer()->getPlayPackName() + "/" + popups[0]->getPlayer()->getPlayAnimeName(),
              "ani_kvl_fund_8/0");
    frames(120);
    EXPECT_TRUE(fanfares().empty()) << "the fanfare plays once and goes";
    engine::Input::tap(1, engine::Vec2(270, 480));
    EXPECT_TRUE(touched) << "touches reach the game again";
}

// The amount, the fanfare and the index must follow from the product and not from its place in the
// store's list. With pack 1 missing, pack 8 stands seventh in the list, yet it must still credit
// 1600 diamonds, play effect_kvl_fund_8 and report index 7.
TEST_F(IapManagerTest, EachPackCreditsItsDiamondsAndFanfareWhateverListTheStoreReported) {
    const int diamonds[] = {200, 880, 1920, 4333, 12500, 23800, 39334, 1600};
    struct Case {
        const char* name;
        std::vector<int> listed;  // the packs in the store's list, in its order
        bool refreshed;           // false: no list has arrived; the store delivers the purchases itself
        std::vector<int> bought;
    };
    // The case without a list comes first, while the shop's records are still empty.
    const std::vector<Case> cases = {
        {"no list yet: purchases the store delivers at start-up", {1, 2, 3, 4, 5, 6, 7, 8}, false, {2, 8}},
        {"the full list", {1, 2, 3, 4, 5, 6, 7, 8}, true, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"pack 1 missing", {2, 3, 4, 5, 6, 7, 8}, true, {2, 8, 7}},
        {"the list reversed", {8, 7, 6, 5, 4, 3, 2, 1}, true, {1, 8, 5}},
    };
    const auto catalog = DesktopStorePlugin::defaultCatalog(kvlma::settings::packageId());
    int transactions = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<platform::StoreProduct> listed;
        for (int pack : c.listed) listed.push_back(catalog[static_cast<std::size_t>(pack - 1)]);
        // The old plug-in is disconnected before its successor is installed and connected, so that
        // only one store at a time reports to the manager.
        kvlma::test::disconnectStore(plugin);
        plugin = std::make_shared<DesktopStorePlugin>(listed);
        platform::installStorePlugin(plugin);
        kvlma::test::connectStore(plugin);
        frames(1);
        if (c.refreshed) refreshLikeTheShop();

        std::vector<std::string> got, expected;
        for (int pack : c.bought) {
            const std::string name = "diamond" + std::to_string(pack);
            results.clear();
            finished.clear();
            // The paid total grows through all the cases, so each credit is measured as the
            // difference from the balance just before the purchase.
            const BigInt before = save()->getPurchasedDiamondCount();
            // Each case's store numbers its transactions afresh: give the server new ones.
            plugin->scriptPurchase(Outcome::success("", "", "transaction-" + std::to_string(++transactions)));
            if (c.refreshed) {
                buy(name);
            } else {
                // Calling the plug-in directly passes by startPurchaseProcess, as a delivery the
                // player did not ask for would. No callback was handed over, which is why the
                // results must stay empty in this case.
                plugin->purchase(name);
            }
            complete();
            const auto popups = fanfares();
            got.push_back(name + ": " + (save()->getPurchasedDiamondCount() - before).str() + " diamonds, fanfare " +
                          (popups.size() == 1 && popups[0]->getPlayer() != nullptr
                               ? popups[0]->getPlayer()->getPlayDataName()
                               : std::to_string(popups.size()) + " popups") +
                          ", event index " + (finished.size() == 1 ? std::to_string(finished[0].index) : "none"));
            // For pack 2 this gives "diamond2: 880 diamonds, fanfare effect_kvl_fund_2, event
            // index 1". Gathering one line per purchase and comparing the vectors at the end shows
            // every wrong pack of a case in a single failure.
            expected.push_back(name + ": " + std::to_string(diamonds[pack - 1]) +
                               " diamonds, fanfare effect_kvl_fund_" + std::to_string(pack) + ", event index " +
                               std::to_string(pack - 1));
            EXPECT_EQ(results, c.refreshed ? std::vector<bool>{true} : std::vector<bool>{}) << name;
            EXPECT_TRUE(released()) << name;
            // The fanfare has to be gone before the next purchase, or two popups would be found
            // and the line for the next pack would not match.
            frames(120);
        }
        EXPECT_EQ(got, expected);
    }
    // Pack 8 is bought once in each of the four cases, so this also proves that purchases
    // delivered by the store itself are counted.
    EXPECT_EQ(save()->getPurchasedNum(productId(8)), 4);
}

// While a purchase blocks the battle, real time goes on but game time must not. The manager's
// pause is expected to move each stored time point forward by the length of the purchase: begun
// 100 s ago, with 2 s spent buying, a point must still read as 100 s ago and not 102.
TEST_F(IapManagerTest, TheGameClockStandsStillThroughATwoSecondPurchase) {
    auto clock = std::make_shared<engine::ManualClock>();
    engine::setClock(clock);
    TimeManager* time = TimeManager::getInstance();
    // A skill's cooldown, a hero's death and the shop's video bonus, each begun 100 s ago.
    const TimePointType points[] = {1, 14, TIME_POINT_VIDEO_DIAMOND};
    for (TimePointType point : points) time->setTimePoint(point, engine::nowSeconds() - 100);
    refreshLikeTheShop();

    buy("diamond1");
    ASSERT_TRUE(blocked());
    clock->advanceSeconds(2);
    complete();
    ASSERT_EQ(results, std::vector<bool>{true});
    ASSERT_TRUE(released());
    for (TimePointType point : points) {
        EXPECT_DOUBLE_EQ(engine::nowSeconds() - time->getTimePoint(point), 100) << "point " << point;
        // The saved copy is checked as well as the one in memory, because a point moved only in
        // memory would jump back by the two seconds once it was loaded again. The save holds whole
        // seconds, hence the integer division of the nanoseconds.
        EXPECT_EQ(save()->getTimePoint(SaveKeys::withId(SaveKeys::TIME_POINT_, point)).time_since_epoch(),
                  std::chrono::seconds(clock->nowNanos() / 1'000'000'000 - 100))
            << "stored moved forward, point " << point;
    }
    // Running frames does not move the manual clock; only the one second added next does, so the
    // age goes from 100 to exactly 101. A clock left paused would fail here.
    frames(10);
    clock->advanceSeconds(1);
    EXPECT_DOUBLE_EQ(engine::nowSeconds() - time->getTimePoint(1), 101) << "and runs on after the purchase";
    // The clock is set for the whole engine, so the manual one has to be taken out before other
    // cases run.
    engine::setClock(nullptr);
}

TEST_F(IapManagerTest, AValidationThatSaysNoOrFailsCreditsNothing) {
    refreshLikeTheShop();
    // The stalled case below holds its answer for 20 seconds. With the shortened timeout the
    // client gives up first, so the case ends as a missing answer and does not wait for the late
    // one.
    apitest::shortenRequestTimeout();
    struct Case {
        const char* name;
        std::optional<gameserver::Fault> fault;
        Outcome outcome;
    };
    // The three cases fail at different depths: a readable answer that says no, an HTTP error, and
    // no answer at all. Each has its own transaction id, so none of them can be refused merely as
    // a repeat.
    const std::vector<Case> cases = {
        {"the server refuses", apitest::customFault(R"({"status":"ng","data":{}})"),
         Outcome::success("r1", "s1", "t1")},
        {"a server error", apitest::statusFault(500), Outcome::success("r2", "s2", "t2")},
        {"no answer in time", apitest::stallFault(std::chrono::seconds(20)), Outcome::success("r3", "s3", "t3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearFaults();
        // The fault applies to the receipt check alone. The diamond log is still answered
        // normally, so the record of type 3 can be checked below.
        if (c.fault) server->setFault(Endpoint::ReceiptValidate, *c.fault);
        results.clear();
        plugin->scriptPurchase(c.outcome);
        buy("diamond3");
        complete();
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_TRUE(released());
        EXPECT_EQ(save()->getDiamondCount(true), 0);
        EXPECT_EQ(save()->getPurchasedNum(productId(3)), 0);
        EXPECT_TRUE(finished.empty());
        EXPECT_TRUE(fanfares().empty());
        EXPECT_EQ(diamondLog().back(), "3 0>0 0>0");
    }
    server->clearFaults();

    // A transaction the server has seen before is refused too.
    plugin->scriptPurchase(Outcome::success("r4", "s4", "t4"));
    buy("diamond3");
    complete();
    plugin->scriptPurchase(Outcome::success("r4", "s4", "t4"));
    results.clear();
    buy("diamond3");
    complete();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 1920);
}

TEST_F(IapManagerTest, ACancelledOrFailedPurchaseLiftsTheBlockAndCreditsNothing) {
    refreshLikeTheShop();
    save()->setFreeDiamondCount(3);
    save()->setDiamondCount(3);
    save()->confirmSQLite();
    struct Case {
        const char* name;
        Outcome outcome;
        std::string line;
    };
    // The two log lines differ in what they name: a cancel gives the product, a failure gives the
    // store's own message.
    const std::vector<Case> cases = {
        {"cancelled", Outcome::cancel(), "purchase canceled diamond2"},
        {"failed", Outcome::failure("billing unavailable"), "purchase failed billing unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        plugin->scriptPurchase(c.outcome);
        LogCapture log;
        buy("diamond2");
        EXPECT_TRUE(blocked());
        // No receipt is sent in these cases, but the log record of type 3 still has to reach the
        // server before it can be read.
        complete();
        EXPECT_EQ(results, std::vector<bool>{false});
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_TRUE(released());
        EXPECT_EQ(save()->getDiamondCount(true), 3);
        EXPECT_EQ(diamondLog().back(), "3 0>0 3>3");
    }
    EXPECT_TRUE(finished.empty());
    // The server must not even have been asked: a purchase the store did not complete has no
    // receipt to validate.
    EXPECT_EQ(server->store().receipts().size(), 0u);
}

TEST_F(IapManagerTest, ASecondPurchaseWhileOneRunsIsIgnored) {
    refreshLikeTheShop();
    buy("diamond1");
    bool secondCalled = false;
    // The second call comes before any frame has run, so the first purchase is certainly still
    // open. Its callback must be dropped altogether and not called with false, which a caller
    // could take for a failed purchase.
    iap()->startPurchaseProcess("diamond2", [&secondCalled](bool) { secondCalled = true; });
    complete();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_FALSE(secondCalled);
    int purchases = 0;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test;
    // each match adds 1 to the count.
    for (const std::string& call : plugin->calls()) purchases += call.rfind("purchase(", 0) == 0;
    EXPECT_EQ(purchases, 1);
    // Only the first purchase's start and success appear. The ignored one must not leave a start
    // record either, since no result would ever follow it.
    EXPECT_EQ(diamondLog(), (std::vector<std::string>{"1 0>0 0>0", "2 0>200 0>0"}));
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 200);
}

TEST_F(IapManagerTest, UnconsumedProductsAreBoughtAgainOneEachTimeTheShopIsShown) {
    activity->setUnConsumedProductIds({productId(5), "com.example.other", productId(2)});
    LogCapture log;
    refreshLikeTheShop();
    EXPECT_EQ(productLists, 1);
    ASSERT_FALSE(activity->calls().empty());
    // All eight product ids go out in a single call, joined by bars, whichever of them the player
    // has bought.
    std::string asked = "getUnConsumedItemName([";
    for (int n = 1; n <= 8; ++n) asked += (n > 1 ? "|" : "") + productId(n);
    EXPECT_EQ(activity->calls().back(), asked + "])");
    EXPECT_EQ(iap()->getUnConsumedItemNames(), (std::vector<std::string>{"diamond2", "diamond5"}))
        << "in the store's list order of the activity's answer, unknown ids skipped";
    EXPECT_TRUE(log.contains("----------------" + productId(2) + "-----------------------"));
    // Two member lines for three returned ids: the foreign id is left out of the log as well as
    // out of the list.
    EXPECT_EQ(log.count("-----List member---------------------------------------------"), 2u);

    // An earlier purchase of the player's, answered before the shop is shown again.
    buy("diamond1");
    complete();
    ASSERT_EQ(results, std::vector<bool>{true});
    const std::size_t logRecords = diamondLog().size();

    // Each call takes one name from the front of the list. Here that is diamond2, worth 880, so
    // the paid count goes from 200 to 1080 and diamond5 remains for the next call.
    iap()->getUnConsumedItemIfExisting();
    EXPECT_EQ(plugin->calls().back(), "purchase(diamond2)");
    EXPECT_TRUE(blocked());
    complete();
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 200 + 880);
    EXPECT_EQ(results, std::vector<bool>{true}) << "the earlier purchase's callback is not called again";
    EXPECT_EQ(diamondLog().size(), logRecords + 1) << "a success record, no start record";
    EXPECT_EQ(diamondLog().back(), "2 200>1080 0>0");
    EXPECT_EQ(iap()->getUnConsumedItemNames(), std::vector<std::string>{"diamond5"});

    iap()->getUnConsumedItemIfExisting();
    complete();
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 200 + 880 + 12500);
    EXPECT_TRUE(iap()->getUnConsumedItemNames().empty());
    // The number of calls is compared because the last entry would still be the earlier purchase,
    // and looking at it could not show that nothing new was bought.
    const std::size_t calls = plugin->calls().size();
    iap()->getUnConsumedItemIfExisting();
    EXPECT_EQ(plugin->calls().size(), calls) << "nothing left to buy";
    EXPECT_TRUE(released());

    // A new answer replaces the list.
    iap()->onProductIdReturned({productId(4)});
    iap()->onProductIdReturned({productId(6), productId(7)});
    EXPECT_EQ(iap()->getUnConsumedItemNames(), (std::vector<std::string>{"diamond6", "diamond7"}));
}

TEST_F(IapManagerTest, AnUnconsumedProductWaitsWhileAPurchaseRuns) {
    refreshLikeTheShop();
    iap()->onProductIdReturned({productId(3)});
    buy("diamond1");
    // The running purchase blocks this one, and the name must stay in the list. Were it removed
    // before the check, the product would not be bought again until the activity reported it once
    // more.
    iap()->getUnConsumedItemIfExisting();
    EXPECT_EQ(plugin->calls().back(), "purchase(diamond1)");
    EXPECT_EQ(iap()->getUnConsumedItemNames(), std::vector<std::string>{"diamond3"});
    complete();
    EXPECT_EQ(results, std::vector<bool>{true});
}

// The question about unconsumed products depends on the shop's callback being set: a refresh
// without it completes and is logged, but the activity is not called.
TEST_F(IapManagerTest, WithoutTheShopsCallbackARefreshAsksNothingMore) {
    LogCapture log;
    iap()->doRefresh();
    frames(4);
    EXPECT_TRUE(log.contains("refresh complete"));
    EXPECT_TRUE(activity->calls().empty());

    refreshLikeTheShop();
    iap()->removeCallback();
    iap()->doRefresh();
    frames(4);
    // The count stays at the one list from before the callback was removed, although the second
    // refresh completed too.
    EXPECT_EQ(productLists, 1);

    plugin->setRefreshFailure(std::string("store offline"));
    // Clearing the capture makes sure that the lines checked next come from the failing refresh
    // and not from the earlier ones.
    log.clear();
    iap()->doRefresh();
    frames(2);
    EXPECT_TRUE(log.contains("refresh failure"));
    EXPECT_TRUE(log.contains("store offline"));
}

TEST_F(IapManagerTest, AnActivityWithoutTheMethodIsAnError) {
    activity->removeMethod("getUnConsumedItemName");
    // The error is caught by hand because its text is checked too, not only its type.
    try {
        IapSupport::getUnConsumedItemName({productId(1)});
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "failed");
    }
}

TEST_F(IapManagerTest, APurchaseOutsideTheBattleIsCreditedWithoutBlockOrFanfare) {
    refreshLikeTheShop();
    world.reset();
    World::finalize();
    buy("diamond1");
    // A purchase is on its way here and the flag is still false. It therefore tells of the block
    // over a battle, not of an open purchase at the store, and cannot be used to ask whether one
    // is running.
    EXPECT_FALSE(iap()->isPurchasing());
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    complete();
    EXPECT_EQ(results, std::vector<bool>{true});
    EXPECT_EQ(save()->getPurchasedDiamondCount(), 200) << "a paid and confirmed purchase is never dropped";
    EXPECT_EQ(save()->getDiamondCount(true), 200);
    EXPECT_TRUE(fanfares().empty());
}

// The world disappears between the start of the purchase and the store's answer. Lifting the block
// must therefore not depend on finding the world again; otherwise the director and the game clock
// would stay paused after the battle had gone.
TEST_F(IapManagerTest, ABlockOutlivingTheBattleIsStillLifted) {
    refreshLikeTheShop();
    plugin->scriptPurchase(Outcome::cancel());
    buy("diamond1");
    ASSERT_TRUE(blocked());
    world.reset();
    World::finalize();
    complete();
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_TRUE(released()) << "the engine and the clock run again";
}

}  // namespace
