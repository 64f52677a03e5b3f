/*
 * Keeps the player's save as key and value pairs in memory and moves them to and from two tables,
 * savedata_int and savedata_text. Reads go through read(), which answers from a cache per value
 * type or loads the row. Writes change the cache and list the key as dirty; confirmSQLite later
 * writes the listed keys in one transaction and clears the lists only once the commit succeeds. A
 * failed flush keeps the keys for the next one, while a failed read or a damaged file stops
 * writing and leaves the caches to answer. The typed operations further down build on these calls.
 */
#include "game/core/SaveDataManager.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <unordered_set>

#include "config/Settings.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "game/core/AppSetting.h"
#include "game/core/DatabasePaths.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"

namespace {

// These complete the table name savedata_int or savedata_text. They are joined into the SQL text,
// where a table name can't be bound as a parameter, so a kind must come from here and not from
// outside data.
const std::string kInt = "int";
const std::string kText = "text";

// The largest exponent a stored big value may have: far beyond the largest amount the game
// names (10^636), small enough to compute at once.
constexpr std::int32_t kMaxBigExponent = 1000;

// Callers post this after their set, so a listener that reads the achievement back finds the new
// value. Without an event manager the notice is dropped.
void postAchievementNotice() {
    if (EventManager* bus = EventManager::getInstance())
        bus->sendEvent(std::make_shared<AchievementNoticeUpdateEvent>());
}

}  // namespace

// Only the key is fetched here; the file is opened by the first read or flush that needs it.
SaveDataManager::SaveDataManager() : databaseKey(kvlma::settings::saveDbKey()) {}

// ---- presence of the save database -----------------------------------------------------------

bool SaveDataManager::isSaveDbReady() {
    // A latch: once the file has been seen, AppSetting is not asked again. Until then reads return
    // their defaults without caching them, and flushes write nothing.
    if (!saveDbReady && AppSetting::isSaveDbPresent()) saveDbReady = true;
    return saveDbReady;
}

// Skips the presence check from now on. Keys set before this call are still dirty, so the next
// flush writes them.
void SaveDataManager::setSaveDbReady() { saveDbReady = true; }

// ---- statements ------------------------------------------------------------------------------

SQLite* SaveDataManager::getSQLite() { return SQLiteManager::getInstance()->open(DatabasePaths::save(), databaseKey); }

// Returns the statement already stepped once: count() is 0 when the key has no row, otherwise the
// value column is ready to read. The key is bound, but the kind goes straight into the SQL.
std::unique_ptr<_SQLiteStmt> SaveDataManager::stmtLoad(SQLite* db, const std::string& key, const std::string& kind) {
    auto stmt = db->prepare("SELECT value FROM savedata_" + kind + " WHERE key = ?");
    stmt->bind_index(stmt->nextBindIndex++, key);
    stmt->nextBindIndex = 1;
    stmt->exec();
    return stmt;
}

// Makes sure the row exists, with 0 as a placeholder that OR IGNORE keeps from replacing a present
// value. The returned UPDATE is not yet bound or run: the caller binds the value first, then the
// key, and executes it. Without the insert, an UPDATE of a new key would change no row.
std::unique_ptr<_SQLiteStmt> SaveDataManager::stmtSave(SQLite* db, const std::string& key, const std::string& kind) {
    auto insert = db->prepare("INSERT OR IGNORE INTO savedata_" + kind + " (key, value) VALUES (?, ?)");
    insert->bind_index(insert->nextBindIndex++, key);
    insert->bind_index(insert->nextBindIndex++, 0);
    insert->nextBindIndex = 1;
    insert->exec();
    return db->prepare("UPDATE savedata_" + kind + " SET value = ? WHERE key = ?");
}

// A linear search through a list that may hold repeats. read() reaches it only for READ_DATABASE
// on a cached key, so ordinary cached reads don't pay for it.
bool SaveDataManager::isDirty(const std::vector<std::string>& dirtyKeys, std::string_view key) const {
    return std::find(dirtyKeys.begin(), dirtyKeys.end(), key) != dirtyKeys.end();
}

template <typename T>
void SaveDataManager::store(Cache<T>& cache, std::string_view key, const T& value) {
    // The lookup works on the view, so a string is built for the map only when the key is new.
    if (const auto found = cache.find(key); found != cache.end())
        found->second = value;
    else
        cache.emplace(std::string(key), value);
}

// ---- reads -----------------------------------------------------------------------------------

