// The one-time popups over a battle world on the game's own data and assets, run through the
// world's deferred queue as the game scene runs it and pressed through the engine's touch input:
// the help pages, the beginner offer and the review request, their save keys, the pause while
// their content shows, and every way out.
#include "game/widgets/TutorialPopup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/base/Device.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Label.h"
#include "engine/ui/Button.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/ShopItemModel.h"
#include "game/core/models/TutorialModel.h"
#include "game/online/IapManager.h"
#include "game/screens/DatabasePopup.h"
#include "game/widgets/CustomDialog.h"
#include "platform/DesktopStorePlugin.h"
#include "tests/support/StoreTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

// The record handed to ShopItemModel::setEntitys() as the store's answer. It is filled by
// position, so the order of the fields must match the initialiser in knowTheBeginnerPack().
struct Product {
    std::string name, id, title, price, description;
};

// Drives the popups frame by frame: push() queues a request, frame() lets the world run it, and
// the helpers below read what is then on the layer, in the save and in the TimeManager.
class TutorialPopupTest : public worldtest::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        kvlma::test::connectStore(store);
        // Records of opened URLs outlive a test, and the review test compares the whole list, so
        // it has to start empty.
        engine::Device::clearRecords();
        frame();
    }
    // Resumes the Director even if a test stopped with a popup open, so that its pause does not
    // reach the next test.
    void TearDown() override {
        kvlma::test::disconnectStore(store);
        engine::Director::getInstance()->resume();
        GameWorldTest::TearDown();
    }

    // Reads the save key of one popup type: 0 while it is still to be shown (also when nothing is
    // saved), 1 once it is done with.
    static int shown(int type) { return save()->getWithId(SaveKeys::TUTORIAL_, 0, type); }
    static bool paused() { return TimeManager::getInstance()->isPaused(); }
    static bool fullScreen() { return TimeManager::getInstance()->isFullScreen(); }
    static void tap(engine::Node* node) {
        engine::Input::tap(3, node->convertToWorldSpaceAR(engine::Vec2(0.0f, 0.0f)));
    }
    // Puts the beginner pack into the shop model without a round trip to the store. The id is what
    // the offer looks up; the name is what the plugin later records as purchase(diamond8).
    static void knowTheBeginnerPack() {
        ShopItemModel::getInstance()->setEntitys(
            std::vector<Product>{{"diamond8", Define::beginner_item, "Beginner pack", "$0.99", "Diamonds x 1600"}});
    }
    // Frames until the popup's content shows (the clock stops); the number of frames, or -1.
    int framesUntilShown() {
        // The limit of 60 frames is about two seconds, well over the 0.6 s wait, so -1 means that
        // the content did not come at all.
        return framesUntil([] { return paused(); }, 60);
    }
    // The dialog now over the battle, or null.
    CustomDialog* dialog() const { return find<CustomDialog>(); }
    // The help page is a child of the popup and not of the layer, unlike the offer's dialog, so it
    // takes a second search. Null means either no popup or a popup still in its wait.
    DatabasePopup* help() const {
        TutorialPopup* popup = find<TutorialPopup>();
        if (popup == nullptr) return nullptr;
        for (engine::Node* child : popup->getChildren())
            if (auto* found = dynamic_cast<DatabasePopup*>(child)) return found;
        return nullptr;
    }
    void frames(int count) {
        for (int i = 0; i < count; ++i) frame();
    }

    const std::shared_ptr<platform::DesktopStorePlugin>& store = phone.store;
};

