/*
 * Keeps users, save data, delivery queues, logs, ranking events, backups and receipts in one
 * SQLite database behind a single connection. A method takes mutex_, prepares a Statement, binds
 * its values and steps it; writes that must succeed or fail together sit inside a Transaction.
 * Methods that need another locking method call it before taking mutex_ or after releasing it,
 * while backupUser() expects the caller to hold it already. Timestamps come from now(), in epoch
 * seconds, so they follow the store's clock. Database errors surface as std::runtime_error, while
 * a missing row is reported as nullopt, false or an empty list.
 */
#include "tools/gameserver/GameStore.h"

#include <sqlite3.h>

#include <ctime>
#include <stdexcept>

#include "tools/gameserver/Secrets.h"

namespace gameserver {
namespace {

// Has 32 symbols: I, O, 0 and 1 are left out because they are easily confused when copied by hand.
// With 12 characters per id that gives 32^12, or 2^60, combinations.
constexpr std::string_view kBackupIdAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
// Lower case, without i, l, o, 0 and 1, which leaves 31 symbols.
constexpr std::string_view kBackupPassAlphabet = "abcdefghjkmnpqrstuvwxyz23456789";

// Executed each time the store is opened, so every statement has to tolerate existing tables. IF
// NOT EXISTS leaves an existing table as it is: changing a column here has no effect on a database
// file that already has the table. The user_id of diamond_logs and receipts is nullable and has no
// REFERENCES clause, so those rows can be stored without a known user. In the two queues, a NULL
// delivered_at means the row is still waiting.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    token_digest TEXT NOT NULL UNIQUE,
    name TEXT NOT NULL,
    banned INTEGER NOT NULL DEFAULT 0,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS profiles (
    user_id INTEGER NOT NULL REFERENCES users(id),
    field TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (user_id, field)
);
CREATE TABLE IF NOT EXISTS savedata (
    user_id INTEGER PRIMARY KEY REFERENCES users(id),
    bytes BLOB NOT NULL,
    uploaded_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS compensations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id),
    diamond INTEGER NOT NULL,
    is_pay_diamond INTEGER NOT NULL,
    delivered_at INTEGER
);
CREATE TABLE IF NOT EXISTS overwrites (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER NOT NULL REFERENCES users(id),
    type TEXT NOT NULL,
    key_name TEXT NOT NULL,
    value TEXT NOT NULL,
    delivered_at INTEGER
);
CREATE TABLE IF NOT EXISTS diamond_logs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    user_id INTEGER,
    received_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS diamond_log_fields (
    log_id INTEGER NOT NULL REFERENCES diamond_logs(id),
    field TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (log_id, field)
);
CREATE TABLE IF NOT EXISTS ranking_events (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type INTEGER NOT NULL,
    start_at INTEGER NOT NULL,
    end_at INTEGER NOT NULL,
    aggregate_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ranking_rewards (
    event_id INTEGER NOT NULL REFERENCES ranking_events(id),
    position INTEGER NOT NULL,
    rank INTEGER NOT NULL,
    reward_type INTEGER NOT NULL,
    amount INTEGER NOT NULL,
    PRIMARY KEY (event_id, position)
);
CREATE TABLE IF NOT EXISTS ranking_entries (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    event_id INTEGER NOT NULL REFERENCES ranking_events(id),
    user_id INTEGER NOT NULL REFERENCES users(id),
    score INTEGER NOT NULL DEFAULT 0,
    joined_at INTEGER NOT NULL,
    claimed_at INTEGER,
    UNIQUE (event_id, user_id)
);
CREATE TABLE IF NOT EXISTS backups (
    backup_id TEXT PRIMARY KEY,
    user_id INTEGER NOT NULL UNIQUE REFERENCES users(id),
    pass_salt BLOB NOT NULL,
    pass_hash BLOB NOT NULL,
    pass_sealed BLOB NOT NULL,
    bytes BLOB NOT NULL,
    updated_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS receipts (
    transaction_id TEXT PRIMARY KEY,
    user_id INTEGER,
    os TEXT NOT NULL,
    receipt TEXT NOT NULL,
    signature TEXT NOT NULL,
    validated_at INTEGER NOT NULL
);
)sql";

}  // namespace

// A prepared statement bound and stepped under the store's lock.
class GameStore::Statement {
public:
    // The -1 makes SQLite read the text up to its terminator. On failure SQLite leaves statement_
    // null, so nothing is left to finalize when the constructor throws and the destructor does not
    // run.
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db));
        }
    }
    // Also ends a read that was not stepped to its end, as in the lookups that return after their
    // first row.
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same sqlite3_stmt twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1, while the column indexes of integer(), isNull() and text()
    // start at 0. Returning *this lets the binds be chained up to run() or step().
    Statement& bind(int index, std::int64_t value) {
        check(sqlite3_bind_int64(statement_, index, value));
        return *this;
    }
    Statement& bind(int index, std::string_view text) {
        // SQLITE_TRANSIENT makes SQLite take its own copy. Callers bind temporaries such as a
        // freshly computed token digest, which can be gone by the time step() runs in a later
        // statement.
        check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // Has a name of its own because text and bytes both arrive as string_view, so overloading
    // could not tell them apart. The length is passed along, so zero bytes inside the data are
    // kept.
    Statement& bindBlob(int index, std::string_view bytes) {
        check(sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT));
        return *this;
    }
    // An empty optional becomes SQL NULL: a diamond log or receipt without a user, or a ranking
    // event whose id SQLite is to choose.
    Statement& bind(int index, std::optional<std::int64_t> value) {
        if (value) return bind(index, *value);
        check(sqlite3_bind_null(statement_, index));
        return *this;
    }

    // True while a row is available.
    bool step() {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // Constraint violations and a lock that outlasted the busy timeout end up here too, which
        // is how an insert with an unknown user id fails.
        throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db_));
    }
    // For statements whose rows, if any, are of no interest. Stepping until SQLITE_DONE is what
    // completes a write.
    void run() {
        while (step()) {
        }
    }

    // SQLite reads NULL as 0 here, so nullable columns need isNull() first to tell a missing user
    // from a number.
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    bool isNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    // Serves TEXT and BLOB columns alike. The size comes from SQLite rather than from a
    // terminator, so save data with zero bytes comes back whole. The pointer is null for NULL and
    // for a zero-length blob; both give an empty string. The result is a copy because SQLite's
    // buffer is valid only until the next step or finalize.
    std::string text(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(statement_, column));
        const int size = sqlite3_column_bytes(statement_, column);
        return data == nullptr ? std::string() : std::string(data, static_cast<std::size_t>(size));
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) throw std::runtime_error(std::string("storage: ") + sqlite3_errmsg(db_));
    }
    // Borrowed from the store, which closes it; a Statement must therefore not outlive its
    // GameStore.
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// All or nothing: rolled back unless committed.
class GameStore::Transaction {
public:
    // IMMEDIATE takes the write lock at once, so waiting for another connection's writer happens
    // here and not halfway through the work. Transactions do not nest in SQLite: a method that
    // opens one must not call another that does. Declare it before the statements it covers, so
    // that they are finalized before a rollback.
    explicit Transaction(GameStore& store) : store_(store) { store_.exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // Calls SQLite directly and ignores the result, since exec() throws and this may run while
        // another exception is unwinding.
        if (!done_) sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void commit() {
        store_.exec("COMMIT");
        // Reached only when COMMIT succeeded; if exec() throws, done_ stays false and the
        // destructor rolls back.
        done_ = true;
    }

private:
    GameStore& store_;
    bool done_ = false;
};

GameStore::GameStore(const std::filesystem::path& file, ClockFunction clock) : clock_(std::move(clock)) {
    if (sqlite3_open_v2(file.string().c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open usually still yields a handle that carries the error text. The message has
        // to be copied before the close that invalidates it; closing a null handle does nothing.
        const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    // Wait up to 5000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode = WAL");
    // With WAL, NORMAL syncs at checkpoints instead of at each commit: a power cut can lose the
    // latest commits but does not corrupt the database.
    exec("PRAGMA synchronous = NORMAL");
    // SQLite normally leaves foreign keys off, and the setting belongs to the connection, not the
    // file. Without this line the REFERENCES clauses in the schema would not be enforced.
    exec("PRAGMA foreign_keys = ON");
    exec(kSchema);
}

// The close succeeds only once all statements are finalized, which holds because each Statement is
// a local of the method that uses it.
GameStore::~GameStore() { sqlite3_close(db_); }

// For SQL without parameters or results; it accepts several statements in one string, as kSchema
// needs. Takes no lock itself.
void GameStore::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string message = error != nullptr ? error : "unknown error";
        // The text was allocated by SQLite, so it goes back through sqlite3_free once it has been
        // copied into message.
        sqlite3_free(error);
        throw std::runtime_error("storage: " + message);
    }
}

// Formats in UTC whatever the machine's time zone: 0 gives "1970-01-01 00:00:00" and 86399 gives
// "1970-01-01 23:59:59".
std::string GameStore::formatTime(std::int64_t epochSeconds) {
    const std::time_t time = static_cast<std::time_t>(epochSeconds);
    std::tm parts{};
    // The _r variant fills the caller's struct; gmtime() shares a static one between threads, and
    // this function runs without the lock in places.
    gmtime_r(&time, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

// ---- users ----

NewUser GameStore::createUser(const std::string& name) {
    std::lock_guard lock(mutex_);
    NewUser user;
    // The plain token leaves the store only through the returned NewUser. The table gets just its
    // digest, so the token cannot be looked up later.
    user.token = secrets::newToken();
    Statement insert(db_, "INSERT INTO users (token_digest, name, created_at) VALUES (?, ?, ?)");
    insert.bind(1, secrets::tokenDigest(user.token)).bind(2, name).bind(3, now()).run();
    // The row id belongs to the connection, not to the statement, so it must be read before mutex_
    // is released and another thread inserts.
    user.id = sqlite3_last_insert_rowid(db_);
    return user;
}

// Digests the given token and searches for that digest, which the UNIQUE constraint limits to one
// row. Banned users are found as well; the flag is reported by user().
std::optional<std::int64_t> GameStore::userForToken(std::string_view token) {
    if (token.empty()) return std::nullopt;
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT id FROM users WHERE token_digest = ?");
    select.bind(1, secrets::tokenDigest(token));
    if (!select.step()) return std::nullopt;
    return select.integer(0);
}

std::optional<UserRecord> GameStore::user(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT name, banned FROM users WHERE id = ?");
    select.bind(1, userId);
    if (!select.step()) return std::nullopt;
    UserRecord record;
    record.id = userId;
    record.name = select.text(0);
    record.banned = select.integer(1) != 0;
    // A second query because a user has any number of profile fields, including none, in which
    // case the map stays empty.
    Statement fields(db_, "SELECT field, value FROM profiles WHERE user_id = ?");
    fields.bind(1, userId);
    while (fields.step()) record.profile[fields.text(0)] = fields.text(1);
    return record;
}

void GameStore::setBanned(std::int64_t userId, bool banned) {
    std::lock_guard lock(mutex_);
    Statement update(db_, "UPDATE users SET banned = ? WHERE id = ?");
    update.bind(1, std::int64_t{banned ? 1 : 0}).bind(2, userId).run();
}

// Merges: fields in the map are inserted or replaced, and stored fields that it does not mention
// keep their values. An unknown user id violates the foreign key, and the whole update is rolled
// back.
void GameStore::updateProfile(std::int64_t userId, const std::map<std::string, std::string>& fields) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    for (const auto& [field, value] : fields) {
        Statement upsert(db_, "INSERT OR REPLACE INTO profiles (user_id, field, value) VALUES (?, ?, ?)");
        upsert.bind(1, userId).bind(2, field).bind(3, value).run();
    }
    // The ranking lists show the name the player last sent.
    if (auto name = fields.find("name"); name != fields.end()) {
        Statement rename(db_, "UPDATE users SET name = ? WHERE id = ?");
        rename.bind(1, name->second).bind(2, userId).run();
    }
    transaction.commit();
}

// user_id is the primary key, so a new upload replaces the previous one and its time; no history
// is kept.
void GameStore::storeSavedata(std::int64_t userId, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    Statement upsert(db_, "INSERT OR REPLACE INTO savedata (user_id, bytes, uploaded_at) VALUES (?, ?, ?)");
    upsert.bind(1, userId).bindBlob(2, bytes).bind(3, now()).run();
}

std::optional<std::string> GameStore::savedata(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT bytes FROM savedata WHERE user_id = ?");
    select.bind(1, userId);
    if (!select.step()) return std::nullopt;
    return select.text(0);
}

// ---- compensation and overwrite queues ----

void GameStore::addCompensation(std::int64_t userId, std::int64_t diamond, int isPayDiamond) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO compensations (user_id, diamond, is_pay_diamond) VALUES (?, ?, ?)");
    insert.bind(1, userId).bind(2, diamond).bind(3, std::int64_t{isPayDiamond}).run();
}

// Hands out the waiting rows, oldest first, and marks them delivered in the same transaction. Both
// statements use the same condition under one write lock, so the rows marked are exactly the rows
// returned. A second call returns an empty list until something new is queued. If anything throws
// before the commit, the rows stay pending.
std::vector<Compensation> GameStore::takeCompensations(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    std::vector<Compensation> out;
    Statement select(db_,
                     "SELECT diamond, is_pay_diamond FROM compensations WHERE user_id = ? AND delivered_at IS NULL "
                     "ORDER BY id");
    select.bind(1, userId);
    while (select.step()) out.push_back({select.integer(0), static_cast<int>(select.integer(1))});
    Statement mark(db_, "UPDATE compensations SET delivered_at = ? WHERE user_id = ? AND delivered_at IS NULL");
    mark.bind(1, now()).bind(2, userId).run();
    transaction.commit();
    return out;
}

std::size_t GameStore::pendingCompensations(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM compensations WHERE user_id = ? AND delivered_at IS NULL");
    // COUNT(*) yields one row even when nothing matches, so the result of step() needs no check.
    count.bind(1, userId).step();
    return static_cast<std::size_t>(count.integer(0));
}

void GameStore::addOverwrite(std::int64_t userId, const Overwrite& overwrite) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT INTO overwrites (user_id, type, key_name, value) VALUES (?, ?, ?, ?)");
    insert.bind(1, userId).bind(2, overwrite.type).bind(3, overwrite.keyName).bind(4, overwrite.value).run();
}

