#pragma once

#include <filesystem>
#include <string>

#include "tools/gameserver/GameServer.h"
#include "tools/gameserver/GameStore.h"

// What each endpoint does with a request and what it answers. Game-server answers are the JSON
// envelope {"status": ..., "data": ...} with counts, ids and amounts as decimal texts; refusals
// carry the status "ng" and a reason text as "data". The catalog, the archives and a restored
// backup go back as raw bytes.
namespace gameserver {

struct Answer {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

class Api {
public:
    Api(GameStore& store, std::filesystem::path assetDir);
    Answer handle(const RecordedRequest& request);

private:
    Answer catalog();
    Answer asset(const std::string& path);
    Answer createUser(const RecordedRequest& request);
    Answer getUser(std::int64_t userId);
    Answer updateUser(std::int64_t userId, const RecordedRequest& request);
    Answer uploadSavedata(std::int64_t userId, const RecordedRequest& request);
    Answer compensation(std::int64_t userId);
    Answer overwrite(std::int64_t userId);
    Answer diamondLog(const RecordedRequest& request);
    Answer rankingInfo(std::int64_t userId);
    Answer rankingRewardIds(std::int64_t userId);
    Answer rankingLog(std::int64_t userId, const RecordedRequest& request);
    Answer rankingReward(std::int64_t userId, const RecordedRequest& request);
    Answer rankingJoin(std::int64_t userId, const RecordedRequest& request);
    Answer rankingScore(std::int64_t userId, const RecordedRequest& request);
    Answer backupUpdated(std::int64_t userId, const std::string& token);
    Answer backupUpload(std::int64_t userId, const std::string& token, const RecordedRequest& request);
    Answer backupDownload(const RecordedRequest& request);
    Answer receiptValidate(const RecordedRequest& request);

    GameStore& store_;
    std::filesystem::path assetDir_;
};

}  // namespace gameserver