// Follows one help page through its life: queued, created by the next frame, waiting, shown with
// the clock stopped, closed and saved as shown.
TEST_F(TutorialPopupTest, AHelpPageShowsOnceAfterItsWaitAndStopsTheClockUntilClosed) {
    TutorialPopup::push(TUTORIAL_BOSS);
    ASSERT_EQ(world->uiActionQueue.size(), 1u);
    frame();
    TutorialPopup* popup = find<TutorialPopup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(depths[popup], Define::ZORDER_FULLSCREEN);
    // The full-screen state begins with the popup itself, while the pause begins only with its
    // content.
    EXPECT_TRUE(fullScreen());
    EXPECT_FALSE(paused()) << "the clock runs during the wait";
    EXPECT_EQ(help(), nullptr);

    // 0.6 s at 30 frames a second is 18 frames; one frame either way is allowed for where the wait
    // starts and ends.
    const int wait = framesUntilShown();
    EXPECT_GE(wait, 17);
    EXPECT_LE(wait, 19);  // 0.6 s
    DatabasePopup* page = help();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getPageCount(), 1);
    EXPECT_EQ(page->getPageSize(), engine::Size(480, 720));
    engine::Node* card = page->getCard(0);
    ASSERT_NE(card, nullptr);
    const auto& titles = card->getChildByName("title_base_position")->getChildren();
    ASSERT_EQ(titles.size(), 1u);
    auto* title = dynamic_cast<engine::Label*>(titles.front());
    ASSERT_NE(title, nullptr);
    // The tutorial texts are looked up by the popup type plus one.
    EXPECT_EQ(title->getString(), TutorialModel::getInstance()->get(TUTORIAL_BOSS + 1)->title);

    // Touches outside the page never reach the battle below.
    bool below = false;
    // A probe as large as the 540 by 960 screen, centred on it and one step below the popup, so it
    // receives a touch that the popup lets through.
    auto* button = engine::ui::Button::create();
    button->setContentSize(engine::Size(540, 960));
    button->ignoreContentAdaptWithSize(false);
    button->setTouchEnabled(true);
    button->setPosition(engine::Vec2(270, 480));
    button->addTouchEventListener([&below](engine::Ref*, engine::ui::Widget::TouchEventType) { below = true; });
    layer->addChild(button, Define::ZORDER_FULLSCREEN - 1);
    frames(3);  // the page's opening fold
    engine::Input::tap(4, engine::Vec2(20, 20));
    // As many frames as the close button gets below, so a page closed by this touch would be gone
    // by now.
    frames(30);
    EXPECT_FALSE(below);
    EXPECT_NE(find<TutorialPopup>(), nullptr) << "only the close button closes the page";
    EXPECT_TRUE(paused());
    // The key is still 0 while the page is open; it is closing that marks the page as shown.
    EXPECT_EQ(shown(TUTORIAL_BOSS), 0);

    tap(page->getController()->getChildByName("close"));
    EXPECT_NE(framesUntil([this] { return find<TutorialPopup>() == nullptr; }, 30), -1);
    EXPECT_FALSE(paused());
    EXPECT_FALSE(fullScreen());
    EXPECT_EQ(shown(TUTORIAL_BOSS), 1);

    // Never queued again, also after a restart.
    TutorialPopup::push(TUTORIAL_BOSS);
    EXPECT_TRUE(world->uiActionQueue.empty());
    // Writes the pending save data out first, so that the second store, which reads the file,
    // finds the key.
    save()->confirmSQLite();
    EXPECT_EQ(worldtest::FileStore().getWithId(SaveKeys::TUTORIAL_, 0, TUTORIAL_BOSS), 1);
}

// push() looks at the save key when the request is made, and the key is written only on closing.
// Both requests therefore pass, and the second is not dropped when its turn comes.
TEST_F(TutorialPopupTest, TwoRequestsBeforeTheFirstIsClosedShowTheHelpPageTwice) {
    TutorialPopup::push(TUTORIAL_AFTER_BOSS);
    TutorialPopup::push(TUTORIAL_AFTER_BOSS);
    ASSERT_EQ(world->uiActionQueue.size(), 2u);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NE(framesUntilShown(), -1);
        frames(3);
        // The first round leaves 1 - 0 = 1 request waiting, the second 1 - 1 = 0.
        EXPECT_EQ(world->uiActionQueue.size(), 1u - static_cast<unsigned>(round)) << "one popup at a time";
        tap(help()->getController()->getChildByName("close"));
        // Waits for the clock as well: a pause left from this round would make framesUntilShown()
        // return at once in the next.
        ASSERT_NE(framesUntil([this] { return find<TutorialPopup>() == nullptr && !paused(); }, 30), -1);
    }
    EXPECT_EQ(shown(TUTORIAL_AFTER_BOSS), 1);
}

