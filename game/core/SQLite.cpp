/*
 * Wraps an encrypted SQLite database and its prepared statements, turning most SQLite failures
 * into SQLiteError. A connection prepares statements, either owned by the caller or kept in a
 * cache by their SQL text. A statement is bound, then stepped with exec, which copies the whole
 * row into cells; nearly all column readers work on that copy, not on SQLite's own buffers. Values
 * read through a pointer therefore last until the next exec, and a cached statement is shared by
 * whoever asks for the same SQL.
 */
#include "game/core/SQLite.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "engine/base/Log.h"
#include "sqlcodec/sqlcodec.h"

// ---- SQLite ---------------------------------------------------------------------------------

SQLite::SQLite(const std::string& path, const std::string& key) {
    // The error_code overload keeps the check from throwing. A missing file is only logged,
    // because the open below creates it.
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) engine::log("%s not found", path.c_str());
    // Without the codec the file would be opened, and written, in the clear.
    if (const int rc = sqlcodec_register(); rc != SQLITE_OK) {
        engine::log("%s: the database codec cannot be registered", path.c_str());
        throw SQLiteError("the database codec cannot be registered", rc);
    }
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        const std::string message = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
        const int code = db != nullptr ? sqlite3_errcode(db) : SQLITE_NOMEM;
        engine::log("%s", message.c_str());
        sqlite3_close(db);  // SQLite hands out a handle even when the open fails
        db = nullptr;
        throw SQLiteError(message, code);
    }
    if (const int rc = sqlite3_key(db, key.data(), static_cast<int>(key.size())); rc != SQLITE_OK) {
        const std::string message = std::string("the key cannot be set: ") + sqlite3_errstr(rc);
        engine::log("%s: %s", path.c_str(), message.c_str());
        // A constructor that throws never gets its destructor run, so the handle must be closed
        // here.
        sqlite3_close(db);
        db = nullptr;
        throw SQLiteError(message, rc);
    }
    // A journal on disk, not in memory: a commit cut short by the process dying is rolled back
    // at the next open instead of leaving a corrupt file. Truncating it ends each commit cheaply.
    sqlite3_exec(db, "PRAGMA journal_mode = TRUNCATE", nullptr, nullptr, nullptr);
}

SQLite::~SQLite() {
    // Cached statements are finalised while the connection is still open. One from prepare that a
    // caller still holds does not block the close: sqlite3_close_v2 defers the real closing until
    // the last statement is finalised.
    cachedStatements.clear();
    sqlite3_close_v2(db);
}

std::unique_ptr<_SQLiteStmt> SQLite::prepare(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    // The null tail pointer means only the first statement in the text is compiled; anything after
    // it is ignored.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        // The text is copied out because SQLite owns the buffer and later calls on the connection
        // may overwrite it.
        const std::string message = sqlite3_errmsg(db);
        const int code = sqlite3_errcode(db);
        engine::log("%s", message.c_str());
        sqlite3_finalize(stmt);
        throw SQLiteError(message, code);
    }
    sqlite3_reset(stmt);
    return std::make_unique<_SQLiteStmt>(db, stmt);
}

_SQLiteStmt& SQLite::prepareCached(const std::string& sql) {
    auto found = cachedStatements.find(sql);
    // If prepare throws, nothing has been added to the cache, so a later call tries again.
    if (found == cachedStatements.end()) found = cachedStatements.emplace(sql, prepare(sql)).first;
    _SQLiteStmt& stmt = *found->second;
    // A second request for the same SQL rewinds the statement even if an earlier user is still
    // stepping through it. Resetting does not clear bound values, so parameters not bound again
    // keep their old ones.
    stmt.reset();
    return stmt;
}

int SQLite::begin() {
    inTransaction = 1;
    return sqlite3_exec(db, "BEGIN;", nullptr, nullptr, nullptr);
}

int SQLite::commit() {
    const int rc = sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    inTransaction = 0;
    return rc;
}

int SQLite::rollback() {
    const int rc = sqlite3_exec(db, "ROLLBACK;", nullptr, nullptr, nullptr);
    inTransaction = 0;
    return rc;
}

