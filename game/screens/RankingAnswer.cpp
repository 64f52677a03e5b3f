/*
 * Turns the JSON bodies of the ranking requests into plain values that the screens can read
 * without touching JSON. The constructor parses one ranking or result answer and copies what it
 * finds into its members, so nothing refers to the document once it returns. The parts are read
 * independently: an incomplete event leaves the standings and tiers usable. The static functions
 * hold no state; they turn times and types into display text, decide whether an event is
 * aggregating, and total up a reward claim.
 */
#include "game/screens/RankingAnswer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <limits>

#include "engine/base/Log.h"
#include "game/core/Define.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"

namespace {

constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Values outside 32 bits stick to the nearest limit instead of wrapping: 3000000000 becomes
// 2147483647.
std::int32_t clamp32(std::int64_t value) { return static_cast<std::int32_t>(std::clamp(value, kInt32Min, kInt32Max)); }

// A time member: a JSON integer, read as a 32-bit value.
std::optional<std::int32_t> timeOf(const rapidjson::Value* object, const char* name) {
    const rapidjson::Value* value = ApiAnswer::member(object, name);
    if (value == nullptr) return std::nullopt;
    if (value->IsInt64()) return clamp32(value->GetInt64());
    // Reached only by integers too large for a signed 64-bit value, which would end up at the
    // upper limit anyway. A fraction or a text falls through and counts as missing.
    if (value->IsUint64()) return clamp32(kInt32Max);
    return std::nullopt;
}

// All or nothing: one absent or mistyped member drops the whole event, so a caller that holds an
// Event never has to check single fields.
std::optional<RankingAnswer::Event> readEvent(const rapidjson::Value* ranking) {
    const auto id = ApiAnswer::text(ranking, "id");
    const auto type = ApiAnswer::text(ranking, "type");
    const auto startAt = timeOf(ranking, "start_at_utc");
    const auto endAt = timeOf(ranking, "end_at_utc");
    const auto aggregateAt = timeOf(ranking, "aggregate_at_utc");
    const auto at = timeOf(ranking, "at_utc");
    if (!id || !type || !startAt || !endAt || !aggregateAt || !at) {
        engine::log("RankingAnswer: the ranking event lacks a member or has one of another type");
        return std::nullopt;
    }
    return RankingAnswer::Event{KvlAPI::readInt(*id), KvlAPI::readInt(*type), *startAt, *endAt, *aggregateAt, *at};
}

}  // namespace

RankingAnswer::RankingAnswer(const std::string& body) {
    const ApiAnswer answer(body);
    json = answer.isJson();
    if (!json) return;
    const rapidjson::Value* data = answer.data();

    if (const rapidjson::Value* ranking = ApiAnswer::object(data, "ranking")) {
        // Set before the members are read, so a caller can tell an answer without an event from
        // one whose event is incomplete.
        rankingObject = true;
        rankingEvent = readEvent(ranking);
    }
    // A "myrank" object that lacks a member shows "-" for it, the same text the accessors give
    // when the object is absent.
    if (const rapidjson::Value* mine = ApiAnswer::object(data, "myrank"))
        myrank = Standing{ApiAnswer::textOr(mine, "rank", "-"), "", ApiAnswer::textOr(mine, "score", "-")};
    if (const rapidjson::Value* top = ApiAnswer::array(data, "toprank")) {
        for (const auto& row : top->GetArray()) {
            // An element that is not an object is skipped by itself; the rows around it are kept
            // in the server's order.
            if (!row.IsObject()) continue;
            toprank.push_back(
                {ApiAnswer::textOr(&row, "rank"), ApiAnswer::textOr(&row, "name"), ApiAnswer::textOr(&row, "score")});
        }
    }
    if (const rapidjson::Value* tiers = ApiAnswer::array(data, "reward")) {
        for (const auto& tier : tiers->GetArray()) {
            if (!tier.IsObject()) continue;
            rewardTiers.push_back({KvlAPI::readInt(ApiAnswer::textOr(&tier, "rank")),
                                   KvlAPI::readInt(ApiAnswer::textOr(&tier, "reward_type")),
                                   ApiAnswer::textOr(&tier, "reward")});
        }
    }
}

std::string RankingAnswer::myRankText() const { return myrank ? myrank->rank : "-"; }

std::string RankingAnswer::myScoreText() const { return myrank ? myrank->score : "-"; }

// With an end of 100 and an aggregation time of 200, a clock of 150 is aggregating, while exactly
// 100 or exactly 200 is not.
bool RankingAnswer::isAggregating(const Event& event) { return event.endAt < event.at && event.at < event.aggregateAt; }

std::string RankingAnswer::formatTime(std::int32_t epochSeconds) {
    const std::time_t time = epochSeconds;
    std::tm local{};
    // The conversion uses the device's time zone; if it fails the result is an empty text.
    if (localtime_r(&time, &local) == nullptr) return "";
    // The time format "%-m/%-d %-H:%M" (no leading zeros but on the minutes), written out by hand
    // because the '-' flag is a glibc extension of strftime.
    std::array<char, 100> buffer{};
    // tm_mon counts from 0, so 5 March at 9:00 arrives as month 2 and is written "3/5 9:00". Only
    // the minutes are padded to two digits.
    const int length = std::snprintf(buffer.data(), buffer.size(), "%d/%d %d:%02d", local.tm_mon + 1, local.tm_mday,
                                     local.tm_hour, local.tm_min);
    return length > 0 ? std::string(buffer.data()) : std::string();
}

std::string RankingAnswer::periodText(std::int32_t startAt, std::int32_t endAt) {
    return formatTime(startAt) + " - " + formatTime(endAt);
}

std::string RankingAnswer::typeName(int type, int lang) {
    if (type < 0 || type > 1) {
        engine::log("RankingAnswer: unknown ranking type %d", type);
        return "";
    }
    // The table holds four languages per type, so type 1 in language 2 reads row 1 * 4 + 2 = 6.
    // Only the type is checked here; the caller must pass a language from 0 to 3.
    return Define::RANKING_TYPE_NAME[static_cast<std::size_t>(type * 4 + lang)];
}

std::optional<RankingAnswer::RewardSums> RankingAnswer::sumRewards(const std::string& body) {
    const ApiAnswer answer(body);
    if (!answer.isJson()) return std::nullopt;
    std::int64_t diamonds = 0;
    std::int64_t relics = 0;
    // In a reward answer "data" is itself the array, whereas the constructor looks for its arrays
    // inside a "data" object.
    if (const rapidjson::Value* items = ApiAnswer::array(&answer.document(), "data")) {
        for (const auto& item : items->GetArray()) {
            if (!item.IsObject()) continue;
            const int type = KvlAPI::readInt(ApiAnswer::textOr(&item, "reward_type"));
            // Widened to 64 bits so that the addition happens before the clamp: 2147483647 + 1 is
            // held exactly and then cut back to 2147483647.
            const std::int64_t amount = KvlAPI::readInt(ApiAnswer::textOr(&item, "reward"));
            // Clamped at every step, so a long list cannot run past the 64-bit sum either.
            if (type == 1) diamonds = clamp32(diamonds + amount);
            if (type == 2) relics = clamp32(relics + amount);
        }
    }
    return RewardSums{clamp32(diamonds), clamp32(relics)};
}