// Without a world there is no queue to hold the request, so push() drops it and leaves the key at
// 0, which lets the popup come in a later battle.
TEST_F(TutorialPopupTest, WithoutABattleWorldARequestIsDropped) {
    world.reset();
    World::finalize();
    TutorialPopup::push(TUTORIAL_BOSS);
    EXPECT_EQ(shown(TUTORIAL_BOSS), 0);
    // Built directly, the popup goes over the running scene's layer.
    TutorialPopup* popup = TutorialPopup::create(TUTORIAL_BOSS);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), layer);
    EXPECT_EQ(popup->getLocalZOrder(), Define::ZORDER_FULLSCREEN);
}

// Two refusals with different results: with no product the key stays 0 and the offer can come
// later, but a pack that is already bought sets it to 1 and ends the offer.
TEST_F(TutorialPopupTest, TheBeginnerOfferWaitsForTheStoreAndEndsOnceBought) {
    EXPECT_EQ(TutorialPopup::create(TUTORIAL_BEGINNER), nullptr) << "the product list has not arrived";
    EXPECT_EQ(shown(TUTORIAL_BEGINNER), 0);
    EXPECT_EQ(find<TutorialPopup>(), nullptr);

    knowTheBeginnerPack();
    save()->addPurchasedNum(Define::beginner_item);
    EXPECT_EQ(TutorialPopup::create(TUTORIAL_BEGINNER), nullptr) << "bought in the shop already";
    EXPECT_EQ(shown(TUTORIAL_BEGINNER), 1);
}

TEST_F(TutorialPopupTest, AFailedPurchaseLeavesTheOfferOpenAndDecliningClosesIt) {
    knowTheBeginnerPack();
    TutorialPopup::push(TUTORIAL_BEGINNER);
    ASSERT_NE(framesUntilShown(), -1);
    CustomDialog* offer = dialog();
    ASSERT_NE(offer, nullptr);
    frames(3);

    // Scripted before the tap, because the tap itself starts the purchase.
    store->scriptPurchase(platform::DesktopStorePlugin::PurchaseOutcome::cancel());
    tap(offer->getYesButton());
    EXPECT_EQ(store->calls().back(), "purchase(diamond8)");
    frames(5);
    EXPECT_FALSE(IapManager::getInstance()->isPurchasing());
    // Compares the pointer with the first dialog, so an offer closed and opened anew would fail
    // here.
    EXPECT_EQ(dialog(), offer) << "the offer stays for another try";
    EXPECT_NE(find<TutorialPopup>(), nullptr);
    EXPECT_TRUE(paused());
    EXPECT_EQ(shown(TUTORIAL_BEGINNER), 0);

    tap(offer->getNoButton());
    frames(10);
    EXPECT_EQ(find<TutorialPopup>(), nullptr);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(paused());
    EXPECT_EQ(shown(TUTORIAL_BEGINNER), 1);
}