template <typename T, typename Load, typename Create>
T SaveDataManager::read(Cache<T>& cache, const std::vector<std::string>& dirtyKeys, std::string_view key,
                        const T& defaultValue, Method method, Load load, Create create) {
    auto cached = cache.find(key);
    // A key changed since the last flush is newer in the cache than on disk, whatever the mode; and
    // a damaged file has nothing better to say than the cache.
    if (cached != cache.end() && (method != READ_DATABASE || saveDbDamaged || isDirty(dirtyKeys, key)))
        return cached->second;
    // Nothing is cached here, so that the key is looked up in the file once the file exists.
    if (!isSaveDbReady()) return defaultValue;

    // Stays empty when the row is absent, and also when the file is damaged and load is skipped;
    // both are then treated as a missing key.
    std::optional<T> found;
    if (!saveDbDamaged) {
        try {
            found = load();
        } catch (const SQLiteError& failure) {
            readFailed(key, failure);
            if (cached != cache.end()) return cached->second;
            // A passing fault caches nothing, so the next read asks the file again; a damaged file
            // is never asked again, so the key reads as absent from now on.
            if (!saveDbDamaged) return defaultValue;
        }
    }
    // A loaded value replaces the cached one in every mode, so a READ_DATABASE read also refreshes
    // what later cached reads return.
    if (found) {
        store(cache, key, *found);
        return *found;
    }
    // The default is cached without being marked dirty, so it never reaches the file by itself. A
    // later READ_CACHED call gets this first default even if it passes another one.
    if (method == READ_CACHED) store(cache, key, defaultValue);
    // Create goes through the setter, so the default becomes dirty and is stored by the next
    // flush. READ_DATABASE does neither and leaves the cache as it was.
    if (method == READ_OR_CREATE) create(defaultValue);
    return defaultValue;
}

// Either way no more writes follow. Damage also ends reading from the file, whereas after another
// failure later reads still try it.
void SaveDataManager::readFailed(std::string_view key, const SQLiteError& failure) {
    engine::log("save data read of %s failed: %s", std::string(key).c_str(), failure.what());
    if (isDatabaseDamage(failure.code())) {
        setSaveDbDamaged(failure.what());
        return;
    }
    // The game goes on from an answer that may not be what the file holds; written back, such a
    // value (a level counted up from the default, say) would overwrite the player's own.
    stopWriting(failure.code() == SQLITE_OK ? SQLITE_ERROR : failure.code(),
                std::string("a read of the save failed (") + failure.what() + ")");
}

// The other int reads come through here. The create callback uses setInt64, which is what marks a
// READ_OR_CREATE default for the flush.
std::int64_t SaveDataManager::getInt64(std::string_view key, std::int64_t defaultValue, Method method) {
    return read(
        intCache, dirtyIntKeys, key, defaultValue, method,
        [&]() -> std::optional<std::int64_t> {
            auto stmt = stmtLoad(getSQLite(), std::string(key), kInt);
            if (stmt->count() == 0) return std::nullopt;
            return stmt->column_int64("value");
        },
        [&](std::int64_t value) { setInt64(key, value); });
}

int SaveDataManager::get(std::string_view key, int defaultValue, Method method) {
    // Narrowing keeps the low 32 bits, so a stored 4294967301 reads as 5. Use getInt64 for keys
    // that can outgrow an int.
    return static_cast<int>(getInt64(key, defaultValue, method));
}

std::string SaveDataManager::get(std::string_view key, const std::string& defaultValue, Method method) {
    return read(
        textCache, dirtyTextKeys, key, defaultValue, method,
        [&]() -> std::optional<std::string> {
            auto stmt = stmtLoad(getSQLite(), std::string(key), kText);
            if (stmt->count() == 0) return std::nullopt;
            return stmt->column_string("value");
        },
        [&](const std::string& value) { set(key, value); });
}

// Lets a literal serve as the default. The pointer must not be null, since a std::string is built
// from it.
std::string SaveDataManager::get(std::string_view key, const char* defaultValue, Method method) {
    return get(key, std::string(defaultValue), method);
}

