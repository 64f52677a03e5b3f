// Ranking events: the current event and the player's entry, joining, the score with its initial
// value, the pending rewards, an event's result and the reward claim.
#include <gtest/gtest.h>

#include <map>

#include "game/online/ApiAnswer.h"
#include "tests/support/ApiTestSupport.h"

namespace {

using apitest::ApiTest;
using apitest::Endpoint;
using namespace std::chrono_literals;

// Server time at the start of each test. The event windows are offsets from it, so advanceClock
// alone decides whether an event is open, closed or finished.
constexpr std::int64_t kNow = 1'700'000'000;

// Both callback makers capture this and append to the fixture's vectors, so a test has to settle()
// before it reads them, and a callback must not outlive the fixture.
class KvlAPIRanking : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        user = signedInUser();
        server->setClock(kNow);
    }

    // An open event of the type (0 taps, 1 prestiges) with a participation reward.
    std::int64_t openEvent(int type) {
        // The window runs from 100 before kNow to 1000 after it, with aggregation at 2000.
        // Advancing the clock by 1500 therefore lands after the end but before aggregation, and
        // 3000 lands after both; the tests below use these two steps.
        gameserver::RankingEvent event;
        event.type = type;
        event.startAt = kNow - 100;
        event.endAt = kNow + 1000;
        event.aggregateAt = kNow + 2000;
        // The last two numbers of a triple are the reward type and the amount: {0, 1, 50} comes
        // back from a claim as reward_type "1" and reward "50".
        event.rewards = {{0, 1, 50}, {0, 2, 3}};
        return server->store().addRankingEvent(event);
    }

    // Gives an empty map when no score was sent, so a comparison with the expected fields fails
    // plainly, while .at() on it throws. As a map it ignores the order of the form fields.
    std::map<std::string, std::string> lastScoreForm() const {
        const auto request = server->lastRequest(Endpoint::RankingScore);
        if (!request) return {};
        return {request->form.begin(), request->form.end()};
    }

    gameserver::NewUser user;
    // One element per callback call, in order, and not cleared between the steps of a test. The
    // expected values are therefore cumulative, and an unchanged size proves that a callback
    // stayed silent.
    std::vector<bool> flags;
    std::vector<std::string> texts;
    KvlAPI::FlagCallback flagCallback() {
        return [this](bool value) { flags.push_back(value); };
    }
    KvlAPI::TextCallback textCallback() {
        return [this](const std::string& body) { texts.push_back(body); };
    }
};

// Polls through three states, no event, an event offered, an event joined, and then feeds in bad
// answers. The flag tells whether an event is offered; userRanking tells separately whether the
// player has joined, with 0 for no entry.
TEST_F(KvlAPIRanking, TheRankingAnswerIsKeptWholeWithThePlayersEntry) {
    KvlAPI::getRankingInfo(flagCallback());
    settle();
    EXPECT_EQ(only(Endpoint::RankingInfo).rawQuery, "token=" + user.token);
    EXPECT_EQ(flags, std::vector<bool>{false}) << "no event is offered";
    EXPECT_NE(KvlAPI::rankingInfo.find("\"ranking\":null"), std::string::npos);
    EXPECT_EQ(KvlAPI::userRanking, 0);

    const std::int64_t eventId = openEvent(0);
    KvlAPI::getRankingInfo(flagCallback());
    settle();
    EXPECT_EQ(flags, (std::vector<bool>{false, true}));
    EXPECT_EQ(KvlAPI::userRanking, 0) << "offered, not joined";

    // Joins directly in the server's store, past KvlAPI::joinRanking, so the next poll is the
    // client's only way to learn of the entry.
    const std::int64_t entry = server->store().join(eventId, user.id);
    KvlAPI::getRankingInfo(flagCallback());
    settle();
    EXPECT_EQ(KvlAPI::userRanking, entry);
    // rankingInfo is the complete answer body, not an extract, so it can be parsed again as an
    // ApiAnswer.
    const ApiAnswer kept(KvlAPI::rankingInfo);
    EXPECT_TRUE(kept.isOk());
    EXPECT_EQ(ApiAnswer::textOr(ApiAnswer::object(kept.data(), "ranking"), "id"), std::to_string(eventId));

    // Anything but an ok answer leaves the state and calls nobody.
    const std::string before = KvlAPI::rankingInfo;
    // One fault for each way to fail: a well-formed refusal, a body that is no JSON, and an HTTP
    // error status.
    for (const auto& fault : {apitest::customFault(R"({"status":"ng","data":"invalid_token"})"),
                              apitest::bodyFault(gameserver::BodyFault::Html), apitest::statusFault(500)}) {
        server->setFault(Endpoint::RankingInfo, fault);
        KvlAPI::getRankingInfo(flagCallback());
        settle();
    }
    // The three flags come from the three good polls above; none of the faulty ones added a
    // fourth.
    EXPECT_EQ(flags.size(), 3u);
    EXPECT_EQ(KvlAPI::rankingInfo, before);
    EXPECT_EQ(KvlAPI::userRanking, entry);

    // An entry given with a number instead of a text counts as none.
    server->setFault(Endpoint::RankingInfo,
                     apitest::customFault(R"({"status":"ok","data":{"ranking":null,"user_ranking":{"id":5}}})"));
    KvlAPI::getRankingInfo(flagCallback());
    settle();
    // Unlike the faults before it, this answer has the status ok, so it does replace the state:
    // the entry kept so far drops to 0, and the null ranking makes the callback report false.
    EXPECT_EQ(KvlAPI::userRanking, 0);
    EXPECT_EQ(flags.back(), false);
}

