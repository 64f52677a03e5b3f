// The beginner offer bought through the store with the receipt validated by the loopback game
// server: the offer closes, the pause ends and the offer is never made again.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Button.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/ShopItemModel.h"
#include "game/online/IapManager.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/TutorialPopup.h"
#include "platform/DesktopStorePlugin.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/StoreTestSupport.h"
#include "tests/support/SupplyTestSupport.h"

namespace {

using kvlma::test::stepFrames;

// Plays the purchase from the tap to the save key with a signed-in user and a connected store
// plugin. The setup goes from data to screen: the master tables and the user come first, then the
// battle world on the running layer, and last the store connection with its product list.
class TutorialPopupPurchaseTest : public apitest::ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        kvlma::test::MasterDataFixture()
            .table("levels", supplytest::kLevels)
            .table("worlds", supplytest::kWorlds)
            .build(gameFile("data.db"));
        signedInUser();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        files->addSearchPath(kvlma::test::sourcePath("assets/default_embedded").string() + "/");
        files->addSearchPath(kvlma::test::sourcePath("assets/default").string() + "/");
        engine::Director::getInstance()->setAnimationInterval(kvlma::test::kFrame);
        layer = kvlma::test::runSceneWithLayer();
        TimeManager::getInstance()->init();
        Util::updateNow();
        world = battletest::startWorldOn(layer);
        kvlma::test::connectStore(plugin);
        // The shop's product list has arrived.
        kvlma::test::requestShopProducts();
        stepFrames(4);
    }
    // A test that stops at an ASSERT can leave the offer's pause behind, and the Director is
    // shared with the tests that follow, so it is resumed here whatever happened. The fixture
    // drops its own hold on the world before World::finalize().
    void TearDown() override {
        settle();
        engine::Director::getInstance()->resume();
        kvlma::test::disconnectStore(plugin);
        world.reset();
        World::finalize();
        ApiTest::TearDown();
    }
    // Looks at the layer's direct children only and returns the first of the type, or null; a node
    // nested deeper is not found.
    template <class T>
    T* find() const {
        for (engine::Node* child : layer->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }

    engine::Layer* layer = nullptr;
    std::shared_ptr<World> world;
    const std::shared_ptr<platform::DesktopStorePlugin>& plugin = phone.store;
};

TEST_F(TutorialPopupPurchaseTest, ABoughtBeginnerPackClosesTheOfferForGood) {
    // Without this entry create() would return null for the beginner offer, and the next assertion
    // would fail for a reason outside the popup.
    ASSERT_NE(ShopItemModel::getInstance()->getEntity(Define::beginner_item), nullptr);
    ASSERT_NE(TutorialPopup::create(TUTORIAL_BEGINNER), nullptr);
    stepFrames(22);  // the wait and the dialog's opening
    CustomDialog* offer = find<CustomDialog>();
    ASSERT_NE(offer, nullptr);
    ASSERT_TRUE(TimeManager::getInstance()->isPaused());

    engine::Input::tap(2, offer->getYesButton()->convertToWorldSpaceAR(engine::Vec2(0, 0)));
    // Checked before another frame runs, so the tap itself must have reached the store.
    EXPECT_EQ(plugin->calls().back(), "purchase(diamond8)");
    stepFrames(1);
    settle();
    stepFrames(10);
    EXPECT_EQ(store()->getPurchasedNum(Define::beginner_item), 1);
    EXPECT_EQ(find<TutorialPopup>(), nullptr);
    EXPECT_EQ(find<CustomDialog>(), nullptr);
    EXPECT_FALSE(TimeManager::getInstance()->isPaused());
    EXPECT_EQ(store()->getWithId(SaveKeys::TUTORIAL_, 0, TUTORIAL_BEGINNER), 1);

    // The key checked above makes push() drop the request at once, so nothing may be waiting in
    // the queue.
    TutorialPopup::push(TUTORIAL_BEGINNER);
    EXPECT_TRUE(world->uiActionQueue.empty());
}

}  // namespace