// A big value takes two rows of savedata_int: the mantissa under the key itself and the exponent
// under the key plus a suffix. It has a cache of its own, so an int set on the same key is not
// seen by a cached big read; keep each key to one type.
SaveDataManager::BigInt SaveDataManager::get(std::string_view key, const BigInt& defaultValue, Method method) {
    return read(
        bigCache, dirtyBigKeys, key, defaultValue, method,
        [&]() -> std::optional<BigInt> {
            SQLite* db = getSQLite();
            const std::string mantissaKey(key);
            const std::string exponentKey = mantissaKey + SaveKeys::BIG_EXPONENT_SUFFIX;
            auto mantissaRow = stmtLoad(db, mantissaKey, kInt);
            auto exponentRow = stmtLoad(db, exponentKey, kInt);
            const bool hasMantissa = mantissaRow->count() != 0;
            const bool hasExponent = exponentRow->count() != 0;
            if (!hasMantissa && !hasExponent) return std::nullopt;
            // Both rows are always written together; a lone row (an int written over a big key by a
            // server overwrite, say) counts the missing one as 0.
            if (!hasMantissa) engine::log("%s is not exist.", mantissaKey.c_str());
            if (!hasExponent) engine::log("%s is not exist.", exponentKey.c_str());
            const std::int32_t mantissa = hasMantissa ? mantissaRow->column_int("value") : 0;
            const std::int32_t exponent = hasExponent ? exponentRow->column_int("value") : 0;
            // A zero or negative exponent also passes this test, and decodeBig then returns the
            // mantissa unscaled.
            if (exponent <= kMaxBigExponent) return decodeBig(mantissa, exponent);
            // No value of the game comes near this; a damaged or doctored file would otherwise make
            // the read compute a number of billions of digits. Such a pair reads as absent.
            engine::log("%s holds an exponent out of range: %d", exponentKey.c_str(), exponent);
            return std::nullopt;
        },
        [&](const BigInt& value) { set(key, value); });
}

// ---- writes ----------------------------------------------------------------------------------

void SaveDataManager::setInt64(std::string_view key, std::int64_t value) {
    // The value must be in the cache before a flush runs, because the dirty list holds only names
    // and writeDirtyKeys takes the values from the cache.
    store(intCache, key, value);
    // Repeated sets add the key again. That costs extra writes but changes no result, since each
    // repeat writes the current cached value.
    dirtyIntKeys.emplace_back(key);
}

void SaveDataManager::set(std::string_view key, int value) { setInt64(key, value); }

void SaveDataManager::set(std::string_view key, const std::string& value) {
    store(textCache, key, value);
    dirtyTextKeys.emplace_back(key);
}

void SaveDataManager::set(std::string_view key, const char* value) { set(key, std::string(value)); }

// The cache keeps the exact number. Only the flush shortens it to nine significant digits, so a
// value read back from the file can be slightly smaller.
void SaveDataManager::set(std::string_view key, const BigInt& value) {
    store(bigCache, key, value);
    dirtyBigKeys.emplace_back(key);
}

namespace {

// A prefix completed by a decimal id, built on the stack: the same text as SaveKeys::withId.
class IdKey {
public:
    IdKey(std::string_view prefix, long long id) {
        // Large enough for any 64-bit id: the longest, the lowest negative one, takes 20
        // characters. to_chars therefore can't run out of room, and its error code needs no check.
        char digits[24];
        const auto end = std::to_chars(std::begin(digits), std::end(digits), id).ptr;
        const std::size_t length = prefix.size() + static_cast<std::size_t>(end - digits);
        // Long prefixes fall back to the heap string. The view is taken only after both appends,
        // because an append may move the characters.
        if (length > sizeof(buffer)) {
            heap.assign(prefix);
            heap.append(digits, end);
            text = heap;
            return;
        }
        std::copy(prefix.begin(), prefix.end(), buffer);
        std::copy(digits, end, buffer + prefix.size());
        text = std::string_view(buffer, length);
    }
    // A copy's view would still point into the first object's buffer, so copying is ruled out.
    IdKey(const IdKey&) = delete;
    IdKey& operator=(const IdKey&) = delete;
    // The view is valid only while the IdKey lives. Used as a temporary in a call's arguments, it
    // lasts until that whole call has returned, and the caches and dirty lists copy the key.
    std::string_view view() const { return text; }

private:
    char buffer[96];
    std::string heap;
    std::string_view text;
};

}  // namespace

// The default comes before the id, and both are ints, so swapped arguments compile without a
// warning and read another key. With prefix "x_" and id 12 the key is "x_12".
int SaveDataManager::getWithId(std::string_view prefix, int defaultValue, int id, Method method) {
    return get(IdKey(prefix, id).view(), defaultValue, method);
}

std::string SaveDataManager::getWithId(std::string_view prefix, const std::string& defaultValue, int id,
                                       Method method) {
    return get(IdKey(prefix, id).view(), defaultValue, method);
}

SaveDataManager::BigInt SaveDataManager::getWithId(std::string_view prefix, const BigInt& defaultValue, int id,
                                                   Method method) {
    return get(IdKey(prefix, id).view(), defaultValue, method);
}

