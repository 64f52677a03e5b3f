// The battle screen's side of the ranking events against the loopback game server: the ranking
// button and its badge over the server's phases and over answers the server would not give, the
// score sent on a move to the background and every 60 s, the screens the button opens, polls whose
// answers come after the scene is gone, and the score held within 32 bits.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <string>

#include "game/battle/PlayerAchievement.h"
#include "game/core/events/AppEvents.h"
#include "game/screens/RankingLayer.h"
#include "game/screens/RankingResultLayer.h"
#include "tests/scenes/GameSceneTestSupport.h"
#include "tests/support/GameProcessState.h"

namespace {

using apitest::Endpoint;
using kvlma::test::kFrame;
using BigInt = boost::multiprecision::cpp_int;

// 2024-03-05 09:00:00 UTC.
constexpr std::int64_t kStart = 1709629200;
// The period lasts 1000 s and publication follows another 1000 s later, which gives the tests
// three phases to pick by clock: kStart + 100 is open, kEnd + 10 lies between end and publication,
// kAggregate + 10 comes after it.
constexpr std::int64_t kEnd = kStart + 1000;
constexpr std::int64_t kAggregate = kStart + 2000;

// An ok ranking answer whose event has the given members after "id" and "type".
std::string rankingAnswer(const std::string& timeMembers, bool joined) {
    // timeMembers is spliced in as raw JSON directly behind "type", so it has to be empty or begin
    // with a comma. With joined set the answer carries entry 31, otherwise "user_ranking" is null.
    return R"({"status":"ok","data":{"ranking":{"id":"1","type":"0")" + timeMembers + R"(},"user_ranking":)" +
           (joined ? R"({"id":"31"})" : "null") + R"(,"myrank":null,"toprank":[],"reward":[]}})";
}
// The values go in unquoted, which is why they are passed as text: a caller can hand over "3.5",
// "null" or a quoted word and get a member of the wrong kind. The leading comma is the one
// rankingAnswer() needs.
std::string times(const std::string& at, const std::string& end, const std::string& aggregate) {
    return R"(,"start_at_utc":)" + std::to_string(kStart) + R"(,"end_at_utc":)" + end + R"(,"aggregate_at_utc":)" +
           aggregate + R"(,"at_utc":)" + at;
}

class GameSceneRankingTest : public gamescenetest::GameSceneTest {
protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        // 900 s before the end, so an added event is open unless a test moves the clock.
        server->setClock(kStart + 100);
    }
    std::int64_t addEvent(int type) {
        gameserver::RankingEvent event;
        event.type = type;
        event.startAt = kStart;
        event.endAt = kEnd;
        event.aggregateAt = kAggregate;
        return server->store().addRankingEvent(event);
    }
    // A scene whose first two polls have been answered.
    GameScene* startAndPoll() {
        // A null scene is handed back for the caller to assert on, because a fatal gtest assertion
        // cannot stand in a function that returns a value.
        if (start() == nullptr) return nullptr;
        frames(1);
        settle();
        frames(1);
        return game;
    }
    bool badge() const { return game->getRankingButton()->getChildByName("ui_common_exclamation_0")->isVisible(); }
    // Replaces the total instead of adding to it; the ranking score is this total less the one
    // held at joining.
    static void setTaps(int taps) {
        PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS, taps);
    }
};

