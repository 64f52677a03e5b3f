#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/RequestQueueEntry.h"
#include "game/core/SQLite.h"
#include "game/core/Singleton.h"

// The one store of all player progress and settings, by text key, in three kinds: int, text and
// big integer. Reads go through a cache per kind; writes change the cache and mark the key dirty;
// confirmSQLite writes every dirty key into save.db and commits.
//
// The store opens no file until the save database has been created or found (AppSetting::initSaveDb,
// or a save.db present on disk, AppSetting::isSaveDbPresent): before that, reads answer their defaults without caching
// and flushes do nothing, so nothing can leave an empty save.db behind.
//
// Storage failures stop at this store's edge, nothing is thrown to the game: a flush that fails
// keeps its keys dirty for the next one, which may succeed (a full disk that got room again). A read
// that fails answers the cached value (or the default), and from then on nothing more is written
// into the file in this run, since the game may now hold values that were never the file's. A file
// found damaged (SQLite says corrupt, or not a database) is not read any more either. The listener
// hears when the save stops being written and when it is written again.
class SaveDataManager : public Singleton<SaveDataManager> {
    friend class Singleton<SaveDataManager>;

public:
    using BigInt = boost::multiprecision::cpp_int;
    using TimePoint = std::chrono::system_clock::time_point;

    enum Method {
        READ_CACHED = 0,             // cache, else database; a missing row caches the default
        READ_DATABASE = 1,           // database (the cache for a key not flushed yet); caches what it finds
        READ_OR_CREATE = 2,          // as READ_CACHED, but a missing row is set to the default (dirty)
        READ_CACHED_NO_DEFAULT = 3,  // as READ_CACHED, but the default is not cached
    };

    ~SaveDataManager() override = default;

    // ---- generic operations ----
    int get(std::string_view key, int defaultValue, Method method = READ_CACHED);
    std::string get(std::string_view key, const std::string& defaultValue, Method method = READ_CACHED);
    std::string get(std::string_view key, const char* defaultValue, Method method = READ_CACHED);
    BigInt get(std::string_view key, const BigInt& defaultValue, Method method = READ_CACHED);
    // An int key read whole: epoch seconds and other values past 32 bits.
    std::int64_t getInt64(std::string_view key, std::int64_t defaultValue, Method method = READ_CACHED);

    void set(std::string_view key, int value);
    void set(std::string_view key, const std::string& value);
    void set(std::string_view key, const char* value);
    void set(std::string_view key, const BigInt& value);
    void setInt64(std::string_view key, std::int64_t value);

    // The key is the prefix followed by the decimal id. The setter takes the value before the id.
    int getWithId(std::string_view prefix, int defaultValue, int id, Method method = READ_CACHED);
    std::string getWithId(std::string_view prefix, const std::string& defaultValue, int id,
                          Method method = READ_CACHED);
    BigInt getWithId(std::string_view prefix, const BigInt& defaultValue, int id, Method method = READ_CACHED);
    void setWithId(std::string_view prefix, int value, int id);
    void setWithId(std::string_view prefix, const std::string& value, int id);
    void setWithId(std::string_view prefix, const BigInt& value, int id);

    // The flush: writes every dirty key, commits and begins the next transaction. Returns SQLITE_OK,
    // or SQLite's error code when a write or the commit failed: nothing of the flush reaches the
    // file, and every key stays dirty (listed once) for the next flush. The first failure is logged
    // at once, later ones in a row at most once a minute with their count. Once writing stopped for
    // good (a failed read, a damaged file), nothing is written and the result is the code of that
    // failure (SQLITE_CORRUPT for a damaged file).
    int confirmSQLite();

    // Whether flushes reach save.db: false from a failed flush to the next one that succeeds, and
    // for good after a failed read or once the file was found damaged.
    bool isWriting() const { return writing; }
    // Told once when flushing starts failing (writing false, with the reason) and once when a flush
    // succeeds again (writing true, empty reason). Called on the game thread, inside the flush or read.
    using FlushStateListener = std::function<void(bool writing, const std::string& reason)>;
    void setFlushStateListener(FlushStateListener listener) { flushStateListener = std::move(listener); }
    // True once save.db was found damaged in this run; it is neither read nor written from then on.
    bool isSaveDbDamaged() const { return saveDbDamaged; }
    void setSaveDbDamaged(const std::string& reason);

    SQLite* getSQLite();
    std::unique_ptr<_SQLiteStmt> stmtLoad(SQLite* db, const std::string& key, const std::string& kind);
    // A one-off write of a row; the flush itself runs the same two statements prepared once.
    std::unique_ptr<_SQLiteStmt> stmtSave(SQLite* db, const std::string& key, const std::string& kind);

    // ---- the save database's presence ----
    // True once save.db has been created (setSaveDbReady) or is present (AppSetting::isSaveDbPresent).
    bool isSaveDbReady();
    void setSaveDbReady();
    // The key of save.db and request_queue.db: the build setting, unless a test or tool sets its own.
    const std::string& getDatabaseKey() const { return databaseKey; }
    void setDatabaseKey(const std::string& key) { databaseKey = key; }

