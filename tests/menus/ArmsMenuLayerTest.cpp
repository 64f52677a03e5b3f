// The artifact menu over a real battle world and master rows: the draw row and its price table, the
// rows of the owned artifacts, the relic discount, the random draw that only lands on unowned
// artifacts (with the seed bookkeeping), level purchases, the button looks following every relic
// update, the list rebuilt at its top after a draw and in place after a level purchase.
#include "game/menus/ArmsMenuLayer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/Define.h"
#include "game/core/models/ArtifactModel.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"
#include "tests/menus/ArmsShopTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using BigInt = MenuLayer::BigInt;
using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;

// The relic column of a row is the price of reaching that level: an artifact at level 1 shows the
// relic value of its level 2 row.
constexpr const char* kArtifactColumns = "id,artifact_id,level,name_en,description_en,relic,relic_exponential,effect\n";

// Artifact 3 has two levels, artifact 5 one, artifact 16 (the relic discount, half off) two.
const std::string kFewArtifacts = std::string(kArtifactColumns) +
                                  "1,3,1,Watch,Cooldown -30s,5,0,-30\n"
                                  "2,3,2,Watch,Cooldown -60s,10,0,-60\n"
                                  "3,5,1,Flag,Boss time +5s,6,0,5\n"
                                  "4,16,1,Coin,Relics -50%,4,0,-0.5\n"
                                  "5,16,2,Coin,Relics -50%,8,0,-0.5\n";

// Artifacts 1 to count with two levels each (relic 2 and 4) and no effect.
std::string manyArtifacts(int count) {
    // Row ids run on across artifacts. For a count of 2 the rows are 1,1,1 and 2,1,2 for artifact
    // 1, then 3,2,1 and 4,2,2 for artifact 2, counting id, artifact and level.
    std::string csv = kArtifactColumns;
    int row = 1;
    for (int id = 1; id <= count; ++id)
        for (int level = 1; level <= 2; ++level)
            csv += std::to_string(row++) + "," + std::to_string(id) + "," + std::to_string(level) + ",Art " +
                   std::to_string(id) + ",Does things," + std::to_string(2 * level) + ",0,0\n";
    return csv;
}

// Fixture for one menu at a time. A test calls build() first, because the menu needs the battle
// world, then sets up owned artifacts and relics, and only then calls openMenu(), so that the
// first display already reflects them.
class ArmsMenuLayerTest : public armsshoptest::ArmsShopTest {
protected:
    void build(const std::string& artifacts) {
        setUpWorld(MasterDataFixture()
                       .table("levels", "id,gold,gold_exponential\n1,5,0\n")
                       .table("worlds", "id,background,bgm\n1,bg_1,bgm_1\n")
                       .table("artifacts", artifacts));
    }
    // Replaces any menu opened before. When creation fails, menu is left null and nothing is added
    // to the layer, which is why callers assert on the result.
    ArmsMenuLayer* openMenu() {
        if (menu != nullptr) menu->removeFromParent();
        menu = ArmsMenuLayer::create(PlayerArtifact::getInstance());
        if (menu != nullptr) layer->addChild(menu, Define::ZORDER_MENU);
        return menu;
    }
    // Registers the artifact directly, without a purchase, so no relics are charged. The master
    // row is dereferenced, so the id and level must exist in the table given to build().
    static void own(int id, int level) {
        PlayerArtifact::getInstance()->registerArtifact(*ArtifactModel::getInstance()->get(id, level), false);
    }
    static int level(int id) { return save()->getWithId(SaveKeys::ARTIFACT_LEVEL_, 0, id); }

    // Reads the children afresh on each call. A purchase can rebuild the list, so tests fetch rows
    // again afterwards instead of keeping node pointers from before it.
    std::vector<engine::Node*> rows() const { return menu->getListContainer()->getChildren(); }
    engine::Node* row(std::size_t index) const { return rows().at(index); }
    static std::string price(engine::Node* row) {
        return dynamic_cast<NumberingUI*>(buttonOf(row)->getChildByName("price_label"))->getNumber();
    }
    static std::string levelText(engine::Node* row) {
        return dynamic_cast<NumberingUI*>(row->getChildByName("level"))->getNumber();
    }
    static std::string description(engine::Node* row) {
        return dynamic_cast<engine::Label*>(row->getChildByName("description_pos")->getChildByName("description_label"))
            ->getString();
    }
    static std::string rowTitle(engine::Node* row) { return textOf(buttonOf(row), "txt_get"); }
    std::string relicLabel() const {
        return dynamic_cast<NumberingUI*>(menu->getChildByName("relic_label"))->getNumber();
    }
    // The value grows as the list scrolls down. At the top it is the view height minus the list
    // height, so a list of 1000 in a view of 400 would start at -600.
    float scrollY() const { return menu->getScrollView()->getInnerContainerPosition().y; }

