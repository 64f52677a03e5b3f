#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

// The server's storage, one SQLite file in the data folder: users (tokens kept only as digests),
// their profile figures and last uploaded save data, compensation and overwrite queues, the
// diamond log, ranking events with entries, scores and claimed rewards, backups and validated
// receipts. Every operation is one transaction, safe to call from any thread.
namespace gameserver {

// Seconds since the epoch, as the server's clock gives them.
using ClockFunction = std::function<std::int64_t()>;

struct NewUser {
    std::int64_t id = 0;
    std::string token;  // handed out once; the store keeps only its digest
};

struct UserRecord {
    std::int64_t id = 0;
    std::string name;
    bool banned = false;
    std::map<std::string, std::string> profile;  // the last profile fields received
};

struct Compensation {
    std::int64_t diamond = 0;
    int isPayDiamond = 0;  // 0 free diamonds, 1 bought diamonds
};

struct Overwrite {
    std::string type;  // "int", "text" or "cpp_int"
    std::string keyName;
    std::string value;
};

struct DiamondLogRecord {
    std::optional<std::int64_t> userId;  // empty when the token was empty or unknown
    std::map<std::string, std::string> fields;
    std::int64_t receivedAt = 0;
};

struct RewardTier {
    int rank = 0;        // >= 1 that rank, 0 participation, < 0 every rank ending in 0
    int rewardType = 1;  // 1 diamonds, 2 relics
    std::int64_t amount = 0;
};

struct RankingEvent {
    std::int64_t id = 0;  // 0 lets the store choose
    int type = 0;         // 0 taps, 1 prestiges
    std::int64_t startAt = 0;
    std::int64_t endAt = 0;
    std::int64_t aggregateAt = 0;
    std::vector<RewardTier> rewards;
};

enum class RankingPhase { Upcoming, Open, Aggregating, Finished };

struct Standing {
    std::int64_t entryId = 0;
    std::int64_t userId = 0;
    std::string name;
    std::int64_t score = 0;
    int rank = 0;  // ties share a rank (1, 2, 2, 4)
};

struct BackupCredentials {
    std::string backupId;    // 12 characters
    std::string backupPass;  // 5 characters
    std::string updatedAt;   // "YYYY-MM-DD hh:mm:ss", UTC
};

struct ReceiptRecord {
    std::string transactionId;
    std::optional<std::int64_t> userId;
    std::string os;
    std::string receipt;
    std::string signature;
};

class GameStore {
public:
    GameStore(const std::filesystem::path& file, ClockFunction clock);
    ~GameStore();
    GameStore(const GameStore&) = delete;
    GameStore& operator=(const GameStore&) = delete;

    std::int64_t now() const { return clock_(); }

    // Users.
    NewUser createUser(const std::string& name);
    std::optional<std::int64_t> userForToken(std::string_view token);
    std::optional<UserRecord> user(std::int64_t userId);
    void setBanned(std::int64_t userId, bool banned);
    void updateProfile(std::int64_t userId, const std::map<std::string, std::string>& fields);
    void storeSavedata(std::int64_t userId, const std::string& bytes);
    std::optional<std::string> savedata(std::int64_t userId);

    // Queues the client never acknowledges: each element is delivered once.
    void addCompensation(std::int64_t userId, std::int64_t diamond, int isPayDiamond);
    std::vector<Compensation> takeCompensations(std::int64_t userId);
    std::size_t pendingCompensations(std::int64_t userId);
    void addOverwrite(std::int64_t userId, const Overwrite& overwrite);
    std::vector<Overwrite> takeOverwrites(std::int64_t userId);
    std::size_t pendingOverwrites(std::int64_t userId);

    void addDiamondLog(std::optional<std::int64_t> userId, const std::map<std::string, std::string>& fields);
    std::vector<DiamondLogRecord> diamondLogs();

    // Ranking events. The phase follows the clock: open from start to end (both included),
    // aggregating after the end and before the aggregation time, finished from then on.
    std::int64_t addRankingEvent(const RankingEvent& event);
    std::optional<RankingEvent> rankingEvent(std::int64_t eventId);
    RankingPhase phase(const RankingEvent& event) const;
    // The event a player sees now: the latest-starting event that is open or aggregating.
    std::optional<RankingEvent> currentRankingEvent();
    std::optional<std::int64_t> entryOf(std::int64_t eventId, std::int64_t userId);
    // Joins once: a second join gives the same entry.
    std::int64_t join(std::int64_t eventId, std::int64_t userId);
    // The event and owner of an entry.
    std::optional<std::pair<std::int64_t, std::int64_t>> entry(std::int64_t entryId);
    void setScore(std::int64_t entryId, std::int64_t score);
    std::vector<Standing> standings(std::int64_t eventId);
    // Finished events the user joined and has not claimed, ascending.
    std::vector<std::int64_t> unclaimedRewards(std::int64_t userId);
    // Records the claim; false when it was claimed before.
    [[nodiscard]] bool claim(std::int64_t eventId, std::int64_t userId);

    // Backups: one per user, replaced by each upload; the ID and password stay those first issued.
    // The password is kept as a salted hash and, for showing it to its owner again, sealed under
    // a key derived from the owner's token.
    BackupCredentials storeBackup(std::int64_t userId, std::string_view token, const std::string& bytes);
    // Seeds a backup with chosen credentials (tests); replaces the user's backup.
    BackupCredentials storeBackup(std::int64_t userId, std::string_view token, const std::string& bytes,
                                  const std::string& backupId, const std::string& backupPass);
    std::optional<BackupCredentials> backupOf(std::int64_t userId, std::string_view token);
    // The backup's bytes when the ID and password match.
    std::optional<std::string> restoreBackup(const std::string& backupId, const std::string& backupPass);

    // Receipts: false when the transaction was validated before.
    [[nodiscard]] bool addReceipt(const ReceiptRecord& receipt);
    std::vector<ReceiptRecord> receipts();

    static std::string formatTime(std::int64_t epochSeconds);

private:
    class Statement;
    class Transaction;
    void exec(const char* sql);
    std::optional<std::int64_t> backupUser(const std::string& backupId);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    ClockFunction clock_;
};

}  // namespace gameserver
