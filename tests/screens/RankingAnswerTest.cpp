// The ranking answers as the screens read them: the event and its phase, the period text, the
// player's own rows, incomplete events and the sums of a reward answer.
#include "game/screens/RankingAnswer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The second argument is pasted in raw after the ranking value, still inside "data", so it has to
// bring its own leading comma, as in ,"myrank":null.
std::string rankingAnswer(const std::string& ranking, const std::string& rest = "") {
    return R"({"status":"ok","data":{"ranking":)" + ranking + rest + "}}";
}
// The id and the type are written as texts and the times as numbers, which is the mix the parser
// accepts. With the defaults the event ends at 1000 and is published at 2000, so the "at" time
// alone chooses the phase.
std::string event(long at, long end = 1000, long aggregate = 2000) {
    return R"({"id":"12","type":"1","start_at_utc":500,"end_at_utc":)" + std::to_string(end) +
           R"(,"aggregate_at_utc":)" + std::to_string(aggregate) + R"(,"at_utc":)" + std::to_string(at) + "}";
}

TEST(RankingAnswer, TheEventIsAggregatingOnlyStrictlyBetweenItsEndAndThePublication) {
    struct Case {
        long at;
        bool aggregating;
    };
    // Both limits are exclusive: 1000 and 2000 are not aggregating, while 1001 and 1999, one
    // second inside, are.
    for (const Case& c : {Case{999, false}, Case{1000, false}, Case{1001, true}, Case{1999, true}, Case{2000, false}}) {
        SCOPED_TRACE(c.at);
        const RankingAnswer answer(rankingAnswer(event(c.at)));
        // The event is optional, so it is asserted before the lines below dereference it.
        ASSERT_TRUE(answer.event());
        EXPECT_EQ(answer.event()->id, 12);
        EXPECT_EQ(answer.event()->type, 1);
        EXPECT_EQ(RankingAnswer::isAggregating(*answer.event()), c.aggregating);
    }
}

TEST(RankingAnswer, NoEventOrAnIncompleteOneIsNoEvent) {
    // Three ways to have no event: a null ranking, no ranking key, and JSON cut off in the middle.
    // Only the last is checked through parses().
    EXPECT_FALSE(RankingAnswer(rankingAnswer("null")).event());
    EXPECT_FALSE(RankingAnswer(R"({"status":"ok","data":{}})").event());
    EXPECT_FALSE(RankingAnswer(R"({"status":"ok","data":{"ranking":)").parses());
    // A time sent as a text, or a missing id, makes the event unusable (but present).
    const RankingAnswer textTime(rankingAnswer(R"({"id":"1","type":"0","start_at_utc":"5","end_at_utc":6,)"
                                               R"("aggregate_at_utc":7,"at_utc":8})"));
    // The object is found even though its event is rejected, so a caller can tell a damaged event
    // from none at all.
    EXPECT_TRUE(textTime.hasRankingObject());
    EXPECT_FALSE(textTime.event());
    EXPECT_FALSE(RankingAnswer(rankingAnswer(R"({"type":"0","start_at_utc":5,"end_at_utc":6,)"
                                             R"("aggregate_at_utc":7,"at_utc":8})"))
                     .event());
}

TEST(RankingAnswer, ThePeriodIsShownInLocalTimeWithoutLeadingZeros) {
    // The time zone belongs to the whole process, and tzset() makes the C library read the
    // variable again; the expected texts hold only after both calls.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-03-05 09:00 and 2024-03-12 21:30 UTC.
    EXPECT_EQ(RankingAnswer::periodText(1709629200, 1710279000), "3/5 9:00 - 3/12 21:30");
    // Month, day and hour lose their leading zeros, but the minutes keep two digits: 0:05, not
    // 0:5.
    EXPECT_EQ(RankingAnswer::formatTime(1733011500), "12/1 0:05");
    // In this POSIX notation the sign is reversed: JST-9 is nine hours ahead of UTC, so the 9:00
    // from above becomes 18:00.
    setenv("TZ", "JST-9", 1);
    tzset();
    EXPECT_EQ(RankingAnswer::formatTime(1709629200), "3/5 18:00");
}

TEST(RankingAnswer, OwnRowsAreThoseWhoseRankTextEqualsThePlayersShownRank) {
    const std::string top = R"(,"toprank":[{"rank":"1","name":"a","score":"90"},{"rank":"2","name":"b","score":"50"},)"
                            R"({"rank":"2","name":"c","score":"50"},{"rank":"-","name":"d","score":"0"}])";
    // The player's rank text is "2", so both rows of rank 2 count as own; names and scores play no
    // part.
    const RankingAnswer tied(rankingAnswer(event(600), R"(,"myrank":{"rank":"2","score":"50"})" + top));
    ASSERT_EQ(tied.topRank().size(), 4u);
    EXPECT_EQ(tied.myRankText(), "2");
    EXPECT_EQ(tied.myScoreText(), "50");
    std::vector<bool> own;
    for (const auto& row : tied.topRank()) own.push_back(tied.isOwnRow(row));
    EXPECT_EQ(own, (std::vector<bool>{false, true, true, false}));

    // A null "myrank" reads as "-" for rank and score. The same text comparison then makes the row
    // ranked "-" the player's own.
    const RankingAnswer none(rankingAnswer(event(600), R"(,"myrank":null)" + top));
    EXPECT_EQ(none.myRankText(), "-");
    EXPECT_EQ(none.myScoreText(), "-");
    EXPECT_TRUE(none.isOwnRow(none.topRank()[3]));
    EXPECT_FALSE(none.isOwnRow(none.topRank()[0]));
}

TEST(RankingAnswer, RewardSumsAddDiamondsAndRelicsAndSkipOtherKinds) {
    struct Case {
        const char* body;
        int diamonds;
        int relics;
    };
    // In the first body type 1 gives 100 + 50 = 150 diamonds and type 2 gives 3 relics, while the
    // 9 of type 5 is left out. Missing and empty data both give zero sums, not a failure.
    const Case cases[] = {
        {R"({"status":"ok","data":[{"reward_type":"1","reward":"100"},{"reward_type":"1","reward":"50"},)"
         R"({"reward_type":"2","reward":"3"},{"reward_type":"5","reward":"9"}]})",
         150, 3},
        {R"({"status":"ok"})", 0, 0},
        {R"({"status":"ok","data":[]})", 0, 0},
        // Each sum stays within 32 bits.
        {R"({"status":"ok","data":[{"reward_type":"1","reward":"2147483647"},{"reward_type":"1","reward":"5"}]})",
         2147483647, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const auto sums = RankingAnswer::sumRewards(c.body);
        ASSERT_TRUE(sums);
        // In the last case 2147483647 + 5 stops at 2147483647 instead of wrapping to a negative
        // number.
        EXPECT_EQ(sums->diamonds, c.diamonds);
        EXPECT_EQ(sums->relics, c.relics);
    }
    // Text that is not JSON gives no result at all, which keeps it apart from an answer whose sums
    // are zero.
    EXPECT_FALSE(RankingAnswer::sumRewards("<html>"));
}

}  // namespace