    ArmsMenuLayer* menu = nullptr;
};

// Seven relics pay for the draw exactly, so its button must look enabled at equality, but they
// fall short of the 10 for the Watch. The Flag has a single level and therefore shows no price.
TEST_F(ArmsMenuLayerTest, TheListShowsTheDrawRowThenTheOwnedArtifacts) {
    build(kFewArtifacts);
    own(3, 1);
    own(5, 1);
    save()->setRelicCount(7);
    ASSERT_NE(openMenu(), nullptr);

    EXPECT_EQ(relicLabel(), "7");
    ASSERT_EQ(rows().size(), 3u);
    engine::Node* draw = row(0);
    EXPECT_EQ(textOf(draw, "name"), "Get a new Hero's Portrait!");
    EXPECT_EQ(rowTitle(draw), "Acquire");
    EXPECT_FALSE(draw->getChildByName("level_frame")->isVisible());
    EXPECT_EQ(price(draw), "7") << "two owned: the third draw price";
    EXPECT_TRUE(looksEnabled(buttonOf(draw)));

    engine::Node* watch = row(1);
    EXPECT_EQ(textOf(watch, "name"), "Watch");
    EXPECT_EQ(description(watch), "Cooldown -30s");
    EXPECT_EQ(levelText(watch), "1");
    EXPECT_EQ(rowTitle(watch), "LV UP");
    EXPECT_EQ(price(watch), "10") << "the next level's price";
    EXPECT_FALSE(looksEnabled(buttonOf(watch)));

    engine::Node* flag = row(2);
    EXPECT_EQ(rowTitle(flag), "LV MAX");
    EXPECT_EQ(price(flag), "");
    EXPECT_FALSE(looksEnabled(buttonOf(flag)));

    // Relics counted elsewhere (a collected relic) reach the label and every button.
    save()->setRelicCount(10);
    // Needed after the count is stored: this call is what carries the new value to the open menu.
    MenuLayer::updateRelic();
    EXPECT_EQ(relicLabel(), "10");
    EXPECT_TRUE(looksEnabled(buttonOf(watch)));
    EXPECT_TRUE(looksEnabled(buttonOf(draw)));
    EXPECT_FALSE(looksEnabled(buttonOf(flag))) << "nothing to buy at the last level";

    // Called for its side effect of emptying the recorded sounds, so the comparison below sees
    // only those of the tap.
    sounds();
    // The Flag is the last row and has to be in view for the tap to land on it.
    menu->getScrollView()->jumpToBottom();
    tapOn(buttonOf(flag));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    EXPECT_EQ(save()->getRelicCount(), 10);
}

TEST_F(ArmsMenuLayerTest, TheDrawPriceFollowsTheNumberOwnedUntilAllAreOwned) {
    build(manyArtifacts(25));
    // More than the dearest draw price, so the number owned is the only thing that varies between
    // the cases.
    save()->setRelicCount(100000);
    struct Case {
        int owned;
        std::string price;
    };
    // Carries over between cases: going from 1 to 13 owned registers only artifacts 2 to 13. The
    // menu is reopened each time because own() bypasses it.
    int owned = 0;
    for (const Case& c : std::vector<Case>{{0, "1"}, {1, "3"}, {13, "934"}, {24, "45310"}}) {
        SCOPED_TRACE(c.owned);
        while (owned < c.owned) own(++owned, 1);
        ASSERT_NE(openMenu(), nullptr);
        EXPECT_EQ(price(row(0)), c.price);
        EXPECT_EQ(description(row(0)), Define::ARTIFACT_GETTER_DESCIRPTION[1]);
        EXPECT_EQ(rows().size(), static_cast<std::size_t>(c.owned) + 1);
    }

    own(25, 1);
    ASSERT_NE(openMenu(), nullptr);
    engine::Node* draw = row(0);
    EXPECT_EQ(description(draw), "C O M P L E T E !");
    EXPECT_EQ(price(draw), "");
    EXPECT_FALSE(looksEnabled(buttonOf(draw)));
    sounds();
    tapOn(buttonOf(draw));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    EXPECT_EQ(save()->getRelicCount(), 100000);
}