// Works like takeCompensations(). Ordering by id matters when the same key is queued twice: the
// caller receives the older value first and the newer one last.
std::vector<Overwrite> GameStore::takeOverwrites(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    std::vector<Overwrite> out;
    Statement select(db_,
                     "SELECT type, key_name, value FROM overwrites WHERE user_id = ? AND delivered_at IS NULL "
                     "ORDER BY id");
    select.bind(1, userId);
    while (select.step()) out.push_back({select.text(0), select.text(1), select.text(2)});
    Statement mark(db_, "UPDATE overwrites SET delivered_at = ? WHERE user_id = ? AND delivered_at IS NULL");
    mark.bind(1, now()).bind(2, userId).run();
    transaction.commit();
    return out;
}

std::size_t GameStore::pendingOverwrites(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement count(db_, "SELECT COUNT(*) FROM overwrites WHERE user_id = ? AND delivered_at IS NULL");
    count.bind(1, userId).step();
    return static_cast<std::size_t>(count.integer(0));
}

// ---- diamond log ----

void GameStore::addDiamondLog(std::optional<std::int64_t> userId, const std::map<std::string, std::string>& fields) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    Statement insert(db_, "INSERT INTO diamond_logs (user_id, received_at) VALUES (?, ?)");
    insert.bind(1, userId).bind(2, now()).run();
    // Saved before the loop, because each insert into diamond_log_fields changes the connection's
    // last row id.
    const std::int64_t logId = sqlite3_last_insert_rowid(db_);
    for (const auto& [field, value] : fields) {
        Statement add(db_, "INSERT OR REPLACE INTO diamond_log_fields (log_id, field, value) VALUES (?, ?, ?)");
        add.bind(1, logId).bind(2, field).bind(3, value).run();
    }
    transaction.commit();
}

