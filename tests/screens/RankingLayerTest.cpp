// The ranking screen over the loopback game server: what it shows of the kept ranking answer, the
// leading entries with the player's own rows, joining (once) and the rebuilt screen, the aggregating
// phase, renaming, the rules popup, and the screen that cannot open.
#include "game/screens/RankingLayer.h"

#include <algorithm>

#include "game/core/EventManager.h"
#include "game/core/events/AppEvents.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/screens/RankingDetailLayer.h"
#include "tests/screens/RankingTestSupport.h"

namespace {

using apitest::Endpoint;
using rankingtest::kStart;

// The tests share one path: set up the event and rivals on the server, poll() so that the client
// keeps the answer, then open() the screen, which reads only what was kept. Changes on the server
// after the poll do not show until the next answer.
class RankingLayerTest : public rankingtest::RankingTest {
protected:
    // The screen on the scene's layer, as the game scene adds it.
    RankingLayer* open() {
        // create() gives null when the kept answer has no usable event, and open() passes that on,
        // so callers assert on the result. The frame lets the scene take in the new screen before
        // anything is read or tapped.
        RankingLayer* screen = RankingLayer::create();
        if (screen != nullptr) layer->addChild(screen, Define::ZORDER_FULLSCREEN);
        frame();
        return screen;
    }
    // Finds whichever screen is attached now, which matters because a refresh replaces the object
    // that open() returned.
    static RankingLayer* shown(engine::Node* parent) { return scenetest::findNode<RankingLayer>(parent); }
};

TEST_F(RankingLayerTest, AnOpenEventShowsItsPeriodCounterStandingsAndTheJoinButton) {
    const std::int64_t eventId = rankingtest::RankingTest::addEvent(0);
    addRival(eventId, "alice", 90);
    addRival(eventId, "bob", 40);
    // Id 0 under this key is the player; other ids belong to heroes, as the renaming test shows
    // with 3.
    store()->setWithId("npc_name_", std::string("Zed"), 0);
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // An open screen counts as full screen, and closing it has to take that back, as the last line
    // of this test checks.
    EXPECT_TRUE(TimeManager::getInstance()->isFullScreen());

    EXPECT_EQ(textOf(screen, "title"), "Ranking Event");
    EXPECT_EQ(textOf(screen, "close_text"), "CLOSE");
    EXPECT_EQ(textOf(screen, "detail_text"), "Details");
    EXPECT_EQ(textOf(screen, "date"), "3/5 9:00 - 3/5 9:16");
    EXPECT_EQ(textOf(screen, "description"), "Taps Ranking");
    EXPECT_EQ(textOf(screen, "txt_value"), "Taps");
    EXPECT_EQ(textOf(screen, "txt_ranking"), "Ranking");
    EXPECT_EQ(textOf(screen, "name"), "Zed");
    auto* score = scenetest::findNode<NumberingUI>(find(screen, "value_base_position"));
    auto* rank = scenetest::findNode<NumberingUI>(find(screen, "ranking_base_position"));
    ASSERT_NE(score, nullptr);
    ASSERT_NE(rank, nullptr);
    EXPECT_EQ(score->getNumber(), "-") << "not joined: no standing";
    EXPECT_EQ(rank->getNumber(), "-");
    EXPECT_EQ(score->getNumberImg(), NUMBER_IMG_UI_LIST_TEXT);
    // Anchored at the right edge, the number grows to the left as it gets more digits.
    EXPECT_EQ(score->getAnchorPoint(), engine::Vec2(1, 0));

    engine::ui::Button* join = screen->getJoinButton();
    ASSERT_NE(join, nullptr);
    EXPECT_TRUE(join->isEnabled());
    EXPECT_EQ(textOf(join, "txt_join"), "Join");
    // The button carries several parts, and only the text may be visible among them.
    for (engine::Node* part : join->getChildren()) EXPECT_EQ(part->isVisible(), part->getName() == "txt_join");

    // The last value is the red channel of the row: 132 and 96 alternate for other players, while
    // 239 marks the player's own row.
    EXPECT_EQ(topRows(screen), (std::vector<TopRow>{{"1", "alice", "90", 132}, {"2", "bob", "40", 96}}));
    const auto texts = labels(listOf(screen));
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Ranking Top10"), texts.end());

    scenetest::tapOn(find(screen, "close_button"));
    frame();
    EXPECT_EQ(shown(layer), nullptr);
    EXPECT_FALSE(TimeManager::getInstance()->isFullScreen());
}

TEST_F(RankingLayerTest, JoiningSendsOneRequestAndRebuildsTheScreenAsJoined) {
    const std::int64_t eventId = rankingtest::RankingTest::addEvent(0);
    // This local progress is what the join has to remember: further down 77 comes back as the
    // initial score of the new entry, while the row in the ranking starts at 0.
    store()->setAchievementProgress(5, 77);
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    scenetest::tapOn(screen->getJoinButton());
    // The answer cannot have been handled yet, since settle() comes later, so this tap meets a
    // screen that is already joining.
    scenetest::tapOn(screen->getJoinButton());
    EXPECT_TRUE(screen->isJoining());
    settle();
    EXPECT_EQ(count(Endpoint::RankingJoin), 1u) << "a second tap before the answer sends nothing";
    EXPECT_EQ(only(Endpoint::RankingJoin).form, (apitest::Pairs{{"ranking_id", std::to_string(eventId)}}));
    // The answer only sets this flag. The old screen is still attached here, and the next frame
    // swaps it for a new one.
    EXPECT_TRUE(screen->getNeedsRefresh());

    frame();
    RankingLayer* fresh = shown(layer);
    ASSERT_NE(fresh, nullptr);
    // The old pointer is only compared, not followed, because the swap may have freed that screen.
    EXPECT_NE(fresh, screen);
    EXPECT_EQ(fresh->getLocalZOrder(), Define::ZORDER_FULLSCREEN);
    EXPECT_EQ(scenetest::countNodes<RankingLayer>(layer), 1);
    EXPECT_EQ(textOf(fresh->getJoinButton(), "txt_join"), "Joining");
    EXPECT_FALSE(fresh->getJoinButton()->isEnabled());
    // The server's own id for the entry is the reference: the client must keep the same one, and
    // it is also the key of the initial score.
    const auto entry = server->store().entryOf(eventId, user.id);
    ASSERT_TRUE(entry);
    EXPECT_EQ(KvlAPI::userRanking, *entry);
    EXPECT_EQ(store()->getRankingInitialScore(static_cast<int>(*entry)), 77);
    EXPECT_EQ(topRows(fresh), (std::vector<TopRow>{{"1", "player", "0", 239}})) << "the player's own row";
    // Two screens were opened, so a single full-screen count left behind by the first would still
    // show after the second is gone.
    fresh->removeFromParent();
    frame();
    EXPECT_FALSE(TimeManager::getInstance()->isFullScreen()) << "the replaced screen gave its count back";
}

TEST_F(RankingLayerTest, TiedRanksMarkEveryMatchingRowAsThePlayers) {
    const std::int64_t eventId = rankingtest::RankingTest::addEvent(1);
    addRival(eventId, "alice", 90);
    addRival(eventId, "bob", 50);
    // The player joins with bob's score of 50, which gives the ranks 1, 2, 2. Own rows are found
    // by rank, so bob's row is marked as well.
    server->store().setScore(server->store().join(eventId, user.id), 50);
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(textOf(screen, "description"), "Dismissed Ranking");
    EXPECT_EQ(scenetest::findNode<NumberingUI>(find(screen, "ranking_base_position"))->getNumber(), "2");
    EXPECT_EQ(scenetest::findNode<NumberingUI>(find(screen, "value_base_position"))->getNumber(), "50");
    const auto rows = topRows(screen);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].red, 132);
    EXPECT_EQ(rows[1].red, 239);
    EXPECT_EQ(rows[2].red, 239);
    EXPECT_EQ(textOf(screen->getJoinButton(), "txt_join"), "Joining");
}

