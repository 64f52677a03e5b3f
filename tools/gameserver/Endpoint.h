#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every route the server answers, with the method and the exact path the game sends. Paths are
// matched exactly: some end in "/" and some do not, and the game does not follow redirects.
namespace gameserver {

enum class Endpoint {
    Catalog,           // GET  catalog.json
    UserCreate,        // POST api/user/
    UserGet,           // GET  api/user/
    UserUpdate,        // POST api/user/update/
    UserSavedata,      // POST api/user/savedata/
    Compensation,      // GET  api/compensation/
    Overwrite,         // GET  api/savedata
    DiamondLog,        // POST api/diamondlog/
    RankingInfo,       // GET  api/ranking
    RankingRewardIds,  // GET  api/ranking/reward
    RankingLog,        // GET  api/ranking/log
    RankingReward,     // POST api/ranking/reward
    RankingJoin,       // POST api/ranking/join
    RankingScore,      // POST api/ranking/score
    BackupUpdated,     // GET  api/backupsavedata/updated
    BackupUpload,      // POST api/backupsavedata
    BackupDownload,    // GET  api/backupsavedata
    ReceiptValidate,   // POST api/receipt/validate
    Asset,             // GET  assets/<archive name> (the asset server)
    Unmatched,         // anything else (answered 404)
};

struct EndpointInfo {
    Endpoint endpoint;
    const char* name;    // short name used by the program's flags, e.g. "ranking.reward"
    const char* method;  // "GET" or "POST"
    const char* path;    // without the leading "/", e.g. "api/ranking/reward"
};

// Every endpoint but Unmatched, in the order of the enumeration.
const std::vector<EndpointInfo>& endpoints();
const EndpointInfo& info(Endpoint endpoint);
std::string_view name(Endpoint endpoint);

// Accepts a short name ("ranking.reward") or a method and path ("POST api/ranking/reward").
std::optional<Endpoint> endpointFromName(std::string_view text);

}  // namespace gameserver
