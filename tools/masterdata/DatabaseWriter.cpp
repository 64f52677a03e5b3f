/*
 * Writes the master tables into a new SQLite file in one transaction and moves it over the target
 * once it is complete. writeDatabase registers the codec, opens a temporary file, sets the key and
 * then calls writeTable for each schema that has data, followed by the indexes. Handles are owned
 * by unique_ptr types, so an exception closes them before the handler deletes the temporary file.
 */
#include "tools/masterdata/DatabaseWriter.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

#include "sqlcodec/sqlcodec.h"

namespace masterdata {
namespace {

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, DbCloser>;
using Stmt = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::string quoted(const std::string& name) { return "\"" + name + "\""; }

void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        // SQLite can fail without supplying a message, so the text of the connection is the
        // fallback. The message is copied first because it must be freed before the throw.
        const std::string text = message != nullptr ? message : sqlite3_errmsg(db);
        sqlite3_free(message);
        throw std::runtime_error(text + " (" + sql + ")");
    }
}

// Indexes for the two large stepped tables, looked up by (npc_id, level).
const char* const kIndexes[] = {
    "CREATE INDEX idx_npc_levels_npc_level ON npc_levels (npc_id, level)",
    "CREATE INDEX idx_npc_hps_npc_level ON npc_hps (npc_id, level)",
};

// One pass over the schema builds both statements, so column i, placeholder i and row.values[i]
// belong together. Each row must therefore hold a value for every schema column.
void writeTable(sqlite3* db, const Table& table) {
    const TableSchema& schema = *table.schema;
    std::string create = "CREATE TABLE " + quoted(schema.name) + " (";
    std::string insert = "INSERT INTO " + quoted(schema.name) + " VALUES (";
    for (std::size_t i = 0; i < schema.columns.size(); ++i) {
        if (i > 0) {
            create += ", ";
            insert += ", ";
        }
        create += quoted(schema.columns[i].name) + " " + typeName(schema.columns[i].type);
        insert += "?";
    }
    exec(db, create + ")");

    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &raw, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
    Stmt stmt(raw);
    for (const auto& row : table.rows) {
        // A statement that has been stepped must be reset before new values can be bound. Old
        // bindings survive the reset, but each row overwrites all of them.
        sqlite3_reset(stmt.get());
        for (std::size_t i = 0; i < schema.columns.size(); ++i) {
            // SQLite numbers parameters from 1.
            const int position = static_cast<int>(i) + 1;
            const Value& value = row.values[i];
            switch (schema.columns[i].type) {
                case ColumnType::Integer:
                    sqlite3_bind_int64(stmt.get(), position, value.integer);
                    break;
                case ColumnType::Real:
                    sqlite3_bind_double(stmt.get(), position, value.real);
                    break;
                case ColumnType::Text:
                    sqlite3_bind_text(stmt.get(), position, value.text.c_str(), static_cast<int>(value.text.size()),
                                      SQLITE_TRANSIENT);
                    break;
            }
        }
        if (sqlite3_step(stmt.get()) != SQLITE_DONE) {
            throw std::runtime_error(table.file + ":" + std::to_string(row.line) + ": " + sqlite3_errmsg(db));
        }
    }
}

}  // namespace

void writeDatabase(const MasterData& data, const std::filesystem::path& path, const std::string& key) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    // The temporary file lies in the target's folder, so the final rename stays within one file
    // system.
    const std::filesystem::path temp = path.string() + ".tmp";
    // Leftovers of an interrupted run would make CREATE TABLE fail on tables that already exist.
    std::filesystem::remove(temp);
    std::filesystem::remove(temp.string() + "-journal");

    if (const int registered = sqlcodec_register(); registered != SQLITE_OK) {
        throw std::runtime_error(std::string("cannot register the page codec: ") + sqlite3_errstr(registered));
    }
    try {
        sqlite3* raw = nullptr;
        const int opened = sqlite3_open_v2(temp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite can return a handle even when opening fails, so ownership is taken before the
        // result is checked.
        Db db(raw);
        if (opened != SQLITE_OK)
            throw std::runtime_error("cannot create " + temp.string() + ": " + sqlite3_errmsg(raw));
        // The key has to be set before the first statement touches the file.
        if (!key.empty() && sqlite3_key(db.get(), key.data(), static_cast<int>(key.size())) != SQLITE_OK) {
            throw std::runtime_error("cannot set the key: " + std::string(sqlite3_errmsg(db.get())));
        }
        // The whole database (a few megabytes) is written by one transaction that never spills pages
        // to the file before its commit: the page codec fails writes that spill mid-transaction into
        // a new file. Sorting for the indexes stays in memory as well.
        exec(db.get(), "PRAGMA cache_size = -262144");
        exec(db.get(), "PRAGMA cache_spill = OFF");
        exec(db.get(), "PRAGMA temp_store = MEMORY");
        exec(db.get(), "BEGIN");
        for (const auto& schema : masterTables()) {
            // A table that the data lacks is not created at all.
            if (const Table* table = data.find(schema.name)) writeTable(db.get(), *table);
        }
        // Both indexed tables must exist by now. Building an index after the inserts avoids
        // updating it for each row.
        for (const char* index : kIndexes) exec(db.get(), index);
        exec(db.get(), "COMMIT");
        // The handle is released from its owner so that the result of closing can be checked, and
        // the file is closed before it is renamed.
        if (sqlite3_close(db.release()) != SQLITE_OK) throw std::runtime_error("cannot close " + temp.string());
        std::filesystem::rename(temp, path);
    } catch (...) {
        // The non-throwing overload keeps a failed cleanup from replacing the original exception.
        std::error_code ignored;
        std::filesystem::remove(temp, ignored);
        std::filesystem::remove(temp.string() + "-journal", ignored);
        throw;
    }
}

}  // namespace masterdata