    // ---- typed operations ----
    std::string getToken();
    bool isFirstBoot();
    bool isPrestiged();
    void setIsFirstBoot();
    void setPrestiged();
    void setRelicCount(const BigInt& count);
    BigInt getRelicCount();
    void setGold(const BigInt& gold);
    BigInt getGold();
    void setBackgroundGold(const BigInt& gold);
    BigInt getBackgroundGold();
    void setDiamondCount(const BigInt& count);
    BigInt getDiamondCount(bool fromDatabase);
    void setPurchasedDiamondCount(const BigInt& count);
    BigInt getPurchasedDiamondCount();
    void setFreeDiamondCount(const BigInt& count);
    BigInt getFreeDiamondCount();
    void setAchievementProgress(int type, const BigInt& progress);
    BigInt getAchievementProgress(int type);
    void setAchievementAcquired(int type, int level);
    int getAchievementAcquired(int type);
    void setMaxGoldSinceStart(const BigInt& gold);
    BigInt getMaxGoldSinceStart();
    void setMaxPlayerLvSinceStart(int level);
    int getMaxPlayerLvSinceStart();
    void setMaxTotalAtkLvSinceStart(int level);
    int getMaxTotalAtkLvSinceStart();
    void setMaxTotalArmorLvSinceStart(int level);
    int getMaxTotalArmorLvSinceStart();
    void setMaxMissonSinceStart(int mission);
    int getMaxMissonSinceStart();
    void setEffectLevel(int level);
    int getEffectLevel();
    void setBanned(bool banned);
    bool getBanned();
    void setLanguageType(int code);
    // The saved display language; the first read stores the device's language code given here.
    int getLanguageType(int deviceLanguageCode);
    void setTotalPlayingTime(std::chrono::duration<double> seconds);
    std::chrono::seconds getTotalPlayingTime();
    void setTimePoint(const std::string& key, TimePoint point);
    TimePoint getTimePoint(const std::string& key);
    void setBackGroundStartTime();
    TimePoint getBackGroundStartTime();
    void setRankingInitialScore(int rankingType, int score);
    std::optional<int> getRankingInitialScore(int rankingType);
    int getRankingScore(int rankingType, int currentCounter);
    int getPurchasedNum(const std::string& productId);
    void addPurchasedNum(const std::string& productId);
    void setArtifactSeed(unsigned int seed);
    unsigned int getArtifactSeed();
    bool isExemptedFromVideo();

    // ---- the request queue (request_queue.db, same key) ----
    // A new connection, already inside a transaction; closed when the last reference goes.
    std::shared_ptr<SQLite> getLogSQLite();
    // Their storage failures are logged here and not thrown, as with the save data: a full disk or
    // a damaged request_queue.db costs the request, not the game.
    // Appends a request; an empty requiredAt stores SQLite's local date and time. Committed on return;
    // false when it could not be stored (the queue is as it was).
    [[nodiscard]] bool pushRequestQueue(const std::string& kind, const std::string& method, const std::string& url,
                                        const RequestQueueMap& query, const RequestQueueMap& param,
                                        const std::string& requiredAt);
    // The oldest request, or nothing when the queue is empty or cannot be read.
    std::optional<RequestQueueEntry> getFirstRequestQueue();
    // Removes a request; an unknown id changes nothing. Committed on return; false when the removal
    // could not be stored (the request stays queued and is sent again).
    [[nodiscard]] bool deleteRequestQueue(std::int64_t id);

    // The two rows of a big value: the leading nine characters of its decimal form as a mantissa,
    // and the power of ten that was cut off.
    struct BigRows {
        std::int32_t mantissa = 0;
        std::int32_t exponent = 0;
    };
    static BigRows encodeBig(const BigInt& value);
    static BigInt decodeBig(std::int32_t mantissa, std::int32_t exponent);

protected:
    SaveDataManager();

private:
    // The caches are looked up by a view of the key, so that a read builds no key text.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };
    template <typename T>
    using Cache = std::unordered_map<std::string, T, KeyHash, std::equal_to<>>;
    template <typename T>
    static void store(Cache<T>& cache, std::string_view key, const T& value);

    bool isDirty(const std::vector<std::string>& dirtyKeys, std::string_view key) const;
    void writeDirtyKeys(SQLite* db);
    // One read through the cache: load() reads the file (an empty answer: no row) and may throw.
    template <typename T, typename Load, typename Create>
    T read(Cache<T>& cache, const std::vector<std::string>& dirtyKeys, std::string_view key, const T& defaultValue,
           Method method, Load load, Create create);
    void readFailed(std::string_view key, const SQLiteError& failure);
    int flushFailed(int code, const std::string& message);
    void flushSucceeded();
    void compactDirtyKeys();
    void stopWriting(int code, const std::string& reason);
    void tellFlushState(bool nowWriting, const std::string& reason);

    Cache<std::int64_t> intCache;
    Cache<std::string> textCache;
    Cache<BigInt> bigCache;
    std::vector<std::string> dirtyIntKeys;
    std::vector<std::string> dirtyTextKeys;
    std::vector<std::string> dirtyBigKeys;

    bool saveDbReady = false;
    std::string databaseKey;

    bool writing = true;
    bool writesStopped = false;  // for good in this run
    int stopCode = SQLITE_OK;    // what confirmSQLite answers then
    bool saveDbDamaged = false;
    int failedFlushes = 0;            // failed flushes in a row
    std::int64_t lastFailureLog = 0;  // engine clock, nanoseconds
    FlushStateListener flushStateListener;
};
