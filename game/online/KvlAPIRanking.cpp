// Ranking events: the current event and the player's entry, joining, the score, the finished events
// that still owe a reward, an event's result and the reward claim.
#include "game/core/SaveDataManager.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"

namespace {

// Number of the achievement whose progress is the starting point in a ranking of type 0; the next
// one serves type 1.
constexpr int kTapsAchievement = 5;
constexpr int kPrestigesAchievement = 7;

// "data"."user_ranking"."id" of a ranking answer as a number; 0 without an entry.
int userRankingOf(const ApiAnswer& answer) {
    return KvlAPI::readInt(ApiAnswer::textOr(ApiAnswer::object(answer.data(), "user_ranking"), "id"));
}

bool hasRanking(const ApiAnswer& answer) { return ApiAnswer::object(answer.data(), "ranking") != nullptr; }

// The decimal text of a big counter as a 32-bit int (clamped).
int toInt(const SaveDataManager::BigInt& value) { return KvlAPI::readInt(value.str()); }

}  // namespace

// The callback learns whether a ranking event exists, not whether the player has joined it; that
// is what userRanking tells. After a refusal or a failed request the previous state stays and the
// callback is not called.
void KvlAPI::getRankingInfo(FlagCallback callback) {
    const std::string token = getToken();
    if (token.empty()) return;
    send(
        mlt::Http::GET, "api/ranking", tokenQuery(token), {}, {},
        [callback](const std::string& body) {
            const ApiAnswer answer(body);
            if (!answer.isOk()) return;
            // The whole body is kept because initRankingScore parses it again later to find the
            // ranking's type.
            rankingInfo = body;
            userRanking = userRankingOf(answer);
            if (callback) callback(hasRanking(answer));
        },
        [](int, const std::string&) {});
}

void KvlAPI::getRankingIdsForReward(FlagCallback callback) {
    const std::string token = getToken();
    if (token.empty()) return;
    send(
        mlt::Http::GET, "api/ranking/reward", tokenQuery(token), {}, {},
        [callback](const std::string& body) {
            const ApiAnswer answer(body);
            if (!answer.isOk()) return;
            std::vector<int> ids;
            if (const rapidjson::Value* items = ApiAnswer::array(&answer.document(), "data")) {
                for (const auto& item : items->GetArray()) {
                    // Entries without a ranking_id are skipped rather than read as 0, an id that
                    // postRewardWithRankingId would ignore.
                    const auto id = ApiAnswer::text(&item, "ranking_id");
                    if (id) ids.push_back(readInt(*id));
                }
            }
            // Sorting has to come first, since unique removes only neighbouring duplicates: 7, 3,
            // 7 becomes 3, 7. It also puts the lowest id at the front, where the result and the
            // claim take it from.
            std::sort(ids.begin(), ids.end());
            ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
            // The list is replaced, not extended, so an event the server no longer reports drops
            // out. An ok answer without a "data" array empties it, and the callback gets false.
            rankingIdsForReward = std::move(ids);
            if (callback) callback(!rankingIdsForReward.empty());
        },
        [](int, const std::string&) {});
}

void KvlAPI::getRankingResult(TextCallback callback) {
    const std::string token = getToken();
    // Nothing is pending (the last poll may have emptied the list while the screen was open).
    if (token.empty() || rankingIdsForReward.empty()) return;
    StringMap query = tokenQuery(token);
    // This is the same front entry that the claim without an id uses, so the result shown and the
    // reward claimed belong to one event as long as no poll changes the list in between.
    query["ranking_id"] = std::to_string(rankingIdsForReward.front());
    send(
        mlt::Http::GET, "api/ranking/log", query, {}, {},
        [callback](const std::string& body) {
            if (ApiAnswer(body).isOk() && callback) callback(body);
        },
        [](int, const std::string&) {});
}

void KvlAPI::postRewardWithRankingId(TextCallback callback) {
    if (rankingIdsForReward.empty()) return;
    postRewardWithRankingId(rankingIdsForReward.front(), std::move(callback));
}

void KvlAPI::postRewardWithRankingId(int rankingId, TextCallback callback) {
    const std::string token = getToken();
    if (token.empty() || rankingId == 0) return;
    send(
        mlt::Http::POST, "api/ranking/reward", tokenQuery(token), {{"ranking_id", std::to_string(rankingId)}}, {},
        [callback](const std::string& body) {
            // The list stays as it is until the next poll of getRankingIdsForReward.
            if (ApiAnswer(body).isOk() && callback) callback(body);
        },
        [](int, const std::string&) {});
}

void KvlAPI::joinRanking(int rankingId, TextCallback callback) {
    const std::string token = getToken();
    if (token.empty()) return;
    send(
        mlt::Http::POST, "api/ranking/join", tokenQuery(token), {{"ranking_id", std::to_string(rankingId)}}, {},
        [callback](const std::string& body) {
            // Cleared before the status is checked, so a refused join leaves no current entry, and
            // sendRankingScore then sends nothing. A failed request leaves the old state alone.
            rankingInfo.clear();
            userRanking = 0;
            const ApiAnswer answer(body);
            if (!answer.isOk()) return;
            rankingInfo = body;
            userRanking = userRankingOf(answer);
            if (callback) callback(body);
            // Needs the two fields set above. Called here, it records the starting point at the
            // moment of joining instead of at the first score.
            initRankingScore();
        },
        [](int, const std::string&) {});
}

// Stores the counter's present value as the starting point of the current entry. True means that
// none was found and this call was the one to set it up; false means there is no entry or it
// already has one.
bool KvlAPI::initRankingScore() {
    if (userRanking <= 0) return false;
    SaveDataManager* store = SaveDataManager::getInstance();
    // An existing starting point is left alone, because overwriting it would shift the base of the
    // running event.
    if (store->getRankingInitialScore(userRanking)) return false;

    const ApiAnswer answer(rankingInfo);
    if (answer.isJson()) {
        const auto type = ApiAnswer::text(ApiAnswer::object(answer.data(), "ranking"), "type");
        // A missing type becomes -1, which matches neither branch; readInt on an empty text would
        // give 0 and select the first.
        const int rankingType = type ? readInt(*type) : -1;
        if (rankingType == 0) {
            store->setRankingInitialScore(userRanking, toInt(store->getAchievementProgress(kTapsAchievement)));
        } else if (rankingType == 1) {
            store->setRankingInitialScore(userRanking, toInt(store->getAchievementProgress(kPrestigesAchievement)));
        }
    }
    return true;
}

void KvlAPI::sendRankingScore(int score, bool insert) {
    if (rankingInfo.empty() || userRanking == 0) return;
    // Must run before the form is built. The caller's score was passed in before the starting
    // point existed, so when this call sets it up, "0" is sent instead. It also comes before the
    // token check, so the starting point is recorded even when nothing can be sent.
    const bool justStarted = initRankingScore();
    const std::string token = getToken();
    if (token.empty()) return;
    const StringMap form = {
        {"user_ranking_id", std::to_string(userRanking)},
        {"score", justStarted ? "0" : std::to_string(score)},
        {"insert", insert ? "1" : "0"},
    };
    // Both handlers are empty: the caller gets no word of whether the score arrived, and nothing
    // here repeats it.
    send(
        mlt::Http::POST, "api/ranking/score", tokenQuery(token), form, {}, [](const std::string&) {},
        [](int, const std::string&) {});
}
