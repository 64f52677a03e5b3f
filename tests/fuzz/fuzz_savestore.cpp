// The save store reading a save.db that holds arbitrary values in savedata_int and savedata_text
// (a restored backup can hold anything): every typed read in every mode, then a flush.
// Input: records of [table: 0 int, else text][type: 0 integer, 1 real, 2 text, 3 blob, 4 null]
// [key length][key][value length][value], as long as the bytes last.
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/online/KvlAPI.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Deriving from SaveDataManager gives each input a store object of its own, where other code goes
// through getInstance().
class FuzzStore : public SaveDataManager {
public:
    FuzzStore() { setDatabaseKey(""); }  // a plain file: the codec has its own target
};

// A cursor over the unread input. Both readers check the remaining size first and, when it is too
// small, return false without moving.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    bool take(std::size_t n, std::string& out) {
        if (n > size) return false;
        out.assign(reinterpret_cast<const char*>(data), n);
        data += n;
        size -= n;
        return true;
    }
    bool byte(std::uint8_t& out) {
        if (size == 0) return false;
        out = *data++;
        --size;
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        engine::FileUtils::getInstance()->setWritablePath(fuzz::scratch().string() + "/");
        return true;
    }();
    (void)ready;
    // The writable path must be set before this point, and the manager must let go of the file
    // before it is deleted. Each input then starts from an empty database.
    const std::string path = KvlAPI::getSaveDbPath();
    SQLiteManager::getInstance()->close(path);
    std::filesystem::remove(path);

    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The transaction opened here stays open across all the inserts and ends with the COMMIT after
    // the loop.
    sqlite3_exec(db,
                 "BEGIN; CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER);"
                 "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT);"
                 "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\");"
                 "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\");",
                 nullptr, nullptr, nullptr);
    std::vector<std::string> keys;
    Reader in{data, size};
    std::uint8_t table = 0, type = 0, keyLength = 0, valueLength = 0;
    std::string key, value;
    // The short-circuit order is the record format. A record cut short anywhere ends the loop
    // before anything is inserted, and lengths of one byte keep keys and values to 255 bytes.
    while (in.byte(table) && in.byte(type) && in.byte(keyLength) && in.take(keyLength, key) && in.byte(valueLength) &&
           in.take(valueLength, value)) {
        sqlite3_stmt* stmt = nullptr;
        // Keys are unique in each table, so a repeated key replaces its earlier row instead of
        // failing.
        sqlite3_prepare_v2(db,
                           table == 0 ? "INSERT OR REPLACE INTO savedata_int VALUES (?, ?)"
                                      : "INSERT OR REPLACE INTO savedata_text VALUES (?, ?)",
                           -1, &stmt, nullptr);
        sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        std::int64_t integer = 0;
        double real = 0;
        // Packs up to eight bytes, the first one highest: bytes 01 02 give 258, and an empty value
        // gives 0. The shift is done unsigned, and the cast of the character stops sign extension
        // from overwriting the higher bits.
        for (std::size_t i = 0; i < value.size() && i < 8; ++i) {
            integer = static_cast<std::int64_t>((static_cast<std::uint64_t>(integer) << 8) |
                                                static_cast<std::uint8_t>(value[i]));
        }
        // The same 64 bits are reinterpreted as a double, so infinities and NaN can come up too.
        // SQLite stores a bound NaN as NULL.
        std::memcpy(&real, &integer, sizeof real);
        // The remainder maps every byte to a kind, so 7 binds text. Column affinity may still
        // convert the value: numeric text becomes a number in savedata_int, while a blob stays a
        // blob.
        switch (type % 5) {
            case 0:
                sqlite3_bind_int64(stmt, 2, integer);
                break;
            case 1:
                sqlite3_bind_double(stmt, 2, real);
                break;
            case 2:
                sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
                break;
            case 3:
                sqlite3_bind_blob(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
                break;
            default:
                sqlite3_bind_null(stmt, 2);
        }
        sqlite3_step(stmt);
        sqlite3_finalize(stmt);
        keys.push_back(key);
        // A row under a suffixed key also gets its base name queued, so the reads below ask for
        // the name without the suffix even if no row carries it.
        if (key.size() > 5 && key.compare(key.size() - 5, 5, SaveKeys::BIG_EXPONENT_SUFFIX) == 0)
            keys.push_back(key.substr(0, key.size() - 5));
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    // Constructed only once the file is committed and closed.
    FuzzStore store;
    for (const std::string& k : keys) {
        for (auto method : {SaveDataManager::READ_DATABASE, SaveDataManager::READ_CACHED}) {
            // All four types are asked of every key, whichever table or kind it was stored with,
            // so mismatched values get read as well.
            store.get(k, 0, method);
            store.getInt64(k, 0, method);
            store.get(k, std::string(), method);
            store.get(k, SaveDataManager::BigInt(0), method);
        }
    }
    // The typed reads the game makes at start.
    store.getGold();
    store.getDiamondCount(true);
    store.getRelicCount();
    store.getTotalPlayingTime();
    store.getBackGroundStartTime();
    store.getToken();
    store.getRankingScore(0, 10);
    store.getAchievementProgress(2);
    // Leaves a changed value for the flush that follows, based on whatever gold was read from the
    // input.
    store.setGold(store.getGold() + 1);
    store.confirmSQLite();
    SQLiteManager::getInstance()->close(path);
    return 0;
}