TEST_F(GameSceneRankingTest, TheButtonFollowsTheServersPhasesAndAnswers) {
    const struct Case {
        const char* name;
        std::function<void()> arrange;
        bool shown;
        bool badge;
    } cases[] = {
        {"no event", [] {}, false, false},
        {"an open event", [this] { addEvent(0); }, true, false},
        {"an event being aggregated, not joined",
         [this] {
             // kEnd + 10 is 990 s before publication.
             addEvent(0);
             server->setClock(kEnd + 10);
         },
         false, false},
        {"an event being aggregated, joined",
         [this] {
             // Same clock as the case before; the entry alone makes the button show.
             server->store().join(addEvent(0), user.id);
             server->setClock(kEnd + 10);
         },
         true, false},
        {"a reward waits and no event runs",
         [this] {
             server->store().join(addEvent(1), user.id);
             server->setClock(kAggregate + 10);
         },
         true, true},
        {"at the end of the period",
         [this] {
             // The user has not joined, which hides the button between end and publication.
             // Showing it here means that "at_utc" equal to the end still counts as the open
             // period.
             server->setFault(
                 Endpoint::RankingInfo,
                 apitest::customFault(rankingAnswer(
                     times(std::to_string(kEnd), std::to_string(kEnd), std::to_string(kAggregate)), false)));
         },
         true, false},
        {"at the publication",
         [this] {
             // The other edge: "at_utc" equal to the publication time no longer counts as
             // aggregating, so the hidden span for a user without an entry is kEnd < at <
             // kAggregate.
             server->setFault(
                 Endpoint::RankingInfo,
                 apitest::customFault(rankingAnswer(
                     times(std::to_string(kAggregate), std::to_string(kEnd), std::to_string(kAggregate)), false)));
         },
         true, false},
        {"without \"at_utc\"",
         [this] {
             // The entry is there on purpose: a joined user sees the button while an event is
             // aggregated, so hiding it must come from the missing member.
             server->setFault(Endpoint::RankingInfo,
                              apitest::customFault(rankingAnswer(R"(,"end_at_utc":1,"aggregate_at_utc":3)", true)));
         },
         false, false},
        {"with a text for \"end_at_utc\"",
         [this] {
             server->setFault(Endpoint::RankingInfo,
                              apitest::customFault(rankingAnswer(times("2", "\"soon\"", "3"), true)));
         },
         false, false},
        {"with a fraction for \"aggregate_at_utc\"",
         [this] {
             // 3.5 is valid JSON and even keeps the order 1 < 2 < 3.5, so the case fails only if a
             // fraction is accepted as a time.
             server->setFault(Endpoint::RankingInfo, apitest::customFault(rankingAnswer(times("2", "1", "3.5"), true)));
         },
         false, false},
        {"with a null \"aggregate_at_utc\"",
         [this] {
             server->setFault(Endpoint::RankingInfo,
                              apitest::customFault(rankingAnswer(times("2", "1", "null"), true)));
         },
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The resets come before arrange(), which may set a fault or clock of its own. A fault
        // left from the case before would otherwise answer this case's polls.
        server->clearFaults();
        server->setClock(kStart + 100);
        kvlma::test::forgetRankings();
        c.arrange();
        ASSERT_NE(startAndPoll(), nullptr);
        EXPECT_EQ(game->getRankingButton()->isVisible(), c.shown);
        EXPECT_EQ(badge(), c.badge);
        // Puts a plain scene in place of the game scene, so the next case starts with a new one
        // and new polls. From here until then, game must not be used.
        kvlma::test::runSceneWithLayer();
        frames(1);
    }
}

TEST_F(GameSceneRankingTest, AStoredRankingTextThatIsNotJsonHidesTheButtonAndSendsNoScore) {
    // Joined and open, so the button shows and a score would be sent; the broken text set below is
    // then the sole difference.
    server->store().join(addEvent(0), user.id);
    ASSERT_NE(startAndPoll(), nullptr);
    ASSERT_TRUE(game->getRankingButton()->isVisible());
    KvlAPI::rankingInfo = "<html>maintenance</html>";
    game->updateRankingButtonVisibility();
    EXPECT_FALSE(game->getRankingButton()->isVisible());
    EXPECT_EQ(game->getRankingScore(Define::RANKING_TYPE_TAP), 0);
    post<BackgroundEvent>();
    settle();
    EXPECT_EQ(count(Endpoint::RankingScore), 0u);
}

TEST_F(GameSceneRankingTest, TheScoreGoesOnEveryMoveToTheBackgroundAndEverySixtySeconds) {
    // Set before the join and the first polls, since this becomes the value the score counts from:
    // 1025 - 1000 = 25, later 1030 - 1000 = 30.
    setTaps(1000);
    const std::int64_t event = addEvent(0);
    const std::int64_t entry = server->store().join(event, user.id);
    ASSERT_NE(startAndPoll(), nullptr);
    EXPECT_EQ(KvlAPI::userRanking, entry);
    setTaps(1025);

    post<BackgroundEvent>();
    settle();
    ASSERT_EQ(count(Endpoint::RankingScore), 1u);
    auto sent = server->lastRequest(Endpoint::RankingScore);
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->formValue("insert"), "1");
    EXPECT_EQ(sent->formValue("score"), "25") << "the taps since joining";
    EXPECT_EQ(sent->formValue("user_ranking_id"), std::to_string(entry));

    // The first timed send comes 60 s after the scene started running, then every 60 s.
    setTaps(1030);
    // 60 s are 1800 frames at 30 a second. The lower bound leaves room for the few frames already
    // run since the start, and framesUntil() gives -1 if the limit passes.
    const int first = framesUntil([this] { return count(Endpoint::RankingScore) == 2; }, 1900);
    EXPECT_GE(first, 1790);
    EXPECT_LE(first, 1802);
    sent = server->lastRequest(Endpoint::RankingScore);
    ASSERT_TRUE(sent.has_value());
    // A timed send carries "0" here where the move to the background carried "1".
    EXPECT_EQ(sent->formValue("insert"), "0");
    EXPECT_EQ(sent->formValue("score"), "30");
    EXPECT_NE(framesUntil([this] { return count(Endpoint::RankingScore) == 3; }, 1810), -1);
    EXPECT_GE(count(Endpoint::RankingInfo), 3u) << "the polls go on every 60 s as well";
}

