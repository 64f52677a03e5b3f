#include "tools/gameserver/Api.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

namespace gameserver {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

// The thirteen profile figures the game sends with every user update.
const char* const kProfileFields[] = {"name",         "language", "job",     "world", "level",    "stage",    "ad",
                                      "player_level", "gold",     "diamond", "hope",  "portrait", "dismissed"};

constexpr std::size_t kTopRankCount = 10;

void string(Writer& w, std::string_view text) { w.String(text.data(), static_cast<rapidjson::SizeType>(text.size())); }
void decimal(Writer& w, std::int64_t value) { string(w, std::to_string(value)); }
void key(Writer& w, const char* name) { w.Key(name); }

template <typename Data>
Answer ok(Data&& data) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    key(w, "status");
    string(w, "ok");
    key(w, "data");
    data(w);
    w.EndObject();
    return {200, "application/json", buffer.GetString()};
}

Answer okEmpty() {
    return ok([](Writer& w) {
        w.StartObject();
        w.EndObject();
    });
}

// A refusal: "data" says why. No reason text contains the quoted word the game looks for.
Answer ng(std::string_view reason) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    key(w, "status");
    string(w, "ng");
    key(w, "data");
    string(w, reason);
    w.EndObject();
    return {200, "application/json", buffer.GetString()};
}

Answer notFound() { return {404, "text/plain", "not found"}; }

// A whole decimal integer (optional minus sign, digits only).
std::optional<std::int64_t> parseDecimal(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    auto [ptr, ec] = std::from_chars(text->data(), end, value);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
               c == '-';
    });
}

std::optional<std::string> readWholeFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeEvent(Writer& w, const RankingEvent& event, std::int64_t at) {
    w.StartObject();
    key(w, "id");
    decimal(w, event.id);
    key(w, "type");
    decimal(w, event.type);
    key(w, "start_at_utc");
    w.Int64(event.startAt);
    key(w, "end_at_utc");
    w.Int64(event.endAt);
    key(w, "aggregate_at_utc");
    w.Int64(event.aggregateAt);
    key(w, "at_utc");
    w.Int64(at);
    w.EndObject();
}

// The ranking answer ("api/ranking", "api/ranking/join") and the result answer ("api/ranking/log").
void writeRankingData(Writer& w, const RankingEvent* event, const std::vector<Standing>& standings, std::int64_t userId,
                      std::int64_t at) {
    const Standing* mine = nullptr;
    for (const auto& standing : standings) {
        if (standing.userId == userId) mine = &standing;
    }
    w.StartObject();
    key(w, "ranking");
    if (event != nullptr) {
        writeEvent(w, *event, at);
    } else {
        w.Null();
    }
    key(w, "user_ranking");
    if (mine != nullptr) {
        w.StartObject();
        key(w, "id");
        decimal(w, mine->entryId);
        w.EndObject();
    } else {
        w.Null();
    }
    key(w, "myrank");
    if (mine != nullptr) {
        w.StartObject();
        key(w, "rank");
        decimal(w, mine->rank);
        key(w, "score");
        decimal(w, mine->score);
        w.EndObject();
    } else {
        w.Null();
    }
    key(w, "toprank");
    w.StartArray();
    for (std::size_t i = 0; i < standings.size() && i < kTopRankCount; ++i) {
        w.StartObject();
        key(w, "rank");
        decimal(w, standings[i].rank);
        key(w, "name");
        string(w, standings[i].name);
        key(w, "score");
        decimal(w, standings[i].score);
        w.EndObject();
    }
    w.EndArray();
    key(w, "reward");
    w.StartArray();
    if (event != nullptr) {
        for (const auto& tier : event->rewards) {
            w.StartObject();
            key(w, "rank");
            decimal(w, tier.rank);
            key(w, "reward_type");
            decimal(w, tier.rewardType);
            key(w, "reward");
            decimal(w, tier.amount);
            w.EndObject();
        }
    }
    w.EndArray();
    w.EndObject();
}