TEST_F(RankingLayerTest, WhileAggregatingTheScreenTellsWhenResultsArePublished) {
    const std::int64_t eventId = rankingtest::RankingTest::addEvent(0);
    addRival(eventId, "alice", 90);
    server->store().join(eventId, user.id);
    // 1500 s after the start lies between the end at 1000 s and the publication at 2000 s. The
    // clock moves after the join, while the event is still open, and before the poll, because the
    // phase comes from the server time in the answer.
    server->setClock(kStart + 1500);
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(textOf(screen->getJoinButton(), "txt_join"), "-");
    EXPECT_FALSE(screen->getJoinButton()->isEnabled());
    const auto texts = labels(listOf(screen));
    // 2000 s after 9:00 is 33 minutes and 20 seconds, shown as 9:33. The notice takes the place of
    // the heading and the rows, although the player and a rival have both entered.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Scheduled to be released\non 3/5 9:33"), texts.end());
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Ranking Top10"), texts.end());
    EXPECT_TRUE(topRows(screen).empty());
}

TEST_F(RankingLayerTest, RenamingThePlayerUpdatesTheNameAndUploadsTheSettings) {
    rankingtest::RankingTest::addEvent(0);
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // A non-zero id means that the screen is listening for name changes; otherwise the events
    // below would pass unnoticed.
    ASSERT_NE(screen->getNameHandlerId(), 0u);
    EXPECT_EQ(textOf(screen, "name"), "Player");

    // The saved name changes first and the event follows, carrying only the id, so the screen has
    // to read the new name from the save.
    store()->setWithId("npc_name_", std::string("Hero"), 3);
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(3));
    settle();
    EXPECT_EQ(textOf(screen, "name"), "Player") << "a hero's name is not the player's";
    EXPECT_EQ(count(Endpoint::UserUpdate), 0u);

    store()->setWithId("npc_name_", std::string("Kai"), 0);
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(0));
    settle();
    EXPECT_EQ(textOf(screen, "name"), "Kai");
    EXPECT_EQ(server->store().user(user.id)->name, "Kai");

    // The event is sent once more after closing. The number of uploads stays at the one made for
    // "Kai", which shows that the handler went with the screen.
    screen->removeFromParent();
    frame();
    EventManager::getInstance()->sendEvent(std::make_shared<PlayerNameUpdateEvent>(0));
    settle();
    EXPECT_EQ(count(Endpoint::UserUpdate), 1u) << "the closed screen's handler is gone";
}