// The callback decides the outcome: true commits, false rolls back quietly, and an exception rolls
// back and goes on to the caller. A failed commit is thrown as SQLiteError.
void SQLite::transaction(const std::function<bool()>& callback) {
    begin();
    bool ok = false;
    try {
        ok = callback();
    } catch (...) {
        rollback();
        throw;
    }
    if (!ok) {
        rollback();
        return;
    }
    if (const int rc = commit(); rc != SQLITE_OK) {
        const std::string message = errorMessage();
        // Autocommit is off only while a transaction is open. A commit refused as busy leaves it
        // open and needs the rollback; after some errors SQLite has already rolled back by itself.
        if (sqlite3_get_autocommit(db) == 0) rollback();
        throw SQLiteError(message, rc);
    }
}

std::string SQLite::errorMessage() const { return sqlite3_errmsg(db); }

// ---- _SQLiteStmt ----------------------------------------------------------------------------

const void* _SQLiteStmt::Cell::value() const {
    switch (type) {
        case SQLITE_INTEGER:
            return &integer32;
        case SQLITE_FLOAT:
            return &real;
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return bytes.data();
        default:
            return nullptr;
    }
}

// Takes ownership of the statement, which the destructor finalises; the connection is only
// borrowed, for error messages.
_SQLiteStmt::_SQLiteStmt(sqlite3* db_, sqlite3_stmt* stmt_) : db(db_), stmt(stmt_) {}

_SQLiteStmt::~_SQLiteStmt() { sqlite3_finalize(stmt); }

void _SQLiteStmt::bind_index(int index, int value) { sqlite3_bind_int(stmt, index, value); }
void _SQLiteStmt::bind_index(int index, unsigned int value) { sqlite3_bind_int(stmt, index, static_cast<int>(value)); }
void _SQLiteStmt::bind_index(int index, std::int64_t value) { sqlite3_bind_int64(stmt, index, value); }
void _SQLiteStmt::bind_index(int index, float value) { sqlite3_bind_double(stmt, index, static_cast<double>(value)); }
void _SQLiteStmt::bind_index(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may go away
    // before exec. Parameter indexes start at 1.
    sqlite3_bind_text(stmt, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}
void _SQLiteStmt::bind_index(int index, const char* value) {
    sqlite3_bind_text(stmt, index, value, -1, SQLITE_TRANSIENT);
}

int _SQLiteStmt::parameterIndex(const std::string& name) const {
    // Only parameters written with @ are found: "id" matches @id, but not :id or $id. SQLite
    // reports 0 for an unknown name.
    const int index = sqlite3_bind_parameter_index(stmt, ("@" + name).c_str());
    if (index == 0) throw SQLiteError("no matching parameter is found: " + name);
    return index;
}

void _SQLiteStmt::bind_name(const std::string& name, int value) { bind_index(parameterIndex(name), value); }
void _SQLiteStmt::bind_name(const std::string& name, unsigned int value) { bind_index(parameterIndex(name), value); }
void _SQLiteStmt::bind_name(const std::string& name, std::int64_t value) { bind_index(parameterIndex(name), value); }
void _SQLiteStmt::bind_name(const std::string& name, float value) { bind_index(parameterIndex(name), value); }
void _SQLiteStmt::bind_name(const std::string& name, const std::string& value) {
    bind_index(parameterIndex(name), value);
}

// Runs one step: true means a row was copied into cells, false that the statement has finished.
// Calling it repeatedly walks the result; after false no columns are left to read.
bool _SQLiteStmt::exec() {
    cells.clear();
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) throw SQLiteError(sqlite3_errmsg(db), rc);
    const int n = sqlite3_column_count(stmt);
    cells.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        Cell cell;
        const char* name = sqlite3_column_name(stmt, i);
        cell.name = name != nullptr ? name : "";
        // This is the storage class of the value in this row, not the column's declared type. It
        // is read before the value, since a converting read would make it unreliable.
        cell.type = sqlite3_column_type(stmt, i);
        switch (cell.type) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(stmt, i);
                // Keeps the low 32 bits only: 4294967297 becomes 1 here, while integer holds it
                // whole.
                cell.integer32 = sqlite3_column_int(stmt, i);
                break;
            case SQLITE_FLOAT:
                cell.real = static_cast<float>(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(stmt, i);
                const int length = sqlite3_column_bytes(stmt, i);
                cell.bytes.assign(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
                // The terminator lets value() serve as a C string; "abc" is stored as 4 bytes, and
                // column_string drops the last one again.
                cell.bytes.push_back('\0');
                break;
            }
            case SQLITE_BLOB: {
                const void* blob = sqlite3_column_blob(stmt, i);
                const int length = sqlite3_column_bytes(stmt, i);
                // SQLite returns a null pointer for a blob of length zero, which leaves bytes
                // empty.
                if (blob != nullptr)
                    cell.bytes.assign(static_cast<const char*>(blob), static_cast<std::size_t>(length));
                break;
            }
            default:
                break;
        }
        cells.push_back(std::move(cell));
    }
    return true;
}