// The tiers a final rank earns: the tiers of exactly that rank; else, for a rank ending in 0, the
// every-tenth-rank tiers; else the participation tiers.
std::vector<RewardTier> tiersFor(const RankingEvent& event, int rank) {
    auto pick = [&event](auto matches) {
        std::vector<RewardTier> out;
        for (const auto& tier : event.rewards) {
            if (matches(tier.rank)) out.push_back(tier);
        }
        return out;
    };
    auto tiers = pick([rank](int tierRank) { return tierRank >= 1 && tierRank == rank; });
    if (tiers.empty() && rank % 10 == 0) tiers = pick([](int tierRank) { return tierRank < 0; });
    if (tiers.empty()) tiers = pick([](int tierRank) { return tierRank == 0; });
    return tiers;
}

}  // namespace

Api::Api(GameStore& store, std::filesystem::path assetDir) : store_(store), assetDir_(std::move(assetDir)) {}

Answer Api::handle(const RecordedRequest& request) {
    switch (request.endpoint) {
        case Endpoint::Catalog:
            return catalog();
        case Endpoint::Asset:
            return asset(request.path);
        case Endpoint::UserCreate:
            return createUser(request);
        case Endpoint::DiamondLog:
            return diamondLog(request);
        case Endpoint::BackupDownload:
            return backupDownload(request);
        case Endpoint::ReceiptValidate:
            return receiptValidate(request);
        case Endpoint::Unmatched:
            return notFound();
        default:
            break;
    }
    // Every other endpoint belongs to a user: a missing or unknown token is refused.
    const std::string token = request.queryValue("token").value_or("");
    const auto userId = store_.userForToken(token);
    if (!userId) return ng("invalid_token");
    switch (request.endpoint) {
        case Endpoint::UserGet:
            return getUser(*userId);
        case Endpoint::UserUpdate:
            return updateUser(*userId, request);
        case Endpoint::UserSavedata:
            return uploadSavedata(*userId, request);
        case Endpoint::Compensation:
            return compensation(*userId);
        case Endpoint::Overwrite:
            return overwrite(*userId);
        case Endpoint::RankingInfo:
            return rankingInfo(*userId);
        case Endpoint::RankingRewardIds:
            return rankingRewardIds(*userId);
        case Endpoint::RankingLog:
            return rankingLog(*userId, request);
        case Endpoint::RankingReward:
            return rankingReward(*userId, request);
        case Endpoint::RankingJoin:
            return rankingJoin(*userId, request);
        case Endpoint::RankingScore:
            return rankingScore(*userId, request);
        case Endpoint::BackupUpdated:
            return backupUpdated(*userId, token);
        case Endpoint::BackupUpload:
            return backupUpload(*userId, token, request);
        default:
            return notFound();
    }
}

Answer Api::catalog() {
    if (assetDir_.empty()) return notFound();
    auto bytes = readWholeFile(assetDir_ / "catalog.json");
    if (!bytes) return notFound();
    return {200, "application/json", std::move(*bytes)};
}

Answer Api::asset(const std::string& path) {
    static constexpr std::string_view prefix = "/assets/";
    if (assetDir_.empty() || !path.starts_with(prefix)) return notFound();
    const std::string name = path.substr(prefix.size());
    // Only plain names of files in the asset folder itself: nothing outside it can be reached.
    if (!isPlainFileName(name)) return notFound();
    auto bytes = readWholeFile(assetDir_ / name);
    if (!bytes) return notFound();
    return {200, name.ends_with(".json") ? "application/json" : "application/octet-stream", std::move(*bytes)};
}

Answer Api::createUser(const RecordedRequest& request) {
    const auto name = request.formValue("name");
    if (!name || name->empty()) return ng("invalid_request");
    const NewUser user = store_.createUser(*name);
    return ok([&user](Writer& w) {
        w.StartObject();
        key(w, "token");
        string(w, user.token);
        w.EndObject();
    });
}

Answer Api::getUser(std::int64_t userId) {
    const auto user = store_.user(userId);
    if (!user) return ng("invalid_token");
    return ok([&user](Writer& w) {
        w.StartObject();
        key(w, "ban");
        string(w, user->banned ? "1" : "0");
        w.EndObject();
    });
}

Answer Api::updateUser(std::int64_t userId, const RecordedRequest& request) {
    std::map<std::string, std::string> fields;
    for (const char* field : kProfileFields) {
        auto value = request.formValue(field);
        if (!value) return ng("invalid_request");
        fields[field] = *value;
    }
    store_.updateProfile(userId, fields);
    return okEmpty();
}

