// The ranking result over the loopback game server and a battle world: the loading view, the
// final standings of the smallest pending event, the claim with its credited diamonds and relics
// and the dialog, and the paths that claim nothing.
#include "game/screens/RankingResultLayer.h"

#include <algorithm>

#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/battle/GoldManager.h"
#include "game/core/EventManager.h"
#include "game/core/events/AppEvents.h"
#include "game/screens/RankingDetailLayer.h"
#include "game/widgets/CommonDialog.h"
#include "tests/screens/RankingTestSupport.h"

namespace {

using apitest::Endpoint;
using rankingtest::kStart;
using BigInt = boost::multiprecision::cpp_int;

// Checks the result screen from its loading view to the claimed reward, with requests to the
// loopback server. Each test opens the screen with open(), and those that need standings first
// call finishedEvents(), which puts two finished events on the server and polls them into the
// static pending list of KvlAPI. The screen picks its event from that list, asks for the standings
// and, on the tap, sends the claim. The credited amounts then show in the store, as coins in the
// battle world started by SetUp(), and in a dialog.
class RankingResultLayerTest : public rankingtest::RankingTest {
protected:
    void SetUp() override {
        RankingTest::SetUp();
        // Frames without a texture are enough here: they let a lookup in the cache by these two
        // names succeed with no image loaded.
        for (const char* name : {"diamond_1_icon.png", "diamond_0_icon.png"})
            engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                engine::SpriteFrame::create(nullptr, engine::Rect(0.0f, 0.0f, 40.0f, 40.0f)),
                std::string("parts/") + name);
        // Comes after the base SetUp(), because the world puts its nodes into the layer made
        // there.
        startWorld();
    }

    // Events 4 and 9, both joined and finished, the player second behind alice in event 4.
    void finishedEvents() {
        // The claim test below credits the player, who ends second, with 300 and 5, the two tiers
        // that begin with 2. The 50 of the tier that begins with 0 is not added.
        addEvent(0, {{0, 1, 50}, {2, 1, 300}, {2, 2, 5}}, 4);
        addEvent(1, {{0, 2, 1}}, 9);
        addRival(4, "alice", 90);
        server->store().setScore(server->store().join(4, user.id), 30);
        server->store().join(9, user.id);
        // Both events end at kStart + 1000 and publish at kStart + 2000, so at kStart + 3000 their
        // results are out and the rewards can be claimed.
        server->setClock(kStart + 3000);
        KvlAPI::getRankingIdsForReward({});
        settle();
        ASSERT_EQ(KvlAPI::rankingIdsForReward, (std::vector<int>{4, 9}));
    }
    // A null from create() is passed on, so callers can assert it. One frame is stepped, which
    // leaves a delayed answer still outstanding and the loading view in place.
    RankingResultLayer* open() {
        RankingResultLayer* screen = RankingResultLayer::create();
        if (screen != nullptr) layer->addChild(screen, Define::ZORDER_FULLSCREEN);
        frame();
        return screen;
    }
    static RankingResultLayer* shown(engine::Node* parent) { return scenetest::findNode<RankingResultLayer>(parent); }
    CommonDialog* dialog() const { return scenetest::findNode<CommonDialog>(layer); }
    // Coins stay with the gold manager between claims, so the rewards of several claims add up in
    // this list.
    std::vector<std::pair<int, BigInt>> items() const {
        std::vector<std::pair<int, BigInt>> found;
        for (const auto& coin : world->getGoldManager()->getCoins())
            found.emplace_back(coin->getExtension(), coin->getPrice());
        return found;
    }
};

