// The achievements screen over a real battle world and save store, with touches dispatched through
// the engine: the rows as the save data makes them, claiming levels for diamonds, the dimmed rows,
// a drag that never claims, the diamond header and the close.
#include "game/screens/AchievementLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/input/Input.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/events/AppEvents.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/TransitionPopup.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/NullPlatform.h"
#include "tests/support/SupplyTestSupport.h"
#include "tests/support/Wav.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;
using engine::AudioEngine;
using engine::Vec2;

// Kind 1: three levels (2.00k, 5.00k, 1.00M gold) paying 5, 10 and 15 diamonds; kind 5: two
// levels (100 and 1000 taps) paying 3 and 6.
const char* kAchievements =
    "id,achievements_id,level,name,name_en,name_tw,name_cn,description,description_en,description_tw,"
    "description_cn,quota,quota_exponential,reward\n"
    "1,1,1,富豪 I,Rich I,富 I,富 I,説明1,Hold 2.00k,說1,说1,2,3,5\n"
    "2,1,2,富豪 II,Rich II,富 II,富 II,説明2,Hold 5.00k,說2,说2,5,3,10\n"
    "3,1,3,富豪 III,Rich III,富 III,富 III,説明3,Hold 1.00M,說3,说3,1,6,15\n"
    "4,5,1,連打 I,Tapper I,點 I,点 I,説明4,Tap 100 times,說4,说4,100,0,3\n"
    "5,5,2,連打 II,Tapper II,點 II,点 II,説明5,Tap 1000 times,說5,说5,1,3,6\n";

