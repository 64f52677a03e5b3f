// The offline-gold popup over a battle world, with the engine stepped frame by frame: its layout by
// language, the amount, the white flash, the pause, the coins it pays out and its end after 2 s.
#include "game/screens/BackgroundGoldPopup.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/widgets/NumberingUI.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/Wav.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;
using engine::AudioEngine;
using kvlma::test::kFrame;
using kvlma::test::stepFrames;

// The first frame of 1/30 s at which an action's elapsed time (frame times summed in double, step
// durations as floats) reaches `seconds`.
int frameReaching(double seconds) {
    // The sum is built by repeated addition, as a running action would add up its frame times,
    // instead of dividing, so rounding falls on the same side. With 1/30 s held as a float, 48
    // frames sum to about 1.60000008, which passes the 1.60000005 of 0.4f + 1.2f, so the pay-out
    // falls on frame 48. A target of zero or less gives frame 0.
    double elapsed = 0.0;
    int frame = 0;
    while (elapsed < seconds) {
        elapsed += static_cast<double>(kFrame);
        ++frame;
    }
    return frame;
}
const int kPayOutFrame = frameReaching(static_cast<double>(0.4f) + static_cast<double>(1.2f));
const int kRemovalFrame = frameReaching(static_cast<double>(0.4f) + static_cast<double>(1.2f) + 0.4f);

// A battle world (with its own gold manager) whose nodes go into the running scene's layer, the
// coin pictures in the frame cache, the popup layouts and the reward sound on the search path.
class BackgroundGoldPopupTest : public battletest::BattleTest {
protected:
    // The base set-up runs first. The reward sound is written to the temp folder before that
    // folder's assets path is added, and the scene must be running before the world starts,
    // because the world's listener needs a layer to put nodes in.
    void SetUp() override {
        BattleTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("screens").string() + "/");
        kvlma::test::writeFile(tempPath() / "assets/se/reward.wav", kvlma::test::pcmWav(0.5));
        engine::FileUtils::getInstance()->addSearchPath(tempDir() + "assets/");
        for (const char* name : {"gold.png", "gold2.png"})
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                engine::SpriteFrame::create(nullptr, engine::Rect(0.0f, 0.0f, 40.0f, 40.0f)),
                std::string("parts/") + name);
        AudioEngine::setCallRecording(true);
        TimeManager::getInstance()->init();
        layer = kvlma::test::runSceneWithLayer();
        stepFrames(1);
        // The listener also notes the depth each node was added at, which lets a test check the
        // popup's z-order without asking the layer.
        world = battletest::startWorldOn(layer, [this](engine::Node* node, int depth) { added[node] = depth; });
    }
    void TearDown() override {
        // The fixture gives up its own reference before finalize, so this shared pointer cannot
        // keep the world alive past it.
        world.reset();
        World::finalize();
        AudioEngine::setCallRecording(false);
        BattleTest::TearDown();
    }

    static TimeManager* time() { return TimeManager::getInstance(); }
    static bool pausedForTheGold() { return time()->isPaused(); }
    // Counts plays of exactly this file since recording was switched on, so a test can tell one
    // pay-out from two.
    static int rewardSounds() {
        int count = 0;
        for (const auto& call : AudioEngine::calls())
            if (call.kind == AudioEngine::CallKind::Play && call.file == "se/reward.wav") ++count;
        return count;
    }
    GoldManager& goldManager() { return *world->getGoldManager(); }
    // Prices come in the order the manager holds its coins, and coins of earlier popups are still
    // among them. A test that opens several popups has to skip the older ones.
    std::vector<BigInt> coinPrices() {
        std::vector<BigInt> prices;
        for (const auto& coin : goldManager().getCoins()) prices.push_back(coin->getPrice());
        return prices;
    }

    engine::Layer* layer = nullptr;
    std::shared_ptr<World> world;
    std::map<engine::Node*, int> added;
};