TEST_F(RankingLayerTest, TheEditButtonOpensTheRenameFormForThePlayerOverTheBattle) {
    rankingtest::RankingTest::addEvent(0);
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    scenetest::tapOn(find(screen, "edit_btn"));
    EXPECT_EQ(scenetest::findNode<PlayerNameLayer>(layer), nullptr) << "no battle: nothing opens";

    // The same screen stays open while the battle starts, so whether one is running is decided at
    // the tap and not when the screen is built.
    startWorld();
    scenetest::tapOn(find(screen, "edit_btn"));
    auto* form = scenetest::findNode<PlayerNameLayer>(layer);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->getParent(), layer) << "over the battle, not inside the screen";
    // The form is a sibling of the ranking screen on the layer, so its z-order is what places it
    // against that screen.
    EXPECT_EQ(form->getLocalZOrder(), Define::ZORDER_DIALOG);
}

TEST_F(RankingLayerTest, TheDetailsButtonOpensTheRulesPopupOverTheScreen) {
    rankingtest::RankingTest::addEvent(0, {{1, 1, 500}});
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    scenetest::tapOn(find(screen, "detail_btn"));
    // The search starts at the screen and not at the layer: the popup is its child and goes away
    // together with it.
    auto* popup = scenetest::findNode<RankingDetailLayer>(screen);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->getParent(), screen);
    EXPECT_EQ(popup->getLocalZOrder(), Define::ZORDER_FULLSCREEN);
}

TEST_F(RankingLayerTest, WithoutAnEventOrAReadableAnswerNothingOpens) {
    for (const std::string& kept :
         {std::string(), std::string("<html>"), std::string(R"({"status":"ok","data":{"ranking":null}})")}) {
        SCOPED_TRACE(kept);
        // The kept answer is written directly, without a poll, so that texts the test server would
        // not send can be tried as well.
        KvlAPI::rankingInfo = kept;
        EXPECT_EQ(RankingLayer::create(), nullptr);
        EXPECT_FALSE(TimeManager::getInstance()->isFullScreen()) << "a screen never shown must not count as open";
    }
}

TEST_F(RankingLayerTest, AJoinAnswerAfterTheScreenClosedOnlyChangesTheClientState) {
    const std::int64_t eventId = rankingtest::RankingTest::addEvent(0);
    poll();
    RankingLayer* screen = open();
    ASSERT_NE(screen, nullptr);
    // The delay holds the join answer back for 300 ms, long enough for the screen to be removed
    // first. It must be set before the tap that sends the request.
    gameserver::Fault slow;
    slow.delay = std::chrono::milliseconds(300);
    server->setFault(Endpoint::RankingJoin, slow);
    scenetest::tapOn(screen->getJoinButton());
    screen->removeFromParent();
    frame();
    // The answer arrives with its screen already removed. It may still store the entry id, but
    // must neither use the old screen nor build a new one; the frame after it would show a late
    // rebuild.
    settle();
    frame();
    EXPECT_EQ(shown(layer), nullptr) << "no screen comes back";
    EXPECT_EQ(KvlAPI::userRanking, *server->store().entryOf(eventId, user.id));
}

}  // namespace