Answer Api::uploadSavedata(std::int64_t userId, const RecordedRequest& request) {
    const FilePart* part = request.file("savedata");
    if (part == nullptr || part->bytes.empty()) return ng("invalid_savedata");
    store_.storeSavedata(userId, part->bytes);
    return okEmpty();
}

Answer Api::compensation(std::int64_t userId) {
    const auto items = store_.takeCompensations(userId);
    return ok([&items](Writer& w) {
        w.StartArray();
        for (const auto& item : items) {
            w.StartObject();
            key(w, "diamond");
            decimal(w, item.diamond);
            key(w, "is_pay_diamond");
            decimal(w, item.isPayDiamond);
            w.EndObject();
        }
        w.EndArray();
    });
}

Answer Api::overwrite(std::int64_t userId) {
    const auto items = store_.takeOverwrites(userId);
    return ok([&items](Writer& w) {
        w.StartArray();
        for (const auto& item : items) {
            w.StartObject();
            key(w, "type");
            string(w, item.type);
            key(w, "key_name");
            string(w, item.keyName);
            key(w, "value");
            string(w, item.value);
            w.EndObject();
        }
        w.EndArray();
    });
}

// The diamond log accepts every record, also one made before the installation had a token (its
// user stays unknown) or one whose fields were lost: the game keeps a refused record at the head
// of its queue for good, and every later record would wait behind it.
Answer Api::diamondLog(const RecordedRequest& request) {
    std::map<std::string, std::string> fields(request.form.begin(), request.form.end());
    store_.addDiamondLog(store_.userForToken(request.queryValue("token").value_or("")), fields);
    return okEmpty();
}

Answer Api::rankingInfo(std::int64_t userId) {
    const auto event = store_.currentRankingEvent();
    const auto standings = event ? store_.standings(event->id) : std::vector<Standing>{};
    const std::int64_t at = store_.now();
    return ok([&](Writer& w) { writeRankingData(w, event ? &*event : nullptr, standings, userId, at); });
}

Answer Api::rankingRewardIds(std::int64_t userId) {
    const auto ids = store_.unclaimedRewards(userId);
    return ok([&ids](Writer& w) {
        w.StartArray();
        for (std::int64_t id : ids) {
            w.StartObject();
            key(w, "ranking_id");
            decimal(w, id);
            w.EndObject();
        }
        w.EndArray();
    });
}

Answer Api::rankingLog(std::int64_t userId, const RecordedRequest& request) {
    const auto eventId = parseDecimal(request.queryValue("ranking_id"));
    const auto event = eventId ? store_.rankingEvent(*eventId) : std::nullopt;
    if (!event) return ng("ranking_not_found");
    if (store_.phase(*event) != RankingPhase::Finished) return ng("ranking_not_finished");
    if (!store_.entryOf(event->id, userId)) return ng("not_joined");
    const auto standings = store_.standings(event->id);
    const std::int64_t at = store_.now();
    return ok([&](Writer& w) { writeRankingData(w, &*event, standings, userId, at); });
}

Answer Api::rankingReward(std::int64_t userId, const RecordedRequest& request) {
    const auto eventId = parseDecimal(request.formValue("ranking_id"));
    const auto event = eventId ? store_.rankingEvent(*eventId) : std::nullopt;
    if (!event) return ng("ranking_not_found");
    if (store_.phase(*event) != RankingPhase::Finished) return ng("ranking_not_finished");
    const auto standings = store_.standings(event->id);
    const auto mine = std::find_if(standings.begin(), standings.end(),
                                   [userId](const Standing& standing) { return standing.userId == userId; });
    if (mine == standings.end()) return ng("not_joined");
    if (!store_.claim(event->id, userId)) return ng("already_claimed");
    const auto tiers = tiersFor(*event, mine->rank);
    return ok([&tiers](Writer& w) {
        w.StartArray();
        for (const auto& tier : tiers) {
            w.StartObject();
            key(w, "reward_type");
            decimal(w, tier.rewardType);
            key(w, "reward");
            decimal(w, tier.amount);
            w.EndObject();
        }
        w.EndArray();
    });
}