TEST_F(ArmsMenuLayerTest, ADrawBuysAnUnownedArtifactAndKeepsTheSeedInStep) {
    build(manyArtifacts(25));
    // The first, a middle and the last id, so a pick that is off by one at either end of the range
    // would show.
    for (const int unowned : {1, 13, 25}) {
        SCOPED_TRACE(unowned);
        for (int id = 1; id <= 25; ++id)
            if (id != unowned && level(id) == 0) own(id, 1);
        // In the first pass nothing has been drawn yet and this is skipped. Later passes start
        // with all 25 owned after the previous draw, so the chosen one is given back, both from
        // the registered artifacts and from the saved level.
        if (level(unowned) != 0) {
            PlayerArtifact::getInstance()->unregisterArtifact(*ArtifactModel::getInstance()->get(unowned, 1));
            save()->setWithId(SaveKeys::ARTIFACT_LEVEL_, 0, unowned);
        }
        // Exactly the draw price with 24 owned, which is why the count must end at 0.
        save()->setRelicCount(45310);
        ASSERT_NE(openMenu(), nullptr);
        const std::size_t popupsBefore = popups().size();
        sounds();
        tapOn(buttonOf(row(0)));

        EXPECT_EQ(level(unowned), 1) << "the only unowned artifact is drawn";
        EXPECT_EQ(save()->getRelicCount(), 0);
        EXPECT_EQ(PlayerArtifact::getInstance()->getArtifactEntities().size(), 25u);
        EXPECT_EQ(sounds(), (std::vector<std::string>{"se/up.wav", "se/artifact.wav"}));
        EXPECT_EQ(popups().size(), popupsBefore + 1) << "the reveal animation";
        EXPECT_EQ(description(row(0)), "C O M P L E T E !") << "the list was rebuilt";

        // The stored seed is the drawn seed plus the rejected picks: replaying it lands on the same.
        const unsigned int stored = save()->get(SaveKeys::ARTIFACT_SEED, 0);
        bool replayed = false;
        // The number of rejected picks is not stored, so each candidate is tried. If seed 100
        // rejected three picks, 103 is stored; candidate 3 goes back to seed 100, counts three
        // rejections and matches. A pick hits with a chance of about 1 in 25, so 2000 candidates
        // leave ample room.
        for (unsigned int rejections = 0; rejections < 2000 && !replayed; ++rejections) {
            // The output of mt19937 for a given seed is fixed by the C++ standard, so the replay
            // is the same on every platform. The unsigned subtraction wraps if the candidate
            // exceeds the stored value.
            std::mt19937 generator(stored - rejections);
            unsigned int rejected = 0;
            while (static_cast<int>(generator() % 25) + 1 != unowned) ++rejected;
            replayed = rejected == rejections;
        }
        EXPECT_TRUE(replayed);
        frames(100);  // the animation ends and removes itself
    }
}

TEST_F(ArmsMenuLayerTest, TooFewRelicsOrAScrollingTouchBuyNothing) {
    build(kFewArtifacts);
    own(3, 1);
    // Between the two prices: enough for the draw at 3 with one artifact owned, too little for the
    // Watch at 10.
    save()->setRelicCount(5);
    ASSERT_NE(openMenu(), nullptr);

    sounds();
    LogCapture log;
    tapOn(buttonOf(row(1)));  // the next level costs 10
    EXPECT_TRUE(log.contains("だがレリックが足りない"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"se/disable.wav"});
    EXPECT_EQ(level(3), 1);
    EXPECT_EQ(save()->getRelicCount(), 5);

    // The draw (3 relics) is affordable, but a touch that scrolls the list is no tap.
    buttonOf(row(0))->setHighlighted(true);
    dragOn(buttonOf(row(0)), 30);
    EXPECT_EQ(save()->getRelicCount(), 5);
    EXPECT_EQ(PlayerArtifact::getInstance()->getArtifactEntities().size(), 1u);
    EXPECT_EQ(buttonOf(row(0))->getBrightStyle(), engine::ui::Widget::BrightStyle::NORMAL);
}