TEST_F(RankingResultLayerTest, TheResultOfTheFirstPendingEventIsShownAndItsRewardClaimed) {
    finishedEvents();
    // The name label reads this stored name, while the standings row further down shows "player",
    // the name the server knows.
    store()->setWithId("npc_name_", std::string("Zed"), 0);
    const BigInt freeBefore = store()->getFreeDiamondCount();
    const BigInt relicsBefore = store()->getRelicCount();
    // The 200 ms delay keeps the standings unanswered while the loading view is checked.
    server->setFault(Endpoint::RankingLog, [] {
        gameserver::Fault slow;
        slow.delay = std::chrono::milliseconds(200);
        return slow;
    }());
    RankingResultLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // The loading view.
    EXPECT_FALSE(screen->isResultShown());
    EXPECT_EQ(textOf(screen, "description"), "-");
    EXPECT_EQ(textOf(screen, "name"), "Zed");
    const auto loading = labels(listOf(screen));
    EXPECT_NE(std::find(loading.begin(), loading.end(), "Now Loading....."), loading.end());
    auto* button = find<engine::ui::Button>(screen, "button");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    for (engine::Node* part : button->getChildren()) EXPECT_FALSE(part->isVisible());
    scenetest::tapOn(find(screen, "detail_btn"));
    EXPECT_EQ(scenetest::findNode<RankingDetailLayer>(screen), nullptr) << "nothing to explain before the result";

    ASSERT_TRUE(frameUntil([&] { return screen->isResultShown(); }));
    EXPECT_EQ(server->lastRequest(Endpoint::RankingLog)->query,
              (apitest::Pairs{{"ranking_id", "4"}, {"token", user.token}}));
    EXPECT_EQ(screen->getChildByTag(RankingResultLayer::contentTag), nullptr) << "the loading view is gone";
    EXPECT_EQ(textOf(screen, "description"), "Taps Ranking");
    // kStart is 9:00 UTC and the end 1000 s later is 9:16:40; the text drops the seconds.
    EXPECT_EQ(textOf(screen, "date"), "3/5 9:00 - 3/5 9:16");
    EXPECT_EQ(textOf(screen, "txt_value"), "Taps：");
    EXPECT_EQ(textOf(screen, "txt_ranking"), "Ranking：");
    EXPECT_EQ(textOf(screen, "name"), "Zed");
    EXPECT_EQ(scenetest::findNode<NumberingUI>(find(screen, "value_base_position"))->getNumber(), "30");
    EXPECT_EQ(scenetest::findNode<NumberingUI>(find(screen, "ranking_base_position"))->getNumber(), "2");
    EXPECT_EQ(topRows(screen), (std::vector<TopRow>{{"1", "alice", "90", 132}, {"2", "player", "30", 239}}));
    engine::ui::Button* reward = screen->getRewardButton();
    ASSERT_NE(reward, nullptr);
    EXPECT_TRUE(reward->isEnabled());
    EXPECT_EQ(textOf(reward, "txt_join"), "Reward");
    EXPECT_TRUE(find(reward, "txt_join")->isVisible());

    scenetest::tapOn(find(screen, "detail_btn"));
    auto* rules = scenetest::findNode<RankingDetailLayer>(screen);
    ASSERT_NE(rules, nullptr) << "the rules of the finished event";
    scenetest::tapOn(reward);
    settle();
    EXPECT_EQ(count(Endpoint::RankingReward), 0u) << "the open popup takes every touch";
    scenetest::tapOn(find(rules, "close_button"));

    // The screen removes itself once the claim succeeds. The extra reference keeps the pointer
    // valid for the getParent() check, and the release() below gives it back.
    screen->retain();
    scenetest::tapOn(reward);
    ASSERT_TRUE(frameUntil([&] { return screen->getParent() == nullptr; }));
    EXPECT_EQ(only(Endpoint::RankingReward).form, (apitest::Pairs{{"ranking_id", "4"}}));
    EXPECT_EQ(store()->getFreeDiamondCount(), freeBefore + 300);
    EXPECT_EQ(store()->getRelicCount(), relicsBefore + 5);
    EXPECT_EQ(items(), (std::vector<std::pair<int, BigInt>>{{Gold::DIAMOND, 300}, {Gold::RELIC, 5}}));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->getDescription()->getString(), "300 Diamonds\n5 Fragments of Hope\n");
    EXPECT_EQ(dialog()->getTitle()->getString(), "Reward");
    // The claim leaves the static list as it was: event 4 is still in it, although the server has
    // paid it out.
    EXPECT_EQ(KvlAPI::rankingIdsForReward, (std::vector<int>{4, 9})) << "event 9 waits for the next poll";
    screen->release();
    frame();
    EXPECT_FALSE(TimeManager::getInstance()->isFullScreen());
}