// A battle world with its gold manager on the test scene's layer, over master data with the
// achievement rows (written before the world opens the master database), the screen's layouts and
// sounds, and the star frame.
class AchievementLayerTest : public battletest::CharacterTest {
protected:
    // Order matters here. The data, files and language go in before the world starts, while sound
    // recording and the event handlers come after it, so the counts in the tests leave out
    // whatever start-up plays or raises.
    void SetUp() override {
        CharacterTest::SetUp();
        writeMasterData(kvlma::test::MasterDataFixture()
                            .table("levels", supplytest::kLevels)
                            .table("worlds", supplytest::kWorlds)
                            .table("achievements", kAchievements));
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("screens").string() + "/");
        // Short generated tones stand in for the real effects. The search path added below lets
        // the screen find them under the same relative names that played() compares.
        for (const char* sound : {"se/get.wav", "se/disable.wav", "se/off.wav"})
            kvlma::test::writeFile(tempPath() / "assets" / sound, kvlma::test::pcmWav(0.2));
        engine::FileUtils::getInstance()->addSearchPath(tempDir() + "assets/");
        // The frame has no texture. The tests only count star sprites, so a name and a size are
        // enough.
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::create(nullptr, engine::Rect(0.0f, 0.0f, 24.0f, 24.0f)), "ui/star.png");
        save()->setLanguageType(0);  // English
        TimeManager::getInstance()->init();
        Util::updateNow();
        world = battletest::startWorldOn(layer);
        gold = world->getGoldManager();
        AudioEngine::setCallRecording(true);
        // setDiamonds writes straight to the save data and adds nothing to this list, which is why
        // the rows test can expect exactly one entry after opening the screen.
        EventManager::getInstance()->setEventHandler<DiamondUpdateEvent>([this](std::shared_ptr<EventBase> event) {
            diamondEvents.push_back(std::static_pointer_cast<DiamondUpdateEvent>(event)->diamond);
        });
        EventManager::getInstance()->setEventHandler<AchievementNoticeUpdateEvent>(
            [this](std::shared_ptr<EventBase>) { ++noticeEvents; });
    }
    void TearDown() override {
        AudioEngine::setCallRecording(false);
        // The fixture drops its own references before World::finalize, so they cannot keep the
        // world or its gold manager alive past it.
        gold.reset();
        world.reset();
        World::finalize();
        CharacterTest::TearDown();
    }

    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    static void tap(const Vec2& at) { engine::Input::tap(1, at); }
    static void frames(int count) { kvlma::test::stepFrames(count); }
    // Keeps the total equal to free plus purchased, with the whole amount free. A reward can then
    // be checked against the free count and the total alike, for example 100 + 5 = 105 in both.
    static void setDiamonds(int free) {
        save()->setDiamondCount(free);
        save()->setFreeDiamondCount(free);
        save()->setPurchasedDiamondCount(0);
        save()->confirmSQLite();
    }
    // Passes a null from create() on to the caller, so each test asserts on the result before
    // using it. A screen that was made is attached to the test layer, which lets touches and
    // frames reach it.
    AchievementLayer* open() {
        AchievementLayer* screen = AchievementLayer::create();
        if (screen != nullptr) layer->addChild(screen, Define::ZORDER_FULLSCREEN);
        return screen;
    }
    // The rows sit one level down, in the first child of the scroll view's inner container. The
    // vector is a copy, but it points at the live row nodes, so a row fetched once can be read
    // again after a claim changes it.
    static std::vector<engine::Node*> rows(AchievementLayer* screen) {
        engine::Node* container = screen->getList()->getInnerContainer()->getChildren().at(0);
        return container->getChildren();
    }
    static engine::ui::Button* button(engine::Node* row) {
        return dynamic_cast<engine::ui::Button*>(row->getChildByName("button"));
    }
    static std::string text(engine::Node* row, const std::string& name) {
        auto* label = dynamic_cast<engine::ui::Text*>(row->getChildByName(name));
        return label ? label->getString() : "<none>";
    }
    static std::string description(engine::Node* row) {
        auto* label =
            dynamic_cast<engine::Label*>(row->getChildByName("description_pos")->getChildByName("description_label"));
        return label ? label->getString() : "<none>";
    }
    static std::string steps(engine::Node* row) {
        return dynamic_cast<NumberingUI*>(row->getChildByName("step_num"))->getNumber();
    }
    static std::string price(engine::Node* row) {
        return dynamic_cast<NumberingUI*>(button(row)->getChildByName("price"))->getNumber();
    }
    // Counts sprites over the three star places, not the places that are filled. A star added
    // twice to one place therefore shows up as a number too high.
    static int stars(engine::Node* row) {
        int count = 0;
        for (int i = 0; i < 3; ++i)
            for (engine::Node* child : row->getChildByName("star_bg_" + std::to_string(i))->getChildren())
                if (dynamic_cast<engine::Sprite*>(child) != nullptr) ++count;
        return count;
    }
    // Starts from the node's own content size and converts to world space, so the result is the
    // visual middle whatever the anchor point or parent offset, in the coordinates that Input::tap
    // takes.
    static Vec2 centre(engine::Node* node) {
        return node->convertToWorldSpace(
            Vec2(node->getContentSize().width * 0.5f, node->getContentSize().height * 0.5f));
    }
    // The count runs on through a test until the recorded calls are cleared, so a second refused
    // tap is expected to give 2, not 1.
    static int played(const std::string& file) {
        int count = 0;
        for (const auto& call : AudioEngine::calls())
            if (call.kind == AudioEngine::CallKind::Play && call.file == file) ++count;
        return count;
    }

    // As a member, this exists before SetUp runs and outlives TearDown. It is declared above
    // activity because that reference binds to its field.
    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    std::shared_ptr<World> world;
    std::shared_ptr<GoldManager> gold;
    std::vector<BigInt> diamondEvents;
    int noticeEvents = 0;
};