std::vector<DiamondLogRecord> GameStore::diamondLogs() {
    std::lock_guard lock(mutex_);
    std::vector<DiamondLogRecord> out;
    // Runs parallel to out: ids[i] is the row id of out[i]. DiamondLogRecord is not given the id,
    // yet the second pass needs it to fetch the fields.
    std::vector<std::int64_t> ids;
    Statement select(db_, "SELECT id, user_id, received_at FROM diamond_logs ORDER BY id");
    while (select.step()) {
        DiamondLogRecord record;
        if (!select.isNull(1)) record.userId = select.integer(1);
        record.receivedAt = select.integer(2);
        ids.push_back(select.integer(0));
        out.push_back(std::move(record));
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        Statement fields(db_, "SELECT field, value FROM diamond_log_fields WHERE log_id = ?");
        fields.bind(1, ids[i]);
        while (fields.step()) out[i].fields[fields.text(0)] = fields.text(1);
    }
    return out;
}

// ---- ranking ----

std::int64_t GameStore::addRankingEvent(const RankingEvent& event) {
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    Statement insert(db_,
                     "INSERT INTO ranking_events (id, type, start_at, end_at, aggregate_at) VALUES (?, ?, ?, ?, ?)");
    // A positive id is used as it is, and fails if that event exists; zero or less binds NULL, for
    // which SQLite assigns the next id.
    insert.bind(1, event.id > 0 ? std::optional<std::int64_t>(event.id) : std::nullopt)
        .bind(2, std::int64_t{event.type})
        .bind(3, event.startAt)
        .bind(4, event.endAt)
        .bind(5, event.aggregateAt)
        .run();
    const std::int64_t id = sqlite3_last_insert_rowid(db_);
    // Numbers the tiers 0, 1, 2 in the order given, so that rankingEvent() can return them in that
    // order.
    std::int64_t position = 0;
    for (const auto& tier : event.rewards) {
        Statement reward(db_,
                         "INSERT INTO ranking_rewards (event_id, position, rank, reward_type, amount) "
                         "VALUES (?, ?, ?, ?, ?)");
        reward.bind(1, id)
            .bind(2, position++)
            .bind(3, std::int64_t{tier.rank})
            .bind(4, std::int64_t{tier.rewardType})
            .bind(5, tier.amount)
            .run();
    }
    transaction.commit();
    return id;
}