TEST_F(BackgroundGoldPopupTest, TheLayoutFollowsTheLanguageAndShowsTheAmount) {
    struct Case {
        int code;  // saved "language_type"
        int lang;
        engine::Vec2 amountAt;  // "num_base" of that language's fixture
    };
    // The saved code is not the index of the text table: code 9 reads entry 0 and code 19 reads
    // entry 3. The last two cases expect the same amount position because those languages share
    // one layout file, as checked after the loop.
    const Case cases[] = {{9, 0, {250, 180}}, {0, 1, {240, 170}}, {1, 2, {230, 160}}, {19, 3, {230, 160}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        SaveDataManager::getInstance()->setLanguageType(c.code);
        // The language is saved before the popup is created, since the layout and text are chosen
        // during creation. The popup attaches itself to the battle layer, so the test never adds
        // it.
        BackgroundGoldPopup* popup = BackgroundGoldPopup::create(BigInt(123456));
        ASSERT_NE(popup, nullptr);
        ASSERT_NE(popup->getWindow(), nullptr);
        auto* description = dynamic_cast<engine::ui::Text*>(popup->getWindow()->getChildByName("description"));
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->getString(), Define::GET_BACKGROUND_GOLD[static_cast<std::size_t>(c.lang)]);
        NumberingUI* amount = popup->getAmountLabel();
        ASSERT_NE(amount, nullptr);
        EXPECT_EQ(amount->getParent(), popup->getWindow());
        // The amount is cut, not rounded: 123456 is 123.456 thousand and shows as 123.45k.
        EXPECT_EQ(amount->getNumber(), "123.45k");
        EXPECT_EQ(amount->getNumberImg(), NUMBER_IMG_GOLD);
        EXPECT_FLOAT_EQ(amount->getSpacing(), 22.0f);
        EXPECT_EQ(amount->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
        EXPECT_EQ(amount->getPosition(), c.amountAt);
        popup->removeFromParent();
        EXPECT_FALSE(time()->isFullScreen());
        EXPECT_FALSE(pausedForTheGold()) << "taken away before its pay-out, it ends its pause";
    }
    // Wrapping one side in std::string compares the characters of the two names rather than their
    // addresses.
    EXPECT_EQ(std::string(BackgroundGoldPopup::layoutFile(2)), BackgroundGoldPopup::layoutFile(3));
}

TEST_F(BackgroundGoldPopupTest, OpensPausedFlashesPaysOutAndGoesAfterTwoSeconds) {
    // A carry of 5 is committed first, so the later 0 can only come from a reset. It differs from
    // the 1000 given to the popup, which shows that the pay-out follows the argument and not the
    // saved value.
    SaveDataManager::getInstance()->setBackgroundGold(5);
    SaveDataManager::getInstance()->confirmSQLite();
    BackgroundGoldPopup* popup = BackgroundGoldPopup::create(BigInt(1000));
    ASSERT_NE(popup, nullptr);
    // The popup and its window are removed at different times during this test. Retaining both
    // keeps their pointers valid for the parent checks afterwards, and each retain is matched by a
    // release at the end.
    popup->retain();
    engine::Node* window = popup->getWindow();
    window->retain();
    EXPECT_EQ(popup->getParent(), layer);
    EXPECT_EQ(added[popup], Define::ZORDER_FULLSCREEN);
    // 1000 / 15 is 66 with 10 left over, which makes 15 equal coins and a sixteenth for the
    // remainder.
    EXPECT_EQ(popup->getCoinCount(), 16);
    EXPECT_TRUE(time()->isFullScreen());
    EXPECT_TRUE(pausedForTheGold());
    EXPECT_EQ(popup->getAmountLabel()->getNumber(), "1.00k");
    EXPECT_FLOAT_EQ(popup->getWindow()->getScaleY(), 0.01f) << "the window unfolds";
    EXPECT_EQ(popup->getFlash()->getOpacity(), 0);
    EXPECT_EQ(popup->getFlash()->getColor(), engine::Color3B(255, 255, 255));
    EXPECT_EQ(popup->getFlash()->getContentSize(), popup->getContentSize());

    // Up to the pay-out: the flash rises from 0.4 s to full white at 1.4 s, nothing is paid.
    int lastOpacity = 0;
    // The loop stops one frame short of the pay-out, so the single step after it isolates
    // everything that happens on that frame.
    for (int frame = 1; frame < kPayOutFrame; ++frame) {
        stepFrames(1);
        SCOPED_TRACE(frame);
        const int opacity = popup->getFlash()->getOpacity();
        if (frame < frameReaching(static_cast<double>(0.4f))) {
            EXPECT_EQ(opacity, 0);
        }
        // Two frames of slack are left after 1.4 s before full white is demanded. In between, only
        // the rule that opacity never falls is checked.
        if (frame > frameReaching(1.4 + 2.0 * kFrame)) {
            EXPECT_EQ(opacity, 255);
        }
        EXPECT_GE(opacity, lastOpacity);
        lastOpacity = opacity;
        EXPECT_TRUE(goldManager().getCoins().empty());
        EXPECT_TRUE(pausedForTheGold());
    }
    EXPECT_FLOAT_EQ(popup->getWindow()->getScaleY(), 1.0f);
    EXPECT_EQ(goldManager().getTrueGold(), 0);
    EXPECT_EQ(rewardSounds(), 0);

    // 1.6 s: 15 coins of 66 and one of 10, all credited at once, the pause over, the carry reset.
    stepFrames(1);
    EXPECT_EQ(coinPrices(), (std::vector<BigInt>{66, 66, 66, 66, 66, 66, 66, 66, 66, 66, 66, 66, 66, 66, 66, 10}));
    // The whole sum is credited while the coins are still lying in the manager, so the gold does
    // not depend on their being collected.
    EXPECT_EQ(goldManager().getTrueGold(), 1000);
    EXPECT_FALSE(pausedForTheGold());
    EXPECT_EQ(rewardSounds(), 1);
    // The carry is read through a separate store instead of the save manager, so a value changed
    // only in the manager would not pass.
    EXPECT_EQ(worldtest::FileStore().getBackgroundGold(), 0) << "reset and committed";

    // The flash fades in 0.2 s, the window folds away, and at 2.0 s the popup goes.
    for (int frame = kPayOutFrame + 1; frame < kRemovalFrame; ++frame) stepFrames(1);
    EXPECT_EQ(popup->getFlash()->getOpacity(), 0);
    EXPECT_EQ(window->getParent(), nullptr) << "closed after its 0.12-s fold";
    EXPECT_EQ(popup->getParent(), layer);
    EXPECT_TRUE(time()->isFullScreen());
    stepFrames(1);
    EXPECT_EQ(popup->getParent(), nullptr);
    EXPECT_FALSE(time()->isFullScreen());
    EXPECT_EQ(goldManager().getTrueGold(), 1000) << "paid once";
    window->release();
    popup->release();
}

TEST_F(BackgroundGoldPopupTest, SmallAmountsArePaidInCoinsOfOne) {
    struct Case {
        int gold;
        std::vector<BigInt> coins;
    };
    // Round brackets matter here: they give 15 elements of value 2, where braces would give the
    // two elements 15 and 2.
    const std::vector<BigInt> fifteenTwos(15, 2);
    std::vector<BigInt> fifteenOnesAndOne(16, 1);
    // 30 divides evenly into 15 coins of 2 and adds no remainder coin. 16 gives 15 coins of 1 plus
    // a remainder of 1. Below 15 the share would be zero, so 5 becomes five coins of 1.
    const Case cases[] = {{30, fifteenTwos}, {16, fifteenOnesAndOne}, {5, {1, 1, 1, 1, 1}}, {1, {1}}};
    BigInt credited = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gold);
        // Coins pile up across the cases, so the count before each popup marks where its own coins
        // begin. The credited gold grows the same way: 30, 46, 51, 52.
        const std::size_t before = goldManager().getCoins().size();
        ASSERT_NE(BackgroundGoldPopup::create(BigInt(c.gold)), nullptr);
        stepFrames(kRemovalFrame);
        std::vector<BigInt> prices = coinPrices();
        prices.erase(prices.begin(), prices.begin() + static_cast<std::ptrdiff_t>(before));
        EXPECT_EQ(prices, c.coins);
        credited += c.gold;
        EXPECT_EQ(goldManager().getTrueGold(), credited);
        EXPECT_FALSE(time()->isFullScreen());
        EXPECT_FALSE(pausedForTheGold());
    }
}

TEST_F(BackgroundGoldPopupTest, WithoutABattleLayerToShowItInNothingShowsPausesOrCounts) {
    // A world that shows no nodes, then no world at all.
    world->setNodeAddedListener({});
    // Creation must fail before it touches the pause or the full-screen state, because with no
    // popup there would be nothing to end them later.
    EXPECT_EQ(BackgroundGoldPopup::create(BigInt(1000)), nullptr);
    EXPECT_FALSE(pausedForTheGold());
    EXPECT_FALSE(time()->isFullScreen());
    // TearDown repeats these two calls, so both have to bear being run twice.
    world.reset();
    World::finalize();
    EXPECT_EQ(BackgroundGoldPopup::create(BigInt(1000)), nullptr);
    EXPECT_FALSE(pausedForTheGold());
    EXPECT_FALSE(time()->isFullScreen());
    EXPECT_EQ(layer->getChildrenCount(), 0u);
}

}  // namespace