TEST_F(AchievementLayerTest, RowsShowTheLevelInProgressWithItsQuotaRewardAndStars) {
    setDiamonds(1234567);
    // A quota is its number times ten to its exponent: 2 and 3 make 2000, so 1500 falls short of
    // level 1. For kind 5, 250 is past the claimed level's 100 and short of level 2's 1000.
    save()->setAchievementProgress(1, 1500);
    save()->setAchievementProgress(5, 250);
    save()->setAchievementAcquired(5, 1);
    AchievementLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(TimeManager::getInstance()->isFullScreen());
    EXPECT_EQ(world->uiActionQueue.size(), 1u) << "an interstitial is reserved";

    // The header: every digit, and the count told to the open menus.
    ASSERT_NE(screen->getDiamondLabel(), nullptr);
    EXPECT_EQ(screen->getDiamondLabel()->getNumber(), "1234567");
    EXPECT_EQ(screen->getDiamondLabel()->getNumberImg(), NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT);
    EXPECT_EQ(screen->getDiamondLabel()->getParent()->getName(), "diamond_base_position");
    EXPECT_EQ(diamondEvents, (std::vector<BigInt>{1234567}));

    const std::vector<engine::Node*> list = rows(screen);
    // The five master rows give two list rows, one for each kind, showing a single level at a
    // time.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_GT(list[0]->getPositionY(), list[1]->getPositionY()) << "kind 1 above kind 5";

    // Kind 1, nothing claimed: level 1, short of its quota, dimmed, no star.
    engine::Node* rich = list[0];
    EXPECT_EQ(text(rich, "label"), "Rich I");
    EXPECT_EQ(description(rich), "Hold 2.00k");
    EXPECT_EQ(steps(rich), "1.50k/2.00k");
    EXPECT_EQ(price(rich), "5");
    EXPECT_FALSE(button(rich)->isBright());
    EXPECT_EQ(stars(rich), 0);
    EXPECT_EQ(text(button(rich), "btn_txt"), "Reward");
    EXPECT_EQ(dynamic_cast<NumberingUI*>(button(rich)->getChildByName("price"))->getColor(),
              engine::Color3B(255, 165, 0));

    // Kind 5, level 1 claimed: level 2 in progress, one star.
    engine::Node* taps = list[1];
    EXPECT_EQ(text(taps, "label"), "Tapper II");
    // Numbers under 1000 are written out and larger ones are shortened, so one label can hold both
    // forms.
    EXPECT_EQ(steps(taps), "250/1.00k");
    EXPECT_EQ(price(taps), "6");
    EXPECT_EQ(stars(taps), 1);
}

TEST_F(AchievementLayerTest, ClaimsCreditTheRewardAndMoveTheRowOnUntilTheLastLevel) {
    setDiamonds(100);
    save()->setAchievementProgress(1, 5000);  // exactly level 2's quota: two claims in a row
    AchievementLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    engine::Node* rich = rows(screen)[0];
    EXPECT_TRUE(button(rich)->isBright()) << "progress past the quota";
    // Opening the screen reports the diamond count too. Clearing here leaves only what the claims
    // raise.
    diamondEvents.clear();
    noticeEvents = 0;

    tap(centre(button(rich)));
    EXPECT_EQ(save()->getAchievementAcquired(1), 1);
    // Read through a separate store object rather than the save singleton, so a reward held only
    // in memory would not pass.
    EXPECT_EQ(worldtest::FileStore().getDiamondCount(true), 105) << "credited and committed";
    EXPECT_EQ(worldtest::FileStore().getAchievementAcquired(1), 1);
    // The gold manager must agree with the store. Adding the reward in both places would give 110
    // here.
    EXPECT_EQ(gold->getFreeDiamonds(), 105) << "counted once";
    EXPECT_EQ(screen->getDiamondLabel()->getNumber(), "105");
    EXPECT_EQ(diamondEvents.back(), 105);
    EXPECT_GE(noticeEvents, 1);
    EXPECT_EQ(played("se/get.wav"), 1);
    EXPECT_EQ(text(rich, "label"), "Rich II");
    EXPECT_EQ(steps(rich), "5.00k/5.00k");
    EXPECT_EQ(price(rich), "10");
    EXPECT_TRUE(button(rich)->isBright()) << "equal to the quota counts as reached";
    EXPECT_EQ(stars(rich), 1);

    tap(centre(button(rich)));
    EXPECT_EQ(save()->getAchievementAcquired(1), 2);
    // Level 2 pays 10 on top of 105. The progress of 5000 is not used up by claiming, but it is
    // far below level 3's 1,000,000, so the row dims.
    EXPECT_EQ(screen->getDiamondLabel()->getNumber(), "115");
    EXPECT_EQ(text(rich, "label"), "Rich III");
    EXPECT_EQ(steps(rich), "5.00k/1.00M");
    EXPECT_FALSE(button(rich)->isBright());
    EXPECT_EQ(stars(rich), 2) << "one star per claimed level, none doubled";

    // Not reached: the effect only.
    tap(centre(button(rich)));
    EXPECT_EQ(played("se/disable.wav"), 1);
    EXPECT_EQ(save()->getAchievementAcquired(1), 2);
    EXPECT_EQ(worldtest::FileStore().getDiamondCount(true), 115);

    // Every level claimed: the last level again, dimmed, and it never pays twice.
    save()->setAchievementProgress(1, BigInt(2000000));
    save()->setAchievementAcquired(1, 3);
    // The save data was changed directly, without a claim, so the row has to be refreshed by hand.
    screen->updateAchievementGetButton(1, rich);
    EXPECT_EQ(text(rich, "label"), "Rich III");
    EXPECT_EQ(description(rich), "Hold 1.00M");
    EXPECT_EQ(steps(rich), "2.00M/1.00M");
    EXPECT_EQ(price(rich), "15");
    EXPECT_FALSE(button(rich)->isBright());
    EXPECT_EQ(stars(rich), 3);
    tap(centre(button(rich)));
    EXPECT_EQ(played("se/disable.wav"), 2);
    EXPECT_EQ(save()->getAchievementAcquired(1), 3);
    EXPECT_EQ(worldtest::FileStore().getDiamondCount(true), 115);
}