std::optional<RankingEvent> GameStore::rankingEvent(std::int64_t eventId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT type, start_at, end_at, aggregate_at FROM ranking_events WHERE id = ?");
    select.bind(1, eventId);
    if (!select.step()) return std::nullopt;
    RankingEvent event;
    event.id = eventId;
    event.type = static_cast<int>(select.integer(0));
    event.startAt = select.integer(1);
    event.endAt = select.integer(2);
    event.aggregateAt = select.integer(3);
    Statement rewards(db_,
                      "SELECT rank, reward_type, amount FROM ranking_rewards WHERE event_id = ? ORDER BY position");
    rewards.bind(1, eventId);
    while (rewards.step()) {
        event.rewards.push_back(
            {static_cast<int>(rewards.integer(0)), static_cast<int>(rewards.integer(1)), rewards.integer(2)});
    }
    return event;
}

// The end is inclusive and the aggregation time is not. With start 100, end 200 and aggregate 300:
// 99 is Upcoming, 100 and 200 are Open, 201 and 299 are Aggregating, and 300 is Finished. Reads no
// table, so it needs no lock.
RankingPhase GameStore::phase(const RankingEvent& event) const {
    const std::int64_t at = now();
    if (at < event.startAt) return RankingPhase::Upcoming;
    if (at <= event.endAt) return RankingPhase::Open;
    if (at < event.aggregateAt) return RankingPhase::Aggregating;
    return RankingPhase::Finished;
}

