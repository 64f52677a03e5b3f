#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The ranking answers of the game server as the three ranking screens read them: the ranking
// answer ("api/ranking", "api/ranking/join"), the result answer ("api/ranking/log", the same
// members with the final standings) and the reward answer (the claim, "api/ranking/reward").
// Counts, ids, ranks, scores and amounts travel as decimal texts; the four times as JSON integers
// (seconds since 1970, UTC). An absent member counts as null, an absent array as empty.
class RankingAnswer {
public:
    // "data"."ranking". Present only when every required member has its type.
    struct Event {
        int id = 0;
        int type = 0;  // 0 taps, 1 prestiges
        std::int32_t startAt = 0;
        std::int32_t endAt = 0;
        std::int32_t aggregateAt = 0;
        std::int32_t at = 0;  // the server's clock when it answered
    };
    struct Standing {
        std::string rank;  // shown verbatim
        std::string name;
        std::string score;
    };
    struct RewardTier {
        int rank = 0;        // >= 1 that rank, 0 participation, < 0 every rank ending in 0
        int rewardType = 0;  // 1 diamonds, 2 relics
        std::string amount;
    };

    explicit RankingAnswer(const std::string& body);

    // The body is one JSON document. Everything below is empty when it is not.
    bool parses() const { return json; }
    // "data"."ranking" was present (an object), whether or not its members were complete.
    bool hasRankingObject() const { return rankingObject; }
    const std::optional<Event>& event() const { return rankingEvent; }
    const std::optional<Standing>& myRank() const { return myrank; }
    const std::vector<Standing>& topRank() const { return toprank; }
    const std::vector<RewardTier>& rewards() const { return rewardTiers; }

    // The player's rank and score as shown: "myrank"'s texts, or "-" without one.
    std::string myRankText() const;
    std::string myScoreText() const;
    // A "toprank" row is the player's own when its rank text equals the player's shown rank.
    bool isOwnRow(const Standing& row) const { return row.rank == myRankText(); }

    // Results are being aggregated: end < at < aggregate (both strict); joining is closed.
    static bool isAggregating(const Event& event);

    // A time in the device's local time as "%-m/%-d %-H:%M", for example 3/5 9:00.
    static std::string formatTime(std::int32_t epochSeconds);
    // "start - end", for example 3/5 9:00 - 3/12 21:30.
    static std::string periodText(std::int32_t startAt, std::int32_t endAt);

    // The row of Define::RANKING_TYPE_NAME for the type in the language; empty for an unknown type.
    static std::string typeName(int type, int lang);

    // What a reward answer grants: "reward_type" "1" adds to the diamonds, "2" to the relics, any
    // other element is skipped. Each sum stays within 32 bits.
    struct RewardSums {
        std::int32_t diamonds = 0;
        std::int32_t relics = 0;
    };
    // Empty when the body does not parse; zero sums when it has no "data" array.
    static std::optional<RewardSums> sumRewards(const std::string& body);

private:
    bool json = false;
    bool rankingObject = false;
    std::optional<Event> rankingEvent;
    std::optional<Standing> myrank;
    std::vector<Standing> toprank;
    std::vector<RewardTier> rewardTiers;
};
