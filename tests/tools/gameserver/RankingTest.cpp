/*
 * Checks ranking events from opening to reward claim by moving the server's clock by hand instead
 * of waiting. SetUp adds one event, id 7, which is open from 1000 through 2000, aggregates until
 * 3000 and is finished from 3000 on. Tests set a time, act as users through info, join and score,
 * and read what the server offers or refuses at that moment. A score needs the entry id that join
 * returns, and a claim succeeds only after the clock reaches the finish.
 */
#include "tests/tools/gameserver/ServerFixture.h"

namespace gameserver::test {
namespace {

class Ranking : public ServerTest {
protected:
    // The base SetUp has to run first, because it creates the server whose store receives the
    // event.
    void SetUp() override {
        ServerTest::SetUp();
        RankingEvent event;
        event.id = 7;
        event.type = 1;
        event.startAt = 1000;
        event.endAt = 2000;
        event.aggregateAt = 3000;
        // Each row is rank, reward type and amount. A positive rank applies to that rank alone; in
        // the claims below, rank 3 receives the row with 0 and rank 10 the row with -1.
        event.rewards = {{1, 1, 100}, {1, 2, 3}, {0, 1, 10}, {-1, 2, 1}};
        server_->store().addRankingEvent(event);
    }

    rapidjson::Document info(const NewUser& user) { return json(get("/api/ranking", {{"token", user.token}})); }
    httplib::Result join(const NewUser& user, const std::string& id = "7") {
        return post("/api/ranking/join", {{"token", user.token}}, {{"ranking_id", id}});
    }
    // The score is passed as text so that malformed values such as "12abc" can be sent too. The
    // entry is the id of a user_ranking, not a user id.
    httplib::Result score(const NewUser& user, const std::string& entry, const std::string& value,
                          const std::string& insert = "0") {
        return post("/api/ranking/score", {{"token", user.token}},
                    {{"insert", insert}, {"score", value}, {"user_ranking_id", entry}});
    }
    // Join and info answers both carry user_ranking, so this reads either. The user must have
    // joined, since before that the member is null.
    static std::string entryId(const rapidjson::Document& answer) {
        return answer["data"]["user_ranking"]["id"].GetString();
    }
};

TEST_F(Ranking, PhasesFollowTheServerClock) {
    const NewUser user = newUser();

    server_->setClock(999);  // not started yet
    EXPECT_TRUE(info(user)["data"]["ranking"].IsNull());
    EXPECT_EQ(reason(join(user)), "ranking_closed");

    server_->setClock(1000);  // open from its start
    auto open = info(user);
    ASSERT_TRUE(open["data"]["ranking"].IsObject());
    // A reference into open, which therefore has to stay alive while ranking is used.
    const auto& ranking = open["data"]["ranking"];
    EXPECT_STREQ(ranking["id"].GetString(), "7");
    EXPECT_STREQ(ranking["type"].GetString(), "1");
    // Times are JSON integers, while ids, types, ranks and scores are strings; a change of type
    // would fail here even with the right value.
    for (const char* time : {"start_at_utc", "end_at_utc", "aggregate_at_utc", "at_utc"}) {
        EXPECT_TRUE(ranking[time].IsInt64()) << time;
    }
    EXPECT_EQ(ranking["start_at_utc"].GetInt64(), 1000);
    EXPECT_EQ(ranking["end_at_utc"].GetInt64(), 2000);
    EXPECT_EQ(ranking["aggregate_at_utc"].GetInt64(), 3000);
    EXPECT_EQ(ranking["at_utc"].GetInt64(), 1000);
    EXPECT_TRUE(open["data"]["user_ranking"].IsNull());
    EXPECT_TRUE(open["data"]["myrank"].IsNull());
    EXPECT_EQ(open["data"]["reward"].Size(), 4u);
    EXPECT_STREQ(open["data"]["reward"][3]["rank"].GetString(), "-1");

    auto joined = json(join(user));
    ASSERT_EQ(std::string(joined["status"].GetString()), "ok");
    const std::string entry = entryId(joined);
    // Joining alone gives a place: with no score sent yet, the only participant is already rank 1.
    EXPECT_STREQ(joined["data"]["myrank"]["rank"].GetString(), "1");
    EXPECT_EQ(entryId(json(join(user))), entry);  // joining twice keeps the one entry
    EXPECT_EQ(entryId(info(user)), entry);

    server_->setClock(2000);  // the end itself still counts
    EXPECT_EQ(status(score(user, entry, "42", "1")), "ok");
    EXPECT_STREQ(info(user)["data"]["myrank"]["score"].GetString(), "42");

    server_->advanceClock(1);  // aggregating: shown, but closed for joins and scores
    auto aggregating = info(user);
    EXPECT_EQ(aggregating["data"]["ranking"]["at_utc"].GetInt64(), 2001);
    EXPECT_EQ(reason(join(newUser())), "ranking_closed");
    EXPECT_EQ(reason(score(user, entry, "50")), "ranking_closed");
    // The list of owed rewards is an empty array at 2001, not a refusal, while the log and any
    // claim are refused until 3000.
    EXPECT_TRUE(json(get("/api/ranking/reward", {{"token", user.token}}))["data"].Empty());
    EXPECT_EQ(reason(get("/api/ranking/log", {{"ranking_id", "7"}, {"token", user.token}})), "ranking_not_finished");

    server_->setClock(3000);  // finished: no longer offered, the reward is owed
    EXPECT_TRUE(info(user)["data"]["ranking"].IsNull());
    EXPECT_EQ(get("/api/ranking/reward", {{"token", user.token}})->body,
              R"({"status":"ok","data":[{"ranking_id":"7"}]})");
    auto result = json(get("/api/ranking/log", {{"ranking_id", "7"}, {"token", user.token}}));
    EXPECT_STREQ(result["data"]["ranking"]["type"].GetString(), "1");
    EXPECT_EQ(result["data"]["ranking"]["at_utc"].GetInt64(), 3000);
    EXPECT_STREQ(result["data"]["myrank"]["score"].GetString(), "42");
}

TEST_F(Ranking, RewardsFollowTheFinalRankAndAreClaimedOnce) {
    server_->setClock(1500);
    std::vector<NewUser> users;
    std::vector<std::string> entries;
    // Scores 100, 100, 90, 80 ... : ranks 1, 1, 3, 4, ..., 10, 11.
    const int scores[] = {100, 100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
    // Each user joins and scores before the next is created. Both users with 100 are named "p100",
    // so only token and entry id tell them apart.
    for (int value : scores) {
        users.push_back(newUser("p" + std::to_string(value)));
        entries.push_back(entryId(json(join(users.back()))));
        ASSERT_EQ(status(score(users.back(), entries.back(), std::to_string(value))), "ok");
    }
    const NewUser outsider = newUser();

    auto standing = info(users[0]);
    const auto& top = standing["data"]["toprank"];
    // Eleven users take part, but the list stops at ten entries, so the one with score 10 is left
    // out.
    ASSERT_EQ(top.Size(), 10u);
    EXPECT_STREQ(top[0]["rank"].GetString(), "1");
    EXPECT_STREQ(top[1]["rank"].GetString(), "1");
    // A rank is one more than the number of higher scores: two scores lie above 90, which gives 3,
    // and rank 2 stays empty.
    EXPECT_STREQ(top[2]["rank"].GetString(), "3");
    EXPECT_STREQ(top[2]["name"].GetString(), "p90");
    EXPECT_STREQ(top[2]["score"].GetString(), "90");

    // Too early to claim; an outsider has nothing to claim; a score for another's entry is refused.
    EXPECT_EQ(reason(post("/api/ranking/reward", {{"token", users[0].token}}, {{"ranking_id", "7"}})),
              "ranking_not_finished");
    EXPECT_EQ(reason(score(outsider, entries[0], "1000")), "invalid_user_ranking");
    EXPECT_EQ(reason(score(users[0], entries[0], "12abc")), "invalid_request");

    server_->setClock(3000);
    auto claim = [&](const NewUser& user) {
        return post("/api/ranking/reward", {{"token", user.token}}, {{"ranking_id", "7"}});
    };
    // Rank 1 gets both of its own rows, 100 of type 1 and 3 of type 2, and not the row with rank 0
    // as well.
    const char* const rankOne = R"({"status":"ok","data":[{"reward_type":"1","reward":"100"},)"
                                R"({"reward_type":"2","reward":"3"}]})";
    EXPECT_EQ(claim(users[0])->body, rankOne);
    EXPECT_EQ(claim(users[1])->body, rankOne);  // a tie shares the rank
    EXPECT_EQ(claim(users[2])->body, R"({"status":"ok","data":[{"reward_type":"1","reward":"10"}]})");
    EXPECT_EQ(claim(users[9])->body, R"({"status":"ok","data":[{"reward_type":"2","reward":"1"}]})");  // rank 10

    EXPECT_EQ(reason(claim(users[0])), "already_claimed");
    EXPECT_EQ(reason(claim(outsider)), "not_joined");
    // Claiming removes the event from this user's owed list, while users[3], who has not claimed,
    // still finds it there.
    EXPECT_EQ(get("/api/ranking/reward", {{"token", users[0].token}})->body, R"({"status":"ok","data":[]})");
    EXPECT_EQ(get("/api/ranking/reward", {{"token", users[3].token}})->body,
              R"({"status":"ok","data":[{"ranking_id":"7"}]})");
    EXPECT_EQ(reason(post("/api/ranking/reward", {{"token", users[3].token}}, {{"ranking_id", "8"}})),
              "ranking_not_found");
    EXPECT_EQ(reason(get("/api/ranking/log", {{"ranking_id", "7"}, {"token", outsider.token}})), "not_joined");
}

TEST_F(Ranking, TheLatestStartedOfOverlappingEventsIsOffered) {
    RankingEvent later;
    later.type = 0;
    later.startAt = 1500;
    later.endAt = 2500;
    later.aggregateAt = 2600;
    // No id is set on this event, so the store's returned id is used for the comparison.
    const std::int64_t laterId = server_->store().addRankingEvent(later);
    const NewUser user = newUser();

    server_->setClock(1400);
    EXPECT_STREQ(info(user)["data"]["ranking"]["id"].GetString(), "7");
    // Both events are open at 1500; the one started at 1500 wins over the one started at 1000.
    server_->setClock(1500);
    EXPECT_EQ(std::string(info(user)["data"]["ranking"]["id"].GetString()), std::to_string(laterId));
    // The earlier one can still be joined by its id while it is open.
    EXPECT_EQ(status(join(user, "7")), "ok");
    // The later event finished at 2600, so event 7 is offered again.
    server_->setClock(2700);
    EXPECT_STREQ(info(user)["data"]["ranking"]["id"].GetString(), "7");  // aggregating until 3000
}

}  // namespace
}  // namespace gameserver::test