TEST_F(ArmsMenuLayerTest, TheRelicDiscountLowersEveryShownAndChargedPrice) {
    build(kFewArtifacts);
    own(16, 1);
    own(3, 1);
    // Enough for the discounted draw, one short of the discounted Watch.
    save()->setRelicCount(4);
    ASSERT_NE(openMenu(), nullptr);
    engine::Node* draw = row(0);
    engine::Node* watch = row(1);  // rows follow the master order, not the order of purchase
    EXPECT_EQ(textOf(watch, "name"), "Watch");
    // It is the reduction that is truncated: half of 7 is -3.5, which becomes -3, and 7 - 3 leaves
    // 4. Truncating the halved price itself would give 3.
    EXPECT_EQ(price(draw), "4") << "7 at half price, truncated toward zero";
    EXPECT_EQ(price(watch), "5");
    EXPECT_TRUE(looksEnabled(buttonOf(draw)));
    EXPECT_FALSE(looksEnabled(buttonOf(watch))) << "the discounted price is what must be held";

    save()->setRelicCount(5);
    MenuLayer::updateRelic();
    EXPECT_TRUE(looksEnabled(buttonOf(watch)));
    tapOn(buttonOf(watch));
    EXPECT_EQ(level(3), 2);
    EXPECT_EQ(save()->getRelicCount(), 0) << "charged 5, not 10";
    EXPECT_EQ(rowTitle(row(1)), "LV MAX");
    EXPECT_EQ(relicLabel(), "0");
}

TEST_F(ArmsMenuLayerTest, ALevelPurchaseKeepsTheListInPlaceWhileADrawStartsAtTheTop) {
    build(manyArtifacts(25));
    for (int id = 1; id <= 10; ++id) own(id, 1);
    // Ample for both purchases, so only the scroll position is in question. The artifacts here
    // have no effect, so prices are charged in full.
    save()->setRelicCount(100000);
    ASSERT_NE(openMenu(), nullptr);
    ASSERT_EQ(rows().size(), 11u);
    MyScrollView* view = menu->getScrollView();
    view->jumpToTop();
    const float top = scrollY();
    view->jumpToBottom();
    const float bottom = scrollY();
    ASSERT_GT(bottom, top);

    // The last row is artifact 10, which still has its second level to buy for 4 relics.
    tapOn(buttonOf(rows().back()));
    EXPECT_EQ(level(10), 2);
    EXPECT_EQ(save()->getRelicCount(), 100000 - 4);
    EXPECT_FLOAT_EQ(scrollY(), bottom);
    EXPECT_EQ(rowTitle(rows().back()), "LV MAX");

    // Moved off the exact top on purpose: starting at the top, the check below could not tell a
    // jump to the top from a list that stayed where it was.
    view->setInnerContainerPosition(engine::Vec2(0, top + 40));  // the draw button still in view
    tapOn(buttonOf(row(0)));
    EXPECT_EQ(PlayerArtifact::getInstance()->getArtifactEntities().size(), 11u);
    // Computed anew because the draw adds a row and makes the list taller, so the earlier top
    // value no longer applies.
    EXPECT_FLOAT_EQ(scrollY(),
                    menu->getScrollView()->getContentSize().height - menu->getListContainer()->getContentSize().height);
    frames(100);
}

TEST_F(ArmsMenuLayerTest, ANewMenuReplacesTheHandlersOfTheOldOne) {
    build(kFewArtifacts);
    own(3, 1);
    ASSERT_NE(openMenu(), nullptr);
    // The handler slots are static and outlive any menu. Their ids are noted here to show that the
    // second menu registers new handlers instead of leaving those of the first.
    std::array<std::uint64_t, ArmsMenuLayer::UPDATE_EVENT_SLOTS> firstIds{};
    for (std::size_t i = 0; i < firstIds.size(); ++i) firstIds[i] = ArmsMenuLayer::updateEventId[i].id();
    ASSERT_NE(openMenu(), nullptr);  // the first menu is removed and freed
    frames(1);
    for (std::size_t i : {0u, 1u, 4u}) EXPECT_NE(ArmsMenuLayer::updateEventId[i].id(), firstIds[i]) << i;
    save()->setRelicCount(10);
    MenuLayer::updateRelic();  // reaches only the live menu's nodes
    EXPECT_EQ(relicLabel(), "10");
    EXPECT_TRUE(looksEnabled(buttonOf(row(1))));

    menu->removeFromParent();
    // The menu is gone once removed, so the pointer is cleared to keep openMenu() and the helpers
    // from using it.
    menu = nullptr;
    frames(1);
    for (const EventSlot& slot : ArmsMenuLayer::updateEventId)
        EXPECT_EQ(slot.id(), 0u) << "the menu took its handlers along";
    // Runs with no menu open: a handler left behind would be called here for nodes that no longer
    // exist.
    MenuLayer::updateRelic();
}

TEST_F(ArmsMenuLayerTest, NoMenuWithoutABattleWorld) {
    // The master rows are loaded first, so the world taken down below is the one thing lacking
    // when create() is called.
    build(kFewArtifacts);
    world.reset();
    gold.reset();
    World::finalize();
    EXPECT_EQ(ArmsMenuLayer::create(PlayerArtifact::getInstance()), nullptr);
}

}  // namespace