// As in the reads, the value comes before the id.
void SaveDataManager::setWithId(std::string_view prefix, int value, int id) { set(IdKey(prefix, id).view(), value); }

void SaveDataManager::setWithId(std::string_view prefix, const std::string& value, int id) {
    set(IdKey(prefix, id).view(), value);
}

void SaveDataManager::setWithId(std::string_view prefix, const BigInt& value, int id) {
    set(IdKey(prefix, id).view(), value);
}

// ---- the big-value encoding ------------------------------------------------------------------

SaveDataManager::BigRows SaveDataManager::encodeBig(const BigInt& value) {
    // The decimal text is used to count digits. A minus sign counts as one of them, so a negative
    // number keeps one digit fewer.
    const std::string text = value.str();
    BigRows rows;
    BigInt kept = value;
    if (text.size() > 8) {
        // Leaves nine leading digits, which fit an int32. For 12345678901 the text has 11
        // characters, the exponent is 2 and the division gives 123456789; decoding yields
        // 12345678900. At exactly nine characters the exponent is 0 and nothing is lost.
        rows.exponent = static_cast<std::int32_t>(text.size() - 9);
        kept /= boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(rows.exponent));
    }
    rows.mantissa = kept.convert_to<std::int32_t>();
    return rows;
}

// The power is computed in full, so the caller must bound the exponent first, as the big read does
// with kMaxBigExponent.
SaveDataManager::BigInt SaveDataManager::decodeBig(std::int32_t mantissa, std::int32_t exponent) {
    BigInt value = mantissa;
    if (exponent > 0) value *= boost::multiprecision::pow(BigInt(10), static_cast<unsigned>(exponent));
    return value;
}

// ---- the flush -------------------------------------------------------------------------------

namespace {

// The SQL text is also what prepareCached finds its statement by, so these strings must stay the
// same from flush to flush.
const std::string kInsertInt = "INSERT OR IGNORE INTO savedata_int (key, value) VALUES (?, ?)";
const std::string kUpdateInt = "UPDATE savedata_int SET value = ? WHERE key = ?";
const std::string kInsertText = "INSERT OR IGNORE INTO savedata_text (key, value) VALUES (?, ?)";
const std::string kUpdateText = "UPDATE savedata_text SET value = ? WHERE key = ?";

// A failing flush is logged at once, then at most this often while it keeps failing.
constexpr std::int64_t kFailureLogIntervalNanos = 60LL * 1'000'000'000;

// The row of the key is made when missing, then given the value: the flush's four statements are
// prepared once per connection and reused.
template <typename Value>
void writeRow(SQLite* db, const std::string& insertSql, const std::string& updateSql, const std::string& key,
              const Value& value) {
    // prepareCached hands the statement out reset and with nextBindIndex at 1. Both parameters are
    // bound anew, since earlier bindings belong to another key.
    _SQLiteStmt& insert = db->prepareCached(insertSql);
    insert.bind_index(insert.nextBindIndex++, key);
    // The 0 is a placeholder, in the text table too. The update below replaces it within the same
    // transaction, so a committed row doesn't show it.
    insert.bind_index(insert.nextBindIndex++, 0);
    insert.nextBindIndex = 1;
    insert.exec();
    _SQLiteStmt& update = db->prepareCached(updateSql);
    update.bind_index(update.nextBindIndex++, value);
    update.bind_index(update.nextBindIndex++, key);
    update.nextBindIndex = 1;
    update.exec();
}

}  // namespace

// Big values go last. They share savedata_int with the ints, so if a key is dirty as both, the big
// value's mantissa is what remains in the file.
void SaveDataManager::writeDirtyKeys(SQLite* db) {
    for (const std::string& key : dirtyIntKeys) writeRow(db, kInsertInt, kUpdateInt, key, intCache[key]);
    for (const std::string& key : dirtyTextKeys) writeRow(db, kInsertText, kUpdateText, key, textCache[key]);
    for (const std::string& key : dirtyBigKeys) {
        // The setters cache before they list a key, so the lookup by [] finds an entry and doesn't
        // make an empty one.
        const BigRows rows = encodeBig(bigCache[key]);
        engine::log("%d, %s", rows.mantissa, key.c_str());
        writeRow(db, kInsertInt, kUpdateInt, key, static_cast<int>(rows.mantissa));
        writeRow(db, kInsertInt, kUpdateInt, key + SaveKeys::BIG_EXPONENT_SUFFIX, static_cast<int>(rows.exponent));
    }
}