// Joining records the progress so far, here 120 taps, as the initial score. With that in place the
// first sendRankingScore passes its argument through: 150 goes out as "150", neither replaced by
// zero nor reduced by the 120.
TEST_F(KvlAPIRanking, JoiningStoresTheInitialScoreSoTheFirstScoreIsTheCallers) {
    const std::int64_t eventId = openEvent(0);
    store()->setAchievementProgress(5, 120);  // taps so far
    KvlAPI::joinRanking(static_cast<int>(eventId), textCallback());
    settle();
    const auto join = only(Endpoint::RankingJoin);
    EXPECT_EQ(join.method, "POST");
    EXPECT_EQ(join.rawQuery, "token=" + user.token);
    EXPECT_EQ(join.form, (apitest::Pairs{{"ranking_id", std::to_string(eventId)}}));

    const auto entry = server->store().entryOf(eventId, user.id);
    // An ASSERT, because the entry is dereferenced in the checks that follow.
    ASSERT_TRUE(entry);
    ASSERT_EQ(texts.size(), 1u);
    // The text callback receives the same body that the join left in rankingInfo.
    EXPECT_EQ(texts[0], KvlAPI::rankingInfo);
    EXPECT_EQ(KvlAPI::userRanking, *entry);
    // The initial score is filed under the id of the player's entry, not under the id of the
    // event.
    EXPECT_EQ(store()->getRankingInitialScore(static_cast<int>(*entry)), 120);

    KvlAPI::sendRankingScore(150, false);
    settle();
    const auto score = only(Endpoint::RankingScore);
    EXPECT_EQ(score.rawQuery, "token=" + user.token);
    EXPECT_EQ(lastScoreForm(), (std::map<std::string, std::string>{
                                   {"user_ranking_id", std::to_string(*entry)}, {"score", "150"}, {"insert", "0"}}));
    EXPECT_EQ(server->store().standings(eventId).at(0).score, 150);
}

// Separates two bad outcomes of a join: an HTTP failure keeps the known entry and information,
// while a refusal answered by the server wipes both. The text callback is called for neither.
TEST_F(KvlAPIRanking, AJoinAnswerClearsTheStateAndOnlyAnOkOneSetsIt) {
    const std::int64_t eventId = openEvent(0);
    server->store().join(eventId, user.id);
    // An empty callback is accepted; this poll is only there to give the client a state that can
    // be lost.
    KvlAPI::getRankingInfo({});
    settle();
    ASSERT_NE(KvlAPI::userRanking, 0);

    // A failure changes nothing.
    server->setFault(Endpoint::RankingJoin, apitest::statusFault(500));
    KvlAPI::joinRanking(static_cast<int>(eventId), textCallback());
    settle();
    EXPECT_NE(KvlAPI::userRanking, 0);
    EXPECT_FALSE(KvlAPI::rankingInfo.empty());

    // A refusal (the event closed meanwhile) clears it.
    server->clearFaults();
    // 1500 is past the event's end at 1000, so the server now refuses the join.
    server->advanceClock(1500);
    KvlAPI::joinRanking(static_cast<int>(eventId), textCallback());
    settle();
    EXPECT_EQ(KvlAPI::userRanking, 0);
    EXPECT_EQ(KvlAPI::rankingInfo, "");
    EXPECT_TRUE(texts.empty());

    // With no ranking information no score is sent.
    KvlAPI::sendRankingScore(10, true);
    settle();
    EXPECT_EQ(count(Endpoint::RankingScore), 0u);
}

// A poll learns the entry but stores no initial score. The first sendRankingScore then makes up
// for it: it stores the current progress, 4, and sends 0 in place of the given 7. From the second
// call on the caller's number is sent, here 9.
TEST_F(KvlAPIRanking, AnEntrySeenOnlyByThePollSendsZeroFirst) {
    const std::int64_t eventId = openEvent(1);
    const std::int64_t entry = server->store().join(eventId, user.id);
    store()->setAchievementProgress(7, 4);  // prestiges so far
    KvlAPI::getRankingInfo({});
    settle();
    ASSERT_EQ(KvlAPI::userRanking, entry);
    // The precondition of the test: with an initial score already stored, the next call would send
    // 7 instead of 0.
    ASSERT_FALSE(store()->getRankingInitialScore(static_cast<int>(entry)));

    KvlAPI::sendRankingScore(7, true);
    settle();
    EXPECT_EQ(store()->getRankingInitialScore(static_cast<int>(entry)), 4);
    EXPECT_EQ(lastScoreForm(), (std::map<std::string, std::string>{
                                   {"user_ranking_id", std::to_string(entry)}, {"score", "0"}, {"insert", "1"}}));
    KvlAPI::sendRankingScore(9, false);
    settle();
    EXPECT_EQ(lastScoreForm().at("score"), "9");
    // initRankingScore returns false when the entry has its initial score, so a repeated call
    // cannot move the starting point.
    EXPECT_FALSE(KvlAPI::initRankingScore()) << "already stored";
}

