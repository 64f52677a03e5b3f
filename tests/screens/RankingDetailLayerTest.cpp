// The rules popup of a ranking event: the reward tiers in their two passes and languages, its
// texts, closing, and the answers it cannot be built from.
#include "game/screens/RankingDetailLayer.h"

#include "engine/input/EventListener.h"
#include "tests/screens/RankingTestSupport.h"

namespace {

using rankingtest::kStart;

// A ranking answer whose event runs from kStart for 1000 s, with the given "reward" array.
std::string answerWith(const std::string& rewards) {
    // The server time equals the start, so the event is open. The rewards text is pasted in raw
    // beside "ranking": it must start with a comma or be empty, and empty leaves the key out.
    return R"({"status":"ok","data":{"ranking":{"id":"3","type":"0","start_at_utc":)" + std::to_string(kStart) +
           R"(,"end_at_utc":)" + std::to_string(kStart + 1000) + R"(,"aggregate_at_utc":)" +
           std::to_string(kStart + 2000) + R"(,"at_utc":)" + std::to_string(kStart) + "}" + rewards + "}}";
}
// Rank 0 is the participation reward and -1 the one for every tenth rank. They are mixed in among
// the real ranks here, so the popup has to reorder 0, 1, -1, 2 into 1, 2, 0, -1.
const std::string kTiers =
    R"(,"reward":[{"rank":"0","reward_type":"1","reward":"100"},)"
    R"({"rank":"1","reward_type":"1","reward":"500"},{"rank":"-1","reward_type":"2","reward":"5"},)"
    R"({"rank":"2","reward_type":"1","reward":"300"}])";

class RankingDetailLayerTest : public rankingtest::RankingTest {
protected:
    // What one tier row shows, reduced to values that compare as a whole through the defaulted
    // equality. The grey is the red channel of the background colour.
    struct Row {
        std::vector<std::string> texts;
        float height = 0;
        int grey = 0;
        bool operator==(const Row&) const = default;
    };
    // The tier rows (those with a background) of the popup's list.
    static std::vector<Row> tierRows(RankingDetailLayer* popup) {
        // The overview row and the closing spacer have no "background" child and are skipped. The
        // opacity and z-order checks run for each tier row on the way; -1 keeps the background
        // behind the row's texts.
        std::vector<Row> rows;
        for (engine::Node* row : listOf(popup)->getChildren()) {
            engine::Node* background = row->getChildByName("background");
            if (background == nullptr) continue;
            EXPECT_EQ(background->getOpacity(), 127);
            EXPECT_EQ(background->getLocalZOrder(), -1);
            rows.push_back({labels(row), row->getContentSize().height, background->getColor().r});
        }
        return rows;
    }
};

TEST_F(RankingDetailLayerTest, RankTiersComeFirstThenTheParticipationAndEveryTenthRankRewards) {
    // The language is not set here, and the texts expected below are the English ones.
    RankingDetailLayer* popup = RankingDetailLayer::create(answerWith(kTiers));
    ASSERT_NE(popup, nullptr);
    layer->addChild(popup, Define::ZORDER_FULLSCREEN);
    EXPECT_EQ(textOf(popup, "title"), "Ranking Event");
    EXPECT_EQ(textOf(popup, "close_text"), "CLOSE");
    // The event lasts 1000 s, which is 16 minutes and 40 seconds; the seconds are dropped, so 9:00
    // becomes 9:16.
    EXPECT_EQ(textOf(popup, "date"), "3/5 9:00 - 3/5 9:16");
    EXPECT_EQ(textOf(popup, "description"), "Taps Ranking");
    // Neighbouring rows differ in grey, 132 and then 96. In English each tier has two labels, one
    // for the rank and one for the reward, in a row 64 high.
    EXPECT_EQ(tierRows(popup), (std::vector<Row>{
                                   {{"Rank 1:", "500 Diamonds"}, 64, 132},
                                   {{"Rank 2:", "300 Diamonds"}, 64, 96},
                                   {{"Participation reward:", "100 Diamonds"}, 64, 132},
                                   {{"Each next 10 ranks(20,30,etc):", "5 Fragments of Hope"}, 64, 96},
                               }));
    // The first child of the list is the overview, which tierRows() leaves out, so it is checked
    // on its own.
    const auto first = listOf(popup)->getChildren().front();
    EXPECT_EQ(labels(first), (std::vector<std::string>{"It is ranking within the holding period.", "Reward List"}));
    EXPECT_FLOAT_EQ(first->getContentSize().height, 85);

    ASSERT_NE(popup->getTouchListener(), nullptr);
    // The popup swallows touches, so a tap on it does not also reach the screen underneath.
    EXPECT_TRUE(popup->getTouchListener()->isSwallowTouches());
    scenetest::tapOn(find(popup, "close_button"));
    // The popup is searched for from the layer, because its pointer may no longer be valid once it
    // has closed.
    EXPECT_EQ(scenetest::findNode<RankingDetailLayer>(layer), nullptr);
}

TEST_F(RankingDetailLayerTest, InJapaneseEachTierIsOneLineOfThirtyTwo) {
    // The language has to be set before create(), which builds the texts. Rank and reward then
    // share one label, and the row is half as high, 32 instead of 64.
    store()->setLanguageType(9);
    RankingDetailLayer* popup = RankingDetailLayer::create(answerWith(kTiers));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(textOf(popup, "description"), "タップ数 ランキング");
    EXPECT_EQ(tierRows(popup), (std::vector<Row>{
                                   {{"1位：ダイヤ500個"}, 32, 132},
                                   {{"2位：ダイヤ300個"}, 32, 96},
                                   {{"参加賞：ダイヤ100個"}, 32, 132},
                                   {{"キリ番賞（下1桁が0）：希望の欠片5個"}, 32, 96},
                               }));
    // The text that rank -1 gets in the list also comes out for -5, so it is not tied to the
    // single value -1.
    EXPECT_EQ(RankingDetailLayer::getSpecialRankString(-5), "キリ番賞（下1桁が0）：");
}

TEST_F(RankingDetailLayerTest, NoTiersListOnlyTheOverviewAndUnknownKindsAreLeftOut) {
    // No reward key, an empty array, and one tier of the unknown kind 7. The last must not leave
    // an empty row behind, so all three end with the same two children.
    for (const std::string& rewards : {std::string(), std::string(R"(,"reward":[])"),
                                       std::string(R"(,"reward":[{"rank":"1","reward_type":"7","reward":"9"}])")}) {
        SCOPED_TRACE(rewards);
        RankingDetailLayer* popup = RankingDetailLayer::create(answerWith(rewards));
        ASSERT_NE(popup, nullptr);
        EXPECT_TRUE(tierRows(popup).empty());
        EXPECT_EQ(listOf(popup)->getChildren().size(), 2u) << "the overview and the closing spacer";
    }
}

TEST_F(RankingDetailLayerTest, AnAnswerThatDoesNotParseOrHasNoEventGivesNoPopup) {
    // Empty text, JSON cut off in the middle and a null event all make create() return null, so a
    // caller has to check before adding the popup.
    EXPECT_EQ(RankingDetailLayer::create(""), nullptr);
    EXPECT_EQ(RankingDetailLayer::create("{\"status\":\"ok\",\"data\":"), nullptr);
    EXPECT_EQ(RankingDetailLayer::create(R"({"status":"ok","data":{"ranking":null}})"), nullptr);
}

}  // namespace