// Writes every dirty key, whoever set it, and returns SQLite's result code. SQLITE_OK is also the
// answer while the save file doesn't exist yet; the keys then stay dirty for a later call.
int SaveDataManager::confirmSQLite() {
    if (!isSaveDbReady()) return SQLITE_OK;  // nothing may be written before save.db exists
    if (writesStopped) {
        // The game keeps setting keys after writing has stopped. Removing repeats here holds the
        // lists to one entry per distinct key, and each call goes on reporting the code that
        // caused the stop.
        compactDirtyKeys();
        return stopCode;
    }
    SQLite* db = nullptr;
    try {
        db = getSQLite();
    } catch (const SQLiteError& e) {
        return flushFailed(e.code() == SQLITE_OK ? SQLITE_CANTOPEN : e.code(), e.what());
    }

    // SQLite ends a transaction by itself after some failures (an I/O error of a read, say): the
    // writes of this flush must still go into one transaction, not commit one by one.
    if (sqlite3_get_autocommit(db->handle()) != 0) db->begin();

    int rc = SQLITE_OK;
    std::string failure;
    try {
        writeDirtyKeys(db);
        if (db->isInTransaction()) {
            // A full disk may show only at this point, so rows that executed without error don't
            // count as stored until the commit returns SQLITE_OK.
            rc = db->commit();
            if (rc != SQLITE_OK) failure = db->errorMessage();
        }
    } catch (const SQLiteError& e) {
        failure = e.what();
        rc = e.code();
        // These codes don't mean failure. Passed on unchanged, SQLITE_OK would skip the rollback
        // below and clear the dirty lists although an exception ended the writes.
        if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_ERROR;
    }

    if (rc != SQLITE_OK) {
        // Nothing of this flush may reach the file half done: roll back whatever the transaction
        // still holds, and keep every key dirty so the next flush writes it again.
        if (sqlite3_get_autocommit(db->handle()) == 0) db->rollback();
        // Leaves the connection inside a transaction again, as the registry first hands it out. If
        // this fails, the autocommit check of the next flush tries once more.
        db->begin();
        return flushFailed(rc, failure);
    }
    // Safe to forget the keys only now that the commit has succeeded; cleared earlier, a failed
    // flush would lose the changes.
    dirtyIntKeys.clear();
    dirtyTextKeys.clear();
    dirtyBigKeys.clear();
    // The commit ended the transaction, so a new one is opened for the next flush. A failure is
    // only logged, because the data of this flush is already stored.
    if (!db->isInTransaction()) {
        const int beginRc = db->begin();
        if (beginRc != SQLITE_OK) engine::log("save data begin failed: %s", db->errorMessage().c_str());
    }
    flushSucceeded();
    return SQLITE_OK;
}

int SaveDataManager::flushFailed(int code, const std::string& message) {
    // Keys set again and again while the disk refuses them are listed once: the next flush costs
    // what one flush costs, however long the fault lasted.
    compactDirtyKeys();
    // Damage is final and bypasses the retry count. The code returned is then SQLITE_CORRUPT, even
    // if the failure was SQLITE_NOTADB.
    if (isDatabaseDamage(code)) {
        setSaveDbDamaged(message);
        return stopCode;
    }
    ++failedFlushes;
    const std::int64_t now = engine::nowNanos();
    // The first failure of a run is logged at once and starts the interval. With a flush every
    // second, say, the next line appears about 60 seconds later with the count so far.
    if (failedFlushes == 1) {
        engine::log("save data flush failed: %s", message.c_str());
        lastFailureLog = now;
    } else if (now - lastFailureLog >= kFailureLogIntervalNanos) {
        engine::log("save data flush failed again (%d failed flushes in a row): %s", failedFlushes, message.c_str());
        lastFailureLog = now;
    }
    tellFlushState(false, message);
    return code;
}

void SaveDataManager::flushSucceeded() {
    if (failedFlushes > 0) engine::log("save data written again after %d failed flushes", failedFlushes);
    // Back to zero, so the next failure counts as the first of a new run and is logged without
    // waiting.
    failedFlushes = 0;
    tellFlushState(true, "");
}

// Reads may go on after a stop for a passing fault, so damage can be found later. The stop flag is
// then lifted so that stopWriting accepts the second reason: a stop code of SQLITE_IOERR, for
// example, becomes SQLITE_CORRUPT.
void SaveDataManager::setSaveDbDamaged(const std::string& reason) {
    if (saveDbDamaged) return;
    saveDbDamaged = true;
    writesStopped = false;  // a stop for another reason gives way to this one
    stopWriting(SQLITE_CORRUPT, "the save file is damaged (" + reason + ")");
}