TEST_F(GameSceneRankingTest, TheButtonOpensTheResultWhileARewardWaitsAndTheRankingOtherwise) {
    server->store().join(addEvent(1), user.id);
    server->setClock(kAggregate + 10);
    ASSERT_NE(startAndPoll(), nullptr);
    ASSERT_TRUE(game->getRankingButton()->isVisible());
    // Reading the list empties it, so the later check sees just the sounds of the tap.
    started();
    tap(game->getRankingButton());
    auto screenAt = [this]() -> engine::Node* {
        for (engine::Node* child : game->getChildren())
            if (child->getLocalZOrder() == Define::ZORDER_FULLSCREEN) return child;
        return nullptr;
    };
    EXPECT_NE(dynamic_cast<RankingResultLayer*>(screenAt()), nullptr);
    EXPECT_EQ(started(), (std::vector<std::string>{"se/on.wav"}));
    kvlma::test::runSceneWithLayer();
    frames(1);

    kvlma::test::forgetRankings();
    server->clearRequests();
    // Back at kStart + 100 the earlier event is not published yet, so no reward waits for it and
    // the button takes its other path.
    server->setClock(kStart + 100);
    server->store().join(addEvent(0), user.id);
    ASSERT_NE(startAndPoll(), nullptr);
    ASSERT_TRUE(game->getRankingButton()->isVisible());
    ASSERT_TRUE(KvlAPI::rankingIdsForReward.empty());
    tap(game->getRankingButton());
    EXPECT_NE(dynamic_cast<RankingLayer*>(screenAt()), nullptr);

    // Both emptied since the button was shown: only the click.
    kvlma::test::runSceneWithLayer();
    frames(1);
    // Failing polls cannot refill the ranking state that is about to be cleared.
    server->setFault(Endpoint::RankingInfo, apitest::statusFault(500));
    ASSERT_NE(startAndPoll(), nullptr);
    // Forced visible so that the tap has a button to hit, whatever the failed polls did to it.
    game->getRankingButton()->setVisible(true);
    kvlma::test::forgetRankings();
    started();
    tap(game->getRankingButton());
    EXPECT_EQ(screenAt(), nullptr);
    EXPECT_EQ(started(), (std::vector<std::string>{"se/on.wav"}));
}

TEST_F(GameSceneRankingTest, PollAnswersThatArriveAfterTheSceneIsGoneReachNothing) {
    server->store().join(addEvent(0), user.id);
    gameserver::Fault late;
    late.delay = std::chrono::milliseconds(300);
    server->setFault(Endpoint::RankingInfo, late);
    server->setFault(Endpoint::RankingRewardIds, late);
    ASSERT_NE(start(), nullptr);
    frames(1);  // both polls go out
    // The scene may go only once the server holds a request; otherwise there might be no late
    // answer to test.
    ASSERT_TRUE(server->waitForRequests(Endpoint::RankingInfo, 1, std::chrono::seconds(5)));
    kvlma::test::runSceneWithLayer();
    engine::Director::getInstance()->stepFrame(kFrame);  // the scene goes while the answers are under way
    game = nullptr;
    settle();
    frames(3);
    EXPECT_NE(KvlAPI::userRanking, 0) << "the answer itself was taken in";
    EXPECT_EQ(GameScene::getRunning(), nullptr);
}

TEST_F(GameSceneRankingTest, TheScoreStaysWithinThirtyTwoBits) {
    ASSERT_NE(start(), nullptr);
    // 2 lies between end 1 and publication 3, and entry 31 matches the id set next and the key of
    // the initial scores below.
    KvlAPI::rankingInfo = rankingAnswer(times("2", "1", "3"), true);
    KvlAPI::userRanking = 31;
    // An entry whose initial value is below 0 while the counter is past the int range.
    store()->setRankingInitialScore(31, -1000);
    // 10^12 is far above INT_MAX, and taking away -1000 would push the result higher still, so it
    // is held at INT_MAX.
    PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS,
                                                             BigInt("1000000000000"));
    EXPECT_EQ(game->getRankingScore(Define::RANKING_TYPE_TAP), INT_MAX);
    store()->setRankingInitialScore(31, 1000);
    // Shows that the counter is cut to INT_MAX before the subtraction; cutting only the result of
    // 10^12 - 1000 would give INT_MAX.
    EXPECT_EQ(game->getRankingScore(Define::RANKING_TYPE_TAP), INT_MAX - 1000);
    EXPECT_EQ(store()->getRankingScore(31, INT_MIN), INT_MIN) << "held at the bottom as well";
    EXPECT_EQ(store()->getRankingScore(31, 1500), 500);
    // Without a stored start the score is 0, not the full 1500.
    EXPECT_EQ(store()->getRankingScore(32, 1500), 0) << "no initial value stored";
}

}  // namespace