TEST_F(KvlAPIRanking, PendingRewardsAreDeduplicatedAndSorted) {
    server->setFault(Endpoint::RankingRewardIds,
                     apitest::customFault(R"({"status":"ok","data":[{"ranking_id":"7"},{"ranking_id":"3"},)"
                                          R"({"ranking_id":"7"},{"ranking_id":9},{"other":"1"}]})"));
    KvlAPI::getRankingIdsForReward(flagCallback());
    settle();
    EXPECT_EQ(only(Endpoint::RankingRewardIds).rawQuery, "token=" + user.token);
    // Of the five elements the second "7" is a duplicate, the 9 is a number instead of a text and
    // the last has no ranking_id. That leaves 7 and 3, put in ascending order.
    EXPECT_EQ(KvlAPI::rankingIdsForReward, (std::vector<int>{3, 7}));
    EXPECT_EQ(flags, std::vector<bool>{true});

    server->setFault(Endpoint::RankingRewardIds, apitest::statusFault(500));
    KvlAPI::getRankingIdsForReward(flagCallback());
    settle();
    EXPECT_EQ(KvlAPI::rankingIdsForReward, (std::vector<int>{3, 7})) << "a failure changes nothing";

    server->clearFaults();  // the real server: nothing pending
    KvlAPI::getRankingIdsForReward(flagCallback());
    settle();
    EXPECT_TRUE(KvlAPI::rankingIdsForReward.empty());
    // Two flags for three polls: the one that failed with 500 called nobody.
    EXPECT_EQ(flags, (std::vector<bool>{true, false}));
}

// Result and claim take no event id; both use the front of the sorted pending list. With two
// finished events, each request must therefore name the first one.
TEST_F(KvlAPIRanking, TheResultAndTheClaimUseTheSmallestPendingEvent) {
    const std::int64_t first = openEvent(0);
    const std::int64_t second = openEvent(0);
    server->store().join(first, user.id);
    server->store().join(second, user.id);
    // 3000 is beyond the aggregation time of 2000, from which the server lists the events as
    // pending.
    server->advanceClock(3000);  // both finished
    KvlAPI::getRankingIdsForReward({});
    settle();
    // An ASSERT, since the checks below rely on the first event being the smallest id.
    ASSERT_EQ(KvlAPI::rankingIdsForReward, (std::vector<int>{static_cast<int>(first), static_cast<int>(second)}));

    KvlAPI::getRankingResult(textCallback());
    settle();
    const auto log = only(Endpoint::RankingLog);
    EXPECT_EQ(log.method, "GET");
    EXPECT_EQ(log.rawQuery, "ranking_id=" + std::to_string(first) + "&token=" + user.token);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(ApiAnswer(texts[0]).isOk());

    // The claim leaves the id in the list, so the next claim names the same event again and it is
    // up to the server to refuse it.
    KvlAPI::postRewardWithRankingId(textCallback());
    settle();
    const auto claim = only(Endpoint::RankingReward);
    EXPECT_EQ(claim.method, "POST");
    EXPECT_EQ(claim.rawQuery, "token=" + user.token);
    EXPECT_EQ(claim.form, (apitest::Pairs{{"ranking_id", std::to_string(first)}}));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NE(texts[1].find(R"({"reward_type":"1","reward":"50"})"), std::string::npos);
    EXPECT_EQ(KvlAPI::rankingIdsForReward.size(), 2u) << "the list waits for the next poll";

    // A second tap before the poll: refused by the server, no callback.
    KvlAPI::postRewardWithRankingId(textCallback());
    settle();
    EXPECT_EQ(texts.size(), 2u);
}

TEST_F(KvlAPIRanking, NothingPendingMeansNoResultOrClaimRequest) {
    // The list is static and outlives a single test, so it is emptied here instead of being
    // assumed empty.
    KvlAPI::rankingIdsForReward.clear();
    KvlAPI::getRankingResult(textCallback());
    KvlAPI::postRewardWithRankingId(textCallback());
    settle();
    EXPECT_EQ(count(Endpoint::RankingLog), 0u);
    EXPECT_EQ(count(Endpoint::RankingReward), 0u);
    EXPECT_TRUE(texts.empty());
}

}  // namespace