// Finds an event that has started and has not reached its aggregation time, so one that is being
// aggregated still counts. If several overlap, the latest start wins, then the higher id: with
// event 1 from 100 to 300 and event 2 from 200 to 400, time 150 gives event 1 and time 250 gives
// event 2.
std::optional<RankingEvent> GameStore::currentRankingEvent() {
    std::optional<std::int64_t> id;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t at = now();
        Statement select(db_,
                         "SELECT id FROM ranking_events WHERE start_at <= ? AND ? < aggregate_at "
                         "ORDER BY start_at DESC, id DESC LIMIT 1");
        select.bind(1, at).bind(2, at);
        if (select.step()) id = select.integer(0);
    }
    if (!id) return std::nullopt;
    // Called after the block above has released mutex_, because rankingEvent() locks it itself.
    return rankingEvent(*id);
}

std::optional<std::int64_t> GameStore::entryOf(std::int64_t eventId, std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT id FROM ranking_entries WHERE event_id = ? AND user_id = ?");
    select.bind(1, eventId).bind(2, userId);
    if (!select.step()) return std::nullopt;
    return select.integer(0);
}

// Can be repeated: UNIQUE (event_id, user_id) makes a second insert a no-op, so the entry keeps
// its id, score and join time. OR IGNORE does not cover foreign keys, so an unknown event or user
// still throws.
std::int64_t GameStore::join(std::int64_t eventId, std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement insert(db_, "INSERT OR IGNORE INTO ranking_entries (event_id, user_id, joined_at) VALUES (?, ?, ?)");
    insert.bind(1, eventId).bind(2, userId).bind(3, now()).run();
    // The id is queried, not taken from the last insert, since an ignored insert does not set one.
    Statement select(db_, "SELECT id FROM ranking_entries WHERE event_id = ? AND user_id = ?");
    select.bind(1, eventId).bind(2, userId).step();
    return select.integer(0);
}

