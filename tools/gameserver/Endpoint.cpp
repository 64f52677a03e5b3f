#include "tools/gameserver/Endpoint.h"

namespace gameserver {

const std::vector<EndpointInfo>& endpoints() {
    static const std::vector<EndpointInfo> table = {
        {Endpoint::Catalog, "catalog", "GET", "catalog.json"},
        {Endpoint::UserCreate, "user.create", "POST", "api/user/"},
        {Endpoint::UserGet, "user.get", "GET", "api/user/"},
        {Endpoint::UserUpdate, "user.update", "POST", "api/user/update/"},
        {Endpoint::UserSavedata, "user.savedata", "POST", "api/user/savedata/"},
        {Endpoint::Compensation, "compensation", "GET", "api/compensation/"},
        {Endpoint::Overwrite, "overwrite", "GET", "api/savedata"},
        {Endpoint::DiamondLog, "diamondlog", "POST", "api/diamondlog/"},
        {Endpoint::RankingInfo, "ranking", "GET", "api/ranking"},
        {Endpoint::RankingRewardIds, "ranking.reward_ids", "GET", "api/ranking/reward"},
        {Endpoint::RankingLog, "ranking.log", "GET", "api/ranking/log"},
        {Endpoint::RankingReward, "ranking.reward", "POST", "api/ranking/reward"},
        {Endpoint::RankingJoin, "ranking.join", "POST", "api/ranking/join"},
        {Endpoint::RankingScore, "ranking.score", "POST", "api/ranking/score"},
        {Endpoint::BackupUpdated, "backup.updated", "GET", "api/backupsavedata/updated"},
        {Endpoint::BackupUpload, "backup.upload", "POST", "api/backupsavedata"},
        {Endpoint::BackupDownload, "backup.download", "GET", "api/backupsavedata"},
        {Endpoint::ReceiptValidate, "receipt.validate", "POST", "api/receipt/validate"},
        {Endpoint::Asset, "asset", "GET", "assets/"},
    };
    return table;
}

const EndpointInfo& info(Endpoint endpoint) {
    static const EndpointInfo unmatched{Endpoint::Unmatched, "unmatched", "", ""};
    for (const auto& entry : endpoints()) {
        if (entry.endpoint == endpoint) return entry;
    }
    return unmatched;
}

std::string_view name(Endpoint endpoint) { return info(endpoint).name; }

std::optional<Endpoint> endpointFromName(std::string_view text) {
    for (const auto& entry : endpoints()) {
        if (text == entry.name) return entry.endpoint;
        const std::string methodAndPath = std::string(entry.method) + " " + entry.path;
        if (text == methodAndPath) return entry.endpoint;
    }
    return std::nullopt;
}

}  // namespace gameserver