void SaveDataManager::stopWriting(int code, const std::string& reason) {
    // The first reason stands; later calls change neither the code nor what the listener was told.
    if (writesStopped) return;
    writesStopped = true;
    stopCode = code;
    // Nothing of ours is pending in the file's transaction: a failed flush rolled its writes back,
    // and between flushes the store writes nothing.
    engine::log("save data: nothing more is written into %s: %s", DatabasePaths::save().c_str(), reason.c_str());
    writing = true;  // so that the listener hears this reason even after passing flush failures
    tellFlushState(false, reason);
}

// Tells the listener about changes only, so a long run of failing flushes gives one call. The
// state is updated before the call, so a listener that triggers another failing flush is not
// called again for it.
void SaveDataManager::tellFlushState(bool nowWriting, const std::string& reason) {
    if (writing == nowWriting) return;
    writing = nowWriting;
    if (flushStateListener) flushStateListener(nowWriting, reason);
}

void SaveDataManager::compactDirtyKeys() {
    for (std::vector<std::string>* keys : {&dirtyIntKeys, &dirtyTextKeys, &dirtyBigKeys}) {
        std::unordered_set<std::string> seen;
        seen.reserve(keys->size());
        // insert reports false for a key already seen, so the first mention stays: a, b, a becomes
        // a, b. Dropping the later ones loses no value, as the lists hold names only.
        std::erase_if(*keys, [&seen](const std::string& key) { return !seen.insert(key).second; });
    }
}

// ---- typed operations ------------------------------------------------------------------------

std::string SaveDataManager::getToken() { return get(SaveKeys::TOKEN, std::string()); }

// The key holds 0 or nothing before the first boot is recorded, 1 after it and 2 after a prestige.
bool SaveDataManager::isFirstBoot() { return get(SaveKeys::IS_FIRST_BOOT, 0) == 0; }

bool SaveDataManager::isPrestiged() { return get(SaveKeys::IS_FIRST_BOOT, 0) == 2; }

// Stores 1, after which isFirstBoot answers false. It replaces a stored 2 as well, and isPrestiged
// then answers false too.
void SaveDataManager::setIsFirstBoot() {
    set(SaveKeys::IS_FIRST_BOOT, 1);
    // Flushes at once, together with all other pending keys. The result is not looked at here:
    // after a failure the key stays dirty for the next flush.
    confirmSQLite();
}

void SaveDataManager::setPrestiged() {
    set(SaveKeys::IS_FIRST_BOOT, 2);
    confirmSQLite();
}

void SaveDataManager::setRelicCount(const BigInt& count) {
    set(SaveKeys::RELIC_COUNT, count);
    confirmSQLite();
}

SaveDataManager::BigInt SaveDataManager::getRelicCount() {
    return get(SaveKeys::RELIC_COUNT, BigInt(Define::INITIAL_RELIC_COUNT));
}

void SaveDataManager::setGold(const BigInt& gold) { set(SaveKeys::GOLD, gold); }

SaveDataManager::BigInt SaveDataManager::getGold() { return get(SaveKeys::GOLD, BigInt(0)); }

void SaveDataManager::setBackgroundGold(const BigInt& gold) { set(SaveKeys::BACKGROUND_GOLD, gold); }

SaveDataManager::BigInt SaveDataManager::getBackgroundGold() { return get(SaveKeys::BACKGROUND_GOLD, BigInt(0)); }

void SaveDataManager::setDiamondCount(const BigInt& count) { set(SaveKeys::DIAMOND_COUNT, count); }

SaveDataManager::BigInt SaveDataManager::getDiamondCount(bool fromDatabase) {
    // The starting total is the sum of the free and purchased starting amounts. The three counts
    // are separate keys, so setting one doesn't adjust the others.
    const BigInt initial = BigInt(Define::INITIAL_FREE_DIAMOND_COUNT) + Define::INITIAL_PURCHASED_DIAMOND_COUNT;
    return get(SaveKeys::DIAMOND_COUNT, initial, fromDatabase ? READ_DATABASE : READ_CACHED);
}

void SaveDataManager::setPurchasedDiamondCount(const BigInt& count) { set(SaveKeys::DIAMOND_P_COUNT, count); }

SaveDataManager::BigInt SaveDataManager::getPurchasedDiamondCount() {
    // Asks the file each time rather than the cache, except when a set of this key still waits for
    // its flush or the file is damaged.
    return get(SaveKeys::DIAMOND_P_COUNT, BigInt(Define::INITIAL_PURCHASED_DIAMOND_COUNT), READ_DATABASE);
}

void SaveDataManager::setFreeDiamondCount(const BigInt& count) { set(SaveKeys::DIAMOND_F_COUNT, count); }