std::optional<std::pair<std::int64_t, std::int64_t>> GameStore::entry(std::int64_t entryId) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT event_id, user_id FROM ranking_entries WHERE id = ?");
    select.bind(1, entryId);
    if (!select.step()) return std::nullopt;
    return std::make_pair(select.integer(0), select.integer(1));
}

// Overwrites the score even when the new one is lower. An unknown entry id matches no row and
// passes silently.
void GameStore::setScore(std::int64_t entryId, std::int64_t score) {
    std::lock_guard lock(mutex_);
    Statement update(db_, "UPDATE ranking_entries SET score = ? WHERE id = ?");
    update.bind(1, score).bind(2, entryId).run();
}

std::vector<Standing> GameStore::standings(std::int64_t eventId) {
    std::lock_guard lock(mutex_);
    std::vector<Standing> out;
    Statement select(db_,
                     "SELECT e.id, e.user_id, u.name, e.score FROM ranking_entries e JOIN users u ON u.id = e.user_id "
                     "WHERE e.event_id = ? ORDER BY e.score DESC, e.id ASC");
    select.bind(1, eventId);
    while (select.step()) {
        Standing standing;
        standing.entryId = select.integer(0);
        standing.userId = select.integer(1);
        standing.name = select.text(2);
        standing.score = select.integer(3);
        // Equal scores share a rank, and the next lower score skips the places they took: 500,
        // 400, 400, 300 get ranks 1, 2, 2, 4, the last because three standings are already in out.
        // This relies on the query sorting by score; the entry id only fixes the order within a
        // tie.
        const bool tied = !out.empty() && out.back().score == standing.score;
        standing.rank = tied ? out.back().rank : static_cast<int>(out.size()) + 1;
        out.push_back(std::move(standing));
    }
    return out;
}