Answer Api::rankingJoin(std::int64_t userId, const RecordedRequest& request) {
    const auto eventId = parseDecimal(request.formValue("ranking_id"));
    const auto event = eventId ? store_.rankingEvent(*eventId) : std::nullopt;
    if (!event) return ng("ranking_not_found");
    if (store_.phase(*event) != RankingPhase::Open) return ng("ranking_closed");
    store_.join(event->id, userId);
    const auto standings = store_.standings(event->id);
    const std::int64_t at = store_.now();
    return ok([&](Writer& w) { writeRankingData(w, &*event, standings, userId, at); });
}

Answer Api::rankingScore(std::int64_t userId, const RecordedRequest& request) {
    const auto entryId = parseDecimal(request.formValue("user_ranking_id"));
    const auto entry = entryId ? store_.entry(*entryId) : std::nullopt;
    if (!entry || entry->second != userId) return ng("invalid_user_ranking");
    const auto score = parseDecimal(request.formValue("score"));
    const auto insert = request.formValue("insert");
    if (!score || *score < 0 || (insert != "0" && insert != "1")) return ng("invalid_request");
    const auto event = store_.rankingEvent(entry->first);
    if (!event || store_.phase(*event) != RankingPhase::Open) return ng("ranking_closed");
    // The game sends the growth of its counter since joining: the latest value is the score.
    store_.setScore(*entryId, *score);
    return ok([&](Writer& w) {
        w.StartObject();
        key(w, "user_ranking_id");
        decimal(w, *entryId);
        key(w, "score");
        decimal(w, *score);
        w.EndObject();
    });
}

Answer Api::backupUpdated(std::int64_t userId, const std::string& token) {
    const auto backup = store_.backupOf(userId, token);
    if (!backup) return ng("nothing_savedata");
    return ok([&backup](Writer& w) {
        w.StartObject();
        key(w, "updated_at");
        string(w, backup->updatedAt);
        key(w, "backup_id");
        string(w, backup->backupId);
        key(w, "backup_pass");
        string(w, backup->backupPass);
        w.EndObject();
    });
}

Answer Api::backupUpload(std::int64_t userId, const std::string& token, const RecordedRequest& request) {
    const FilePart* part = request.file("savedata");
    if (part == nullptr || part->bytes.empty()) return ng("invalid_savedata");
    const auto backup = store_.storeBackup(userId, token, part->bytes);
    return ok([&](Writer& w) {
        w.StartObject();
        key(w, "user_id");
        decimal(w, userId);
        key(w, "backup_id");
        string(w, backup.backupId);
        key(w, "backup_pass");
        string(w, backup.backupPass);
        key(w, "updated_at");
        string(w, backup.updatedAt);
        w.EndObject();
    });
}

Answer Api::backupDownload(const RecordedRequest& request) {
    const auto backupId = request.queryValue("backup_id");
    const auto backupPass = request.queryValue("backup_pass");
    if (!backupId || !backupPass) return ng("invalid_backup");
    auto bytes = store_.restoreBackup(*backupId, *backupPass);
    if (!bytes) return ng("invalid_backup");
    return {200, "application/octet-stream", std::move(*bytes)};
}

// There is no store to ask here: a receipt counts as valid when it is complete and its transaction
// was never validated before. The user is recorded when the token is known; the game sends the
// request whatever token it holds, and a payment already made must not hinge on it.
Answer Api::receiptValidate(const RecordedRequest& request) {
    ReceiptRecord receipt;
    receipt.transactionId = request.formValue("transaction_id").value_or("");
    receipt.os = request.formValue("os").value_or("");
    receipt.receipt = request.formValue("receipt").value_or("");
    receipt.signature = request.formValue("signature").value_or("");
    if (receipt.transactionId.empty() || receipt.receipt.empty() || receipt.os != "2") return ng("invalid_receipt");
    receipt.userId = store_.userForToken(request.queryValue("token").value_or(""));
    if (!store_.addReceipt(receipt)) return ng("duplicate_transaction");
    return ok([&receipt](Writer& w) {
        w.StartObject();
        key(w, "transaction_id");
        string(w, receipt.transactionId);
        w.EndObject();
    });
}

}  // namespace gameserver
