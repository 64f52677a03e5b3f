#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/online/Http.h"

// The game-server client: a class of static functions and static state, never instantiated.
//
// Every endpoint function is called on the game thread, builds one request (or, for the diamond
// log, one row of the persistent request queue), starts it through mlt::Http and returns at once.
// Its answer is handled on the game thread: it changes save data or the static state below, posts
// an event or calls the caller's callback. A callback that holds no function is skipped.
//
// The token (save text "token") travels as the query entry "token". Endpoints that need one send
// nothing while none is stored; createUserData sends only then; getUserData and verifyReceipt send
// whatever is stored; fetchCatalog and loadBackupSavedata send none. The token, backup passwords
// and keys never reach the log: log lines carry paths, never full URLs.
class KvlAPI {
public:
    KvlAPI() = delete;

    enum RequestQueueKind { Catalog = 0, UserUpdate = 1, Diamond = 2 };

    // The "type" of a diamond-log record. 5 is not used.
    enum DiamondUpdateDescription {
        PURCHASE_START = 1,
        PURCHASE_SUCCESS = 2,
        PURCHASE_FAILURE = 3,
        DIAMOND_USE = 4,
        COMPENSATION = 6,
    };

    enum BanStatus { NOT_BANNED = 0, BANNED = 1 };

    using BigInt = boost::multiprecision::cpp_int;
    using StringMap = std::map<std::string, std::string>;
    using PathCallback = std::function<void(const std::string& path)>;
    using BanCallback = std::function<void(BanStatus status)>;
    using DoneCallback = std::function<void()>;
    using FlagCallback = std::function<void(bool value)>;
    using TextCallback = std::function<void(const std::string& body)>;
    using BackupInfoCallback =
        std::function<void(const std::string& backupId, const std::string& backupPass, const std::string& updateTime)>;

    // The platform code sent as "os".
    static constexpr const char* osCode = "2";

    // ---- static state (game thread only; nothing of it is persisted) ----
    static int userRanking;                       // the player's entry in the current ranking event; 0 none
    static std::vector<int> rankingIdsForReward;  // finished events with an unclaimed reward, ascending
    static std::string rankingInfo;               // the whole last ranking answer, or empty
    static bool requestQueueSending;              // the request queue is being sent

    // ---- frame ----
    static std::string getRequestQueueKindString(int kind);   // "" outside 0..2
    static int getRequestQueueKind(const std::string& kind);  // -1 for any other text (case matters)

    // The writable folder (with its trailing separator) followed by the file name.
    static std::string getDataDbPath();
    static std::string getSaveDbPath();
    static std::string getRequestQueueDbPath();

    // The game server's base URL (build setting or its run-time override), ending in "/".
    static std::string getBaseUrl();

    // Decimal text as the server sends counts and ids: leading blanks skipped, an optional sign,
    // the digits up to the first other character; no digits gives 0. Values beyond the type's
    // range are clamped to it.
    static std::int64_t readDecimal(std::string_view text);
    static int readInt(std::string_view text);
    static BigInt readBigInt(std::string_view text);

    // The server's "YYYY-MM-DD hh:mm:ss" as shown to the player: '-' becomes '/', and the last
    // three characters (the seconds) are dropped.
    static std::string toDisplayTime(const std::string& updatedAt);

    // ---- asset catalog ----
    // Fetches "catalog.json" into the cache folder and calls back with its path. On failure a
    // non-empty cached copy is used; without one the fetch is repeated every second, without limit.
    static void fetchCatalog(PathCallback callback);

    // ---- user, save data, compensation, overwrite ----
    static void createUserData();
    static void getUserData(BanCallback callback);
    static void updateUserSetting(DoneCallback callback);
    static void sendUserData();
    static void getCompensation();
    // Calls back exactly once: true only for an applied ok answer.
    static void getOverwrite(FlagCallback callback);

    // ---- request queue and diamond log ----
    static void updateDiamond(DiamondUpdateDescription description, const std::string& beforePay,
                              const std::string& beforeFree);
    static void sendAllRequestQueue(bool force);

    // ---- rankings ----
    static void getRankingInfo(FlagCallback callback);
    static void getRankingIdsForReward(FlagCallback callback);
    static void getRankingResult(TextCallback callback);
    static void postRewardWithRankingId(TextCallback callback);
    // Claims the reward of that event (nothing for id 0).
    static void postRewardWithRankingId(int rankingId, TextCallback callback);
    static void joinRanking(int rankingId, TextCallback callback);
    static void sendRankingScore(int score, bool insert);
    static bool initRankingScore();

    // ---- backup and restore ----
    // Each upload ends in exactly one FinishUpdateSavedata, each restore in one FinishDownloadSavedata.
    static void updateBackupSavedata();
    static void getLastUpdateTime(BackupInfoCallback callback);
    static void loadBackupSavedata(const std::string& backupId, const std::string& backupPass);

    // ---- receipt validation ----
    // Calls back exactly once: true when the server answered the status "ok".
    static void verifyReceipt(const std::string& transactionId, const std::string& receipt,
                              const std::string& signature, FlagCallback callback);

private:
    static std::string getToken();
    // Starts one request to base URL + path.
    static void send(mlt::Http::Method method, const std::string& path, const StringMap& query, const StringMap& form,
                     const StringMap& files, mlt::Http::SuccessCallback success, mlt::Http::ErrorCallback error);
    static StringMap tokenQuery(const std::string& token);
};