// Each of the two review requests has its own shown key, while IS_RATED is common to both.
// Declining sets only the request's own key; accepting also sets IS_RATED and opens the store
// page.
TEST_F(TutorialPopupTest, TheReviewRequestIsAskedUntilThePlayerAcceptsOnce) {
    // Declined before a prestige: the request after a prestige still comes.
    TutorialPopup::push(TUTORIAL_RATING);
    ASSERT_NE(framesUntilShown(), -1);
    frames(3);
    tap(dialog()->getNoButton());
    frames(10);
    EXPECT_EQ(shown(TUTORIAL_RATING), 1);
    EXPECT_EQ(save()->get(SaveKeys::IS_RATED, 0), 0);
    EXPECT_TRUE(engine::Device::openedURLs().empty());

    TutorialPopup::push(TUTORIAL_RATING_PRESTIGE);
    ASSERT_NE(framesUntilShown(), -1);
    frames(3);
    tap(dialog()->getYesButton());
    frames(10);
    EXPECT_EQ(find<TutorialPopup>(), nullptr);
    EXPECT_FALSE(paused());
    EXPECT_EQ(save()->get(SaveKeys::IS_RATED, 0), 1);
    EXPECT_EQ(shown(TUTORIAL_RATING_PRESTIGE), 1);
    // The list covers the whole test, so it also proves that the page was opened exactly once.
    EXPECT_EQ(engine::Device::openedURLs(), std::vector<std::string>{kvlma::settings::storePageUrl()});

    // Once rated, neither request shows, and their keys stay as they are.
    save()->setWithId(SaveKeys::TUTORIAL_, 0, TUTORIAL_RATING);
    EXPECT_EQ(TutorialPopup::create(TUTORIAL_RATING), nullptr);
    EXPECT_EQ(TutorialPopup::create(TUTORIAL_RATING_PRESTIGE), nullptr);
    EXPECT_EQ(shown(TUTORIAL_RATING), 0) << "not marked shown by the refusal";
    EXPECT_EQ(find<TutorialPopup>(), nullptr);
}

TEST_F(TutorialPopupTest, ADialogThatGoesOtherwiseTakesThePopupWithIt) {
    // A mission clear closes every dialog over the battle; a dialog can also be taken off the
    // screen with its layer. The popup must not stay behind with its pause, its full-screen count
    // and its touch blocker.
    struct Way {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing and get the world
        // and the dialog as arguments.
        void (*close)(World&, CustomDialog*);
    };
    const Way ways[] = {
        {"mission clear",
         [](World&, CustomDialog*) { EventManager::getInstance()->sendEvent(std::make_shared<MissionClearEvent>()); }},
        {"taken off the screen", [](World& battle, CustomDialog* d) { battle.removeNode(d); }},
    };
    knowTheBeginnerPack();
    // Two ways and three types make six rounds on the same world, so each round must leave the
    // layer as it found it.
    for (const Way& way : ways) {
        for (int type : {TUTORIAL_BEGINNER, TUTORIAL_RATING, TUTORIAL_RATING_PRESTIGE}) {
            SCOPED_TRACE(std::string(way.name) + ", type " + std::to_string(type));
            // An earlier round has set this type's key to 1, and push() would drop the request.
            save()->setWithId(SaveKeys::TUTORIAL_, 0, type);
            TutorialPopup::push(type);
            ASSERT_NE(framesUntilShown(), -1);
            frames(3);
            CustomDialog* shownDialog = dialog();
            ASSERT_NE(shownDialog, nullptr);
            way.close(*world, shownDialog);
            frames(12);
            EXPECT_EQ(find<TutorialPopup>(), nullptr);
            EXPECT_EQ(dialog(), nullptr);
            EXPECT_FALSE(paused());
            EXPECT_FALSE(fullScreen());
            // A dialog that went without an answer counts as shown, just as a declined one does.
            EXPECT_EQ(shown(type), 1);

            // Nothing swallows a touch on the battle any more.
            bool reached = false;
            auto* below = engine::ui::Button::create();
            below->setContentSize(engine::Size(540, 960));
            below->ignoreContentAdaptWithSize(false);
            below->setTouchEnabled(true);
            below->setPosition(engine::Vec2(270, 480));
            below->addTouchEventListener(
                [&reached](engine::Ref*, engine::ui::Widget::TouchEventType) { reached = true; });
            layer->addChild(below, Define::ZORDER_FULLSCREEN - 1);
            engine::Input::tap(4, engine::Vec2(270, 480));
            EXPECT_TRUE(reached);
            // The listener refers to this round's local flag, so the button must not outlive the
            // round.
            below->removeFromParent();
        }
    }
}

}  // namespace