// Lists events the user joined whose aggregation time has been reached and whose entry has no
// claimed_at. The user's rank plays no part, so an entry outside the reward tiers is listed too.
std::vector<std::int64_t> GameStore::unclaimedRewards(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    std::vector<std::int64_t> out;
    Statement select(db_,
                     "SELECT e.event_id FROM ranking_entries e JOIN ranking_events r ON r.id = e.event_id "
                     "WHERE e.user_id = ? AND e.claimed_at IS NULL AND r.aggregate_at <= ? ORDER BY e.event_id");
    select.bind(1, userId).bind(2, now());
    while (select.step()) out.push_back(select.integer(0));
    return out;
}

// Returns true for the first claim only. The claimed_at IS NULL condition makes test and mark one
// statement, so of two simultaneous calls just one changes the row. A user without an entry gets
// false. The event's phase is not examined here.
bool GameStore::claim(std::int64_t eventId, std::int64_t userId) {
    std::lock_guard lock(mutex_);
    Statement update(db_,
                     "UPDATE ranking_entries SET claimed_at = ? WHERE event_id = ? AND user_id = ? AND "
                     "claimed_at IS NULL");
    update.bind(1, now()).bind(2, eventId).bind(3, userId).run();
    return sqlite3_changes(db_) == 1;
}

// ---- backups ----

std::optional<std::int64_t> GameStore::backupUser(const std::string& backupId) {
    Statement select(db_, "SELECT user_id FROM backups WHERE backup_id = ?");
    select.bind(1, backupId);
    if (!select.step()) return std::nullopt;
    return select.integer(0);
}

// Keeps the credentials stable where it can. If the user has a backup whose password opens with
// this token, only the bytes and the time are replaced and the same id and password are returned.
// Otherwise new credentials are drawn, and the overload below removes the user's old row, so its
// id stops working.
BackupCredentials GameStore::storeBackup(std::int64_t userId, std::string_view token, const std::string& bytes) {
    if (auto existing = backupOf(userId, token)) {
        std::lock_guard lock(mutex_);
        Statement update(db_, "UPDATE backups SET bytes = ?, updated_at = ? WHERE user_id = ?");
        const std::int64_t at = now();
        update.bindBlob(1, bytes).bind(2, at).bind(3, userId).run();
        existing->updatedAt = formatTime(at);
        return *existing;
    }
    std::string backupId;
    {
        std::lock_guard lock(mutex_);
        do {
            backupId = secrets::randomText(kBackupIdAlphabet, 12);
        } while (backupUser(backupId));
    }
    return storeBackup(userId, token, bytes, backupId, secrets::randomText(kBackupPassAlphabet, 5));
}