TEST_F(AchievementLayerTest, ADragFromAClaimButtonScrollsAndNeverClaims) {
    // Exactly level 1's quota of 100, so a plain tap would pay. Without that, the missing claim
    // below would prove nothing about the drag.
    save()->setAchievementProgress(5, 100);
    AchievementLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    engine::ui::Button* claim = button(rows(screen)[1]);
    ASSERT_TRUE(claim->isBright());
    const Vec2 start = centre(claim);
    engine::Input::touchBegan(1, start);
    EXPECT_TRUE(claim->isHighlighted());
    engine::Input::touchMoved(1, start + Vec2(0, 30));
    EXPECT_FALSE(claim->isHighlighted()) << "a drag leaves the button's pressed look";
    // The finger returns to where it began, so the release lands on the button with no net
    // movement. The earlier 30-unit move must still rule out the claim, and the refusal sound as
    // well.
    engine::Input::touchMoved(1, start);
    engine::Input::touchEnded(1, start);
    EXPECT_EQ(save()->getAchievementAcquired(5), 0);
    EXPECT_EQ(played("se/get.wav"), 0);
    EXPECT_EQ(played("se/disable.wav"), 0);
}

TEST_F(AchievementLayerTest, EitherCloseButtonFadesTheScreenAway) {
    for (const char* name : {"close_button", "footer_close_button"}) {
        SCOPED_TRACE(name);
        // Both passes share one recording, so it is emptied to let each expect a single closing
        // sound.
        AudioEngine::clearCalls();
        AchievementLayer* screen = open();
        ASSERT_NE(screen, nullptr);
        // Keeps the screen readable after it leaves its parent. This is the one reference expected
        // at the end, and the release below gives it up.
        screen->retain();
        engine::Node* root = screen->getList()->getParent();
        // Worked out once, before the first tap, so both taps land on the same point whatever the
        // closing does to the layout.
        const Vec2 at = centre(root->getChildByName(name));
        tap(at);
        tap(at);  // the cover swallows a second tap
        EXPECT_EQ(played("se/off.wav"), 1);
        EXPECT_EQ(screen->getParent(), layer) << "still there while the screen darkens";
        frames(6);  // 0.1 s fade-in and 0.05 s wait
        EXPECT_EQ(screen->getParent(), nullptr);
        // The cover outlasts the screen, so it needs these further frames. The next pass also
        // depends on them, since a cover still in place would swallow its taps.
        frames(6);
        EXPECT_FALSE(TimeManager::getInstance()->isFullScreen()) << "the screen and its cover are gone";
        EXPECT_EQ(screen->getReferenceCount(), 1u) << "the close holds no reference of its own";
        screen->release();
    }
}

TEST_F(AchievementLayerTest, WithoutItsWindowLayoutTheScreenIsNotMadeAndHoldsNothingBack) {
    // Removes only the layout folder that SetUp added and leaves the other search paths, so the
    // missing layout is the one thing that differs from the other tests.
    std::vector<std::string> paths = engine::FileUtils::getInstance()->getSearchPaths();
    std::erase_if(paths, [](const std::string& path) { return path.find("fixtures/screens") != std::string::npos; });
    engine::FileUtils::getInstance()->setSearchPaths(paths);
    EXPECT_EQ(AchievementLayer::create(), nullptr);
    // An open screen turns the full-screen state on, so a failed creation must not leave it set
    // with no screen there to clear it.
    EXPECT_FALSE(TimeManager::getInstance()->isFullScreen());
}

}  // namespace