SaveDataManager::BigInt SaveDataManager::getFreeDiamondCount() {
    return get(SaveKeys::DIAMOND_F_COUNT, BigInt(Define::INITIAL_FREE_DIAMOND_COUNT), READ_DATABASE);
}

void SaveDataManager::setAchievementProgress(int type, const BigInt& progress) {
    setWithId(SaveKeys::ACHIEVEMENT_COUNT_, progress, type);
    postAchievementNotice();
}

SaveDataManager::BigInt SaveDataManager::getAchievementProgress(int type) {
    // The achievement for worlds reached starts at 1, the others at 0.
    const BigInt initial = type == SaveKeys::WORLDS_REACHED_ACHIEVEMENT ? 1 : 0;
    return getWithId(SaveKeys::ACHIEVEMENT_COUNT_, initial, type);
}

void SaveDataManager::setAchievementAcquired(int type, int level) {
    setWithId(SaveKeys::ACHIEVEMENT_ACQUIRED_LEVEL_, level, type);
    postAchievementNotice();
}

int SaveDataManager::getAchievementAcquired(int type) {
    return getWithId(SaveKeys::ACHIEVEMENT_ACQUIRED_LEVEL_, 0, type);
}

void SaveDataManager::setMaxGoldSinceStart(const BigInt& gold) {
    // Keeps a running maximum: 100, 250, 180 leaves 250. A value that isn't higher is not even
    // marked dirty. The level and mission maxima below work the same way.
    if (gold > getMaxGoldSinceStart()) set(SaveKeys::MAX_GOLD, gold);
}

SaveDataManager::BigInt SaveDataManager::getMaxGoldSinceStart() { return get(SaveKeys::MAX_GOLD, BigInt(0)); }

void SaveDataManager::setMaxPlayerLvSinceStart(int level) {
    if (level > getMaxPlayerLvSinceStart()) set(SaveKeys::MAX_PLAYER_LV, level);
}

int SaveDataManager::getMaxPlayerLvSinceStart() {
    return get(SaveKeys::MAX_PLAYER_LV, SaveKeys::DEFAULT_MAX_SINCE_START);
}

void SaveDataManager::setMaxTotalAtkLvSinceStart(int level) {
    if (level > getMaxTotalAtkLvSinceStart()) set(SaveKeys::MAX_TOTAL_ATK_LV, level);
}

int SaveDataManager::getMaxTotalAtkLvSinceStart() {
    return get(SaveKeys::MAX_TOTAL_ATK_LV, SaveKeys::DEFAULT_MAX_SINCE_START);
}

void SaveDataManager::setMaxTotalArmorLvSinceStart(int level) {
    if (level > getMaxTotalArmorLvSinceStart()) set(SaveKeys::MAX_TOTAL_ARMOR_LV, level);
}

int SaveDataManager::getMaxTotalArmorLvSinceStart() {
    return get(SaveKeys::MAX_TOTAL_ARMOR_LV, SaveKeys::DEFAULT_MAX_SINCE_START);
}

void SaveDataManager::setMaxMissonSinceStart(int mission) {
    if (mission > getMaxMissonSinceStart()) set(SaveKeys::MAX_MISSON_NUM, mission);
}

int SaveDataManager::getMaxMissonSinceStart() {
    return get(SaveKeys::MAX_MISSON_NUM, SaveKeys::DEFAULT_MAX_SINCE_START);
}

void SaveDataManager::setEffectLevel(int level) { set(SaveKeys::EFFECT_LEVEL, level); }

int SaveDataManager::getEffectLevel() { return get(SaveKeys::EFFECT_LEVEL, SaveKeys::DEFAULT_EFFECT_LEVEL); }

void SaveDataManager::setBanned(bool banned) { set(SaveKeys::BANNED, banned ? 1 : 0); }

bool SaveDataManager::getBanned() { return get(SaveKeys::BANNED, 0) != 0; }

void SaveDataManager::setLanguageType(int code) { set(SaveKeys::LANGUAGE_TYPE, code); }

int SaveDataManager::getLanguageType(int deviceLanguageCode) {
    // The first read with the save file present stores the device's language, so a later change of
    // the device setting doesn't alter the game's choice.
    return get(SaveKeys::LANGUAGE_TYPE, deviceLanguageCode, READ_OR_CREATE);
}

void SaveDataManager::setTotalPlayingTime(std::chrono::duration<double> seconds) {
    // The cast cuts the fraction, so 59.9 seconds are stored as 59. Adding up from the stored
    // value in small steps would lose time.
    setInt64(SaveKeys::TOTAL_PLAYING_TIME, std::chrono::duration_cast<std::chrono::seconds>(seconds).count());
}