// A poll that changes the pending list while the screen is open does not change which reward the
// tap claims: the one of the event on screen.
TEST_F(RankingResultLayerTest, TheClaimIsForTheEventOnScreenWhateverThePendingListHoldsAtTheTap) {
    finishedEvents();
    RankingResultLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(frameUntil([&] { return screen->isResultShown(); }));
    KvlAPI::rankingIdsForReward = {9};  // a later poll: event 4 claimed on another device
    scenetest::tapOn(screen->getRewardButton());
    settle();
    ASSERT_EQ(count(Endpoint::RankingReward), 1u);
    // 4 is no longer in the list, so the id must come from the screen's own state.
    EXPECT_EQ(only(Endpoint::RankingReward).form, (apitest::Pairs{{"ranking_id", "4"}}));
}

// supplyReward() is fed directly with answers here, so neither a pending event nor a claim request
// is needed.
TEST_F(RankingResultLayerTest, OnlyDiamondsAndRelicsAreCreditedAndTheDialogShowsWhatWas) {
    struct Case {
        const char* data;
        int diamonds;
        int relics;
        const char* message;
    };
    // Entries of one kind are summed, 100 + 200 to 300 in the first case. In the last one the kind
    // 3 credits nothing, yet the dialog still opens, with an empty text.
    const Case cases[] = {
        {R"([{"reward_type":"1","reward":"100"},{"reward_type":"1","reward":"200"},{"reward_type":"2","reward":"5"}])",
         300, 5, "300 Diamonds\n5 Fragments of Hope\n"},
        {R"([{"reward_type":"2","reward":"7"}])", 0, 7, "7 Fragments of Hope\n"},
        {R"([{"reward_type":"3","reward":"9"}])", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        // Read anew in each round, because the store keeps what the earlier cases credited.
        const BigInt free = store()->getFreeDiamondCount();
        const BigInt relics = store()->getRelicCount();
        RankingResultLayer* screen = open();
        ASSERT_NE(screen, nullptr);
        screen->supplyReward(std::string(R"({"status":"ok","data":)") + c.data + "}");
        EXPECT_EQ(store()->getFreeDiamondCount(), free + c.diamonds);
        EXPECT_EQ(store()->getRelicCount(), relics + c.relics);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(dialog()->getDescription()->getString(), c.message);
        // Both must go before the next round, or dialog() could find the old dialog instead of the
        // new one.
        dialog()->removeFromParent();
        screen->removeFromParent();
        frame();
    }
    // One coin per kind and claim: the first case drops a single 300, not 100 and 200.
    EXPECT_EQ(items(), (std::vector<std::pair<int, BigInt>>{{Gold::DIAMOND, 300}, {Gold::RELIC, 5}, {Gold::RELIC, 7}}))
        << "no diamond item for a relic-only reward";

    store()->setLanguageType(9);
    RankingResultLayer* screen = open();
    screen->supplyReward(
        R"({"status":"ok","data":[{"reward_type":"1","reward":"10"},{"reward_type":"2","reward":"2"}]})");
    EXPECT_EQ(dialog()->getDescription()->getString(), "ダイヤ10個\n希望の欠片2個\n");
    dialog()->removeFromParent();
    screen->supplyReward("<html>");
    EXPECT_EQ(dialog(), nullptr) << "an answer that does not parse grants nothing and shows nothing";
}

TEST_F(RankingResultLayerTest, WithoutAResultTheScreenStaysLoadingAndClosingClaimsNothing) {
    finishedEvents();
    server->setFault(Endpoint::RankingLog, apitest::statusFault(500));
    RankingResultLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    settle();
    // The extra frames give the screen time to change its view by mistake; it has to stay on the
    // loading content.
    for (int i = 0; i < 5; ++i) frame();
    EXPECT_FALSE(screen->isResultShown());
    EXPECT_NE(screen->getChildByTag(RankingResultLayer::contentTag), nullptr);
    scenetest::tapOn(find(screen, "detail_btn"));
    EXPECT_EQ(scenetest::findNode<RankingDetailLayer>(screen), nullptr) << "nothing to explain yet";
    scenetest::tapOn(find(screen, "close_button"));
    frame();
    EXPECT_EQ(shown(layer), nullptr);
    // A claim sent while closing would arrive here, before the count below.
    settle();
    EXPECT_EQ(count(Endpoint::RankingReward), 0u);
    EXPECT_EQ(server->store().unclaimedRewards(user.id), (std::vector<std::int64_t>{4, 9}));
}

TEST_F(RankingResultLayerTest, ARefusedClaimKeepsTheButtonAndALateAnswerFindsTheScreenGone) {
    finishedEvents();
    ASSERT_TRUE(server->store().claim(4, user.id));  // claimed elsewhere: the server refuses
    RankingResultLayer* screen = open();
    ASSERT_TRUE(frameUntil([&] { return screen->isResultShown(); }));
    scenetest::tapOn(screen->getRewardButton());
    settle();
    frame();
    // A refusal leaves the screen open with an enabled button, so the player can try again, as the
    // second part of this test does.
    EXPECT_EQ(shown(layer), screen);
    EXPECT_TRUE(screen->getRewardButton()->isEnabled());
    EXPECT_EQ(dialog(), nullptr);

    // A claim answered after the player closed the screen.
    const std::int64_t other = addEvent(0, {{0, 1, 40}}, 11);
    server->store().join(other, user.id);
    KvlAPI::rankingIdsForReward = {11};
    gameserver::Fault slow;
    // 300 ms keeps the claim unanswered until the close button has been tapped.
    slow.delay = std::chrono::milliseconds(300);
    server->setFault(Endpoint::RankingReward, slow);
    const BigInt free = store()->getFreeDiamondCount();
    scenetest::tapOn(screen->getRewardButton());
    scenetest::tapOn(find(screen, "close_button"));
    frame();
    settle();
    frame();
    EXPECT_EQ(count(Endpoint::RankingReward), 2u);
    EXPECT_EQ(store()->getFreeDiamondCount(), free) << "the closed screen credits nothing";
    EXPECT_EQ(dialog(), nullptr);
}

TEST_F(RankingResultLayerTest, ANullStandingShowsDashesAndTheNameHandlerLivesWithTheResultView) {
    finishedEvents();
    // The server's own event 4 has type 0, but this answer says type 1 with a null standing. The
    // texts checked below follow the answer.
    server->setFault(Endpoint::RankingLog,
                     apitest::customFault(R"({"status":"ok","data":{"ranking":{"id":"4","type":"1","start_at_utc":)" +
                                          std::to_string(kStart) + R"(,"end_at_utc":)" + std::to_string(kStart + 60) +
                                          R"(,"aggregate_at_utc":1,"at_utc":2},"myrank":null,)"
                                          R"("toprank":[{"rank":"1","name":"a","score":"5"}],"reward":[]}})"));
    RankingResultLayer* screen = open();
    ASSERT_TRUE(frameUntil([&] { return screen->isResultShown(); }));
    EXPECT_EQ(textOf(screen, "description"), "Dismissed Ranking");
    EXPECT_EQ(scenetest::findNode<NumberingUI>(find(screen, "value_base_position"))->getNumber(), "-");
    EXPECT_EQ(scenetest::findNode<NumberingUI>(find(screen, "ranking_base_position"))->getNumber(), "-");
    EXPECT_EQ(topRows(screen), (std::vector<TopRow>{{"1", "a", "5", 132}}));

    ASSERT_NE(screen->getNameHandlerId(), 0u);
    store()->setWithId("npc_name_", std::string("Kai"), 0);
    // The screen reads the stored name again and also passes the change on to the server, which is
    // the one UserUpdate request counted below.
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(0));
    EXPECT_EQ(textOf(screen, "name"), "Kai");
    settle();
    EXPECT_EQ(count(Endpoint::UserUpdate), 1u);
    screen->removeFromParent();
    frame();
    // The same event as before, now with the screen gone. A handler left behind would send a
    // second UserUpdate and raise the count to 2.
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(0));
    settle();
    EXPECT_EQ(count(Endpoint::UserUpdate), 1u);
}

}  // namespace