int _SQLiteStmt::count() const { return sqlite3_data_count(stmt); }

void _SQLiteStmt::reset() {
    sqlite3_reset(stmt);
    nextBindIndex = 1;
}

// Matching is exact, including case, and when two columns share a name the first one wins.
int _SQLiteStmt::getKeyByName(const std::string& name) const {
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].name == name) return static_cast<int>(i);
    }
    throw SQLiteError(name + " is not exist.");
}

bool _SQLiteStmt::isExistKey(int index) const { return index >= 0 && static_cast<std::size_t>(index) < cells.size(); }

const void* _SQLiteStmt::getValueByKey(int index) const {
    if (!isExistKey(index)) throw SQLiteError("index " + std::to_string(index) + " is out of range.");
    return cells[static_cast<std::size_t>(index)].value();
}

bool _SQLiteStmt::isExistColumn(const std::string& name) const {
    for (const Cell& cell : cells) {
        if (cell.name == name) return true;
    }
    return false;
}

const void* _SQLiteStmt::column(const std::string& name) const { return getValueByKey(getKeyByName(name)); }

namespace {

// A float truncated toward zero, held inside the target's range.
template <typename Int>
Int truncateFloat(float f) {
    if (std::isnan(f)) return 0;
    // Converting an out-of-range float to an integer is undefined, hence the clamps. INT_MAX
    // rounds up to 2147483648 as a float, so >= catches that value too: 3e9 gives 2147483647, and
    // -2.7 gives -2.
    if (f >= static_cast<float>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
    if (f <= static_cast<float>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
    return static_cast<Int>(f);
}

}  // namespace

// Text is not parsed: a column holding "12" as text yields 0, as do blobs and NULL. A name absent
// from the row throws.
int _SQLiteStmt::column_int(const std::string& name) const {
    const Cell& cell = cells[static_cast<std::size_t>(getKeyByName(name))];
    if (cell.type == SQLITE_INTEGER) return cell.integer32;
    if (cell.type == SQLITE_FLOAT) return truncateFloat<int>(cell.real);
    return 0;
}

std::int64_t _SQLiteStmt::column_int64(const std::string& name) const {
    const Cell& cell = cells[static_cast<std::size_t>(getKeyByName(name))];
    if (cell.type == SQLITE_INTEGER) return cell.integer;
    if (cell.type == SQLITE_FLOAT) return truncateFloat<std::int64_t>(cell.real);
    return 0;
}

float _SQLiteStmt::column_float(const std::string& name) const {
    const Cell& cell = cells[static_cast<std::size_t>(getKeyByName(name))];
    if (cell.type == SQLITE_INTEGER) return static_cast<float>(cell.integer32);
    if (cell.type == SQLITE_FLOAT) return cell.real;
    return 0.0f;
}

std::string _SQLiteStmt::column_string(const std::string& name) const {
    const Cell& cell = cells[static_cast<std::size_t>(getKeyByName(name))];
    if (cell.type == SQLITE_TEXT) return std::string(cell.bytes.data(), cell.bytes.size() - 1);
    return "";
}

// Asks the live statement, not the copied row, so it is meaningful only while the statement still
// stands on the row that exec returned.
int _SQLiteStmt::column_bytes(const std::string& name) const { return sqlite3_column_bytes(stmt, getKeyByName(name)); }