std::chrono::seconds SaveDataManager::getTotalPlayingTime() {
    return std::chrono::seconds(getInt64(SaveKeys::TOTAL_PLAYING_TIME, 0));
}

void SaveDataManager::setTimePoint(const std::string& key, TimePoint point) {
    // Stored as whole seconds since the epoch; anything finer is lost when the point is read back.
    setInt64(key, std::chrono::duration_cast<std::chrono::seconds>(point.time_since_epoch()).count());
}

SaveDataManager::TimePoint SaveDataManager::getTimePoint(const std::string& key) {
    // A time point holds nanoseconds, so it spans a few hundred years around 1970; a stored value
    // beyond that (a damaged file) is held at the edge instead of overflowing.
    constexpr std::int64_t limit =
        std::chrono::duration_cast<std::chrono::seconds>(TimePoint::duration::max()).count() - 1;
    // With nanosecond ticks the limit is 9223372035 seconds. The default for a missing key passes
    // through the same clamp.
    const std::int64_t seconds = std::clamp<std::int64_t>(getInt64(key, SaveKeys::DEFAULT_TIME), -limit, limit);
    return TimePoint(std::chrono::seconds(seconds));
}

void SaveDataManager::setBackGroundStartTime() {
    // The current time is taken as a count of seconds, with fractions, since the epoch. It is
    // stored under LAST_ENEMY_BEAT_TIME, the key getBackGroundStartTime reads.
    const auto sinceEpoch = std::chrono::duration<double>(Util::now());
    setTimePoint(SaveKeys::LAST_ENEMY_BEAT_TIME,
                 TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceEpoch)));
}

SaveDataManager::TimePoint SaveDataManager::getBackGroundStartTime() {
    return getTimePoint(SaveKeys::LAST_ENEMY_BEAT_TIME);
}

void SaveDataManager::setRankingInitialScore(int rankingType, int score) {
    setWithId(SaveKeys::RANKING_SCORE_, score, rankingType);
}

std::optional<int> SaveDataManager::getRankingInitialScore(int rankingType) {
    const int score = getWithId(SaveKeys::RANKING_SCORE_, SaveKeys::DEFAULT_RANKING_SCORE, rankingType);
    // The default doubles as the mark for "not set", so an initial score equal to it can't be told
    // from a missing one.
    if (score == SaveKeys::DEFAULT_RANKING_SCORE) return std::nullopt;
    return score;
}

int SaveDataManager::getRankingScore(int rankingType, int currentCounter) {
    const std::optional<int> initial = getRankingInitialScore(rankingType);
    // The difference of two ints may not fit one: it is taken in 64 bits and held at the int range.
    const std::int64_t score = initial ? std::int64_t{currentCounter} - *initial : 0;
    // For a counter of 2000000000 and an initial score of -2000000000 the difference is
    // 4000000000, which is held at 2147483647. Without an initial score the result is 0.
    return static_cast<int>(std::clamp<std::int64_t>(score, INT32_MIN, INT32_MAX));
}

int SaveDataManager::getPurchasedNum(const std::string& productId) {
    return get(SaveKeys::PURCHASED_COUNT_ + productId, 0);
}

// Adds one to the cached count and leaves the flush to the caller. If the read fails and falls
// back to 0, readFailed has already stopped writing, so the too low count doesn't replace the one
// in the file.
void SaveDataManager::addPurchasedNum(const std::string& productId) {
    set(SaveKeys::PURCHASED_COUNT_ + productId, getPurchasedNum(productId) + 1);
}

// Seeds above the int range become negative in the store: 4000000000 is kept as -294967296.
// Casting back to unsigned restores the same number.
void SaveDataManager::setArtifactSeed(unsigned int seed) { set(SaveKeys::ARTIFACT_SEED, static_cast<int>(seed)); }

unsigned int SaveDataManager::getArtifactSeed() {
    set(SaveKeys::ARTIFACT_SEED, static_cast<int>(engine::randomDevice()));
    return static_cast<unsigned int>(get(SaveKeys::ARTIFACT_SEED, 0));
}

bool SaveDataManager::isExemptedFromVideo() {
    // One purchase of any product from ".diamond3" to ".diamond7" is enough. The ids must match
    // those given to addPurchasedNum exactly, because they form part of the key.
    for (int pack = 3; pack <= 7; ++pack) {
        if (getPurchasedNum(kvlma::settings::packageId() + ".diamond" + std::to_string(pack)) > 0) return true;
    }
    return false;
}