BackupCredentials GameStore::storeBackup(std::int64_t userId, std::string_view token, const std::string& bytes,
                                         const std::string& backupId, const std::string& backupPass) {
    // The password is stored in two forms: the salted hash lets restoreBackup() check a typed
    // password, and the sealed copy lets backupOf() show it again to the holder of the token. Both
    // are computed before locking, so other threads do not wait for them.
    const std::string salt = secrets::randomBytes(16);
    const std::string hash = secrets::hashPassword(backupPass, salt);
    const std::string sealed = secrets::seal(backupPass, token);
    std::lock_guard lock(mutex_);
    Transaction transaction(*this);
    // Clears both rows that could block the insert: the user's own backup, as user_id is UNIQUE,
    // and whichever backup has this id, even another user's. The transaction brings them back if
    // the insert fails.
    Statement remove(db_, "DELETE FROM backups WHERE user_id = ? OR backup_id = ?");
    remove.bind(1, userId).bind(2, backupId).run();
    const std::int64_t at = now();
    Statement insert(db_,
                     "INSERT INTO backups (backup_id, user_id, pass_salt, pass_hash, pass_sealed, bytes, updated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, backupId)
        .bind(2, userId)
        .bindBlob(3, salt)
        .bindBlob(4, hash)
        .bindBlob(5, sealed)
        .bindBlob(6, bytes)
        .bind(7, at)
        .run();
    transaction.commit();
    return {backupId, backupPass, formatTime(at)};
}

// Returns nullopt both when the user has no backup and when the token does not open the sealed
// password; storeBackup() treats the two alike.
std::optional<BackupCredentials> GameStore::backupOf(std::int64_t userId, std::string_view token) {
    std::lock_guard lock(mutex_);
    Statement select(db_, "SELECT backup_id, pass_sealed, updated_at FROM backups WHERE user_id = ?");
    select.bind(1, userId);
    if (!select.step()) return std::nullopt;
    auto pass = secrets::open(select.text(1), token);
    if (!pass) return std::nullopt;
    return BackupCredentials{select.text(0), *pass, formatTime(select.integer(2))};
}

// Needs no user or token, just the id and the password. An unknown id and a wrong password give
// the same nullopt. The backup stays stored, so it can be restored again.
std::optional<std::string> GameStore::restoreBackup(const std::string& backupId, const std::string& backupPass) {
    std::string salt;
    std::string hash;
    std::string bytes;
    {
        std::lock_guard lock(mutex_);
        Statement select(db_, "SELECT pass_salt, pass_hash, bytes FROM backups WHERE backup_id = ?");
        select.bind(1, backupId);
        if (!select.step()) return std::nullopt;
        salt = select.text(0);
        hash = select.text(1);
        bytes = select.text(2);
    }
    // Checked on copies after the lock is released, so hashing does not hold up other requests.
    if (!secrets::passwordMatches(backupPass, salt, hash)) return std::nullopt;
    return bytes;
}

// ---- receipts ----

bool GameStore::addReceipt(const ReceiptRecord& receipt) {
    std::lock_guard lock(mutex_);
    Statement insert(db_,
                     "INSERT OR IGNORE INTO receipts (transaction_id, user_id, os, receipt, signature, validated_at) "
                     "VALUES (?, ?, ?, ?, ?, ?)");
    insert.bind(1, receipt.transactionId)
        .bind(2, receipt.userId)
        .bind(3, receipt.os)
        .bind(4, receipt.receipt)
        .bind(5, receipt.signature)
        .bind(6, now())
        .run();
    return sqlite3_changes(db_) == 1;
}

std::vector<ReceiptRecord> GameStore::receipts() {
    std::lock_guard lock(mutex_);
    std::vector<ReceiptRecord> out;
    // validated_at has a resolution of one second, so rowid settles the order of receipts stored
    // within the same second.
    Statement select(db_,
                     "SELECT transaction_id, user_id, os, receipt, signature FROM receipts ORDER BY validated_at, "
                     "rowid");
    while (select.step()) {
        ReceiptRecord record;
        record.transactionId = select.text(0);
        if (!select.isNull(1)) record.userId = select.integer(1);
        record.os = select.text(2);
        record.receipt = select.text(3);
        record.signature = select.text(4);
        out.push_back(std::move(record));
    }
    return out;
}

}  // namespace gameserver
