#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A thin layer over SQLite with our page codec: a keyed connection (SQLite), its prepared
// statements (_SQLiteStmt) and the registry of connections by path (SQLiteManager, its own header).
// Failures are thrown as SQLiteError whose text is SQLite's message or one of the wrapper's own.

class SQLiteError : public std::runtime_error {
public:
    // code: SQLite's result code of the failure (SQLITE_ERROR for the wrapper's own failures).
    explicit SQLiteError(const std::string& text, int code = SQLITE_ERROR)
        : std::runtime_error(text), code_(code & 0xff) {}
    // The primary result code (SQLITE_CORRUPT, SQLITE_FULL, ...).
    int code() const { return code_; }

private:
    int code_;
};

// True for the result codes that mean the file itself is damaged (not a passing fault of the disk
// or a lock): nothing more should be written into such a file.
inline bool isDatabaseDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

class _SQLiteStmt;

class SQLite {
public:
    // Opens (and creates) the file and gives the codec the key; an empty key means a plain file.
    // The database keeps a rollback journal on disk whose page images the codec encrypts, so a
    // crash in the middle of a commit rolls back at the next open.
    SQLite(const std::string& path, const std::string& key);
    virtual ~SQLite();
    SQLite(const SQLite&) = delete;
    SQLite& operator=(const SQLite&) = delete;

    std::unique_ptr<_SQLiteStmt> prepare(const std::string& sql);
    // A statement prepared once and kept by the connection for its lifetime, for SQL run over and
    // over (the save store's flush). Handed out reset, with nextBindIndex 1; every parameter must be
    // bound again before it runs. Throws like prepare (and keeps nothing then).
    _SQLiteStmt& prepareCached(const std::string& sql);

    // Each returns SQLite's result code. The flag follows the call whatever the result. A commit
    // that fails has not stored the transaction: its result must be looked at.
    int begin();
    [[nodiscard]] int commit();
    int rollback();
    int isInTransaction() const { return inTransaction; }

    // begin; the callback's true commits, false rolls back; a thrown failure rolls back and passes on,
    // and a commit that fails rolls back what is left and throws its SQLiteError.
    void transaction(const std::function<bool()>& callback);

    // SQLite's message for the last failure of this connection.
    std::string errorMessage() const;
    sqlite3* handle() const { return db; }

private:
    sqlite3* db = nullptr;
    int inTransaction = 0;
    std::map<std::string, std::unique_ptr<_SQLiteStmt>> cachedStatements;  // finalized before the close
};

// One prepared statement. Parameters are bound at 1-based positions (nextBindIndex is the next
// one by the callers' convention); exec steps one row and copies it into named, typed cells.
class _SQLiteStmt {
public:
    struct Cell {
        std::string name;
        int type = SQLITE_NULL;      // SQLite's type code: 1 integer, 2 float, 3 text, 4 blob, 5 null
        std::int64_t integer = 0;    // the whole 64-bit value of an integer cell
        std::int32_t integer32 = 0;  // what an int read of it gives
        float real = 0.0f;           // a floating-point cell, narrowed to float
        std::string bytes;           // text (with its terminating zero) or blob bytes
        const void* value() const;   // the cell's value storage; null for a null cell
    };

    _SQLiteStmt(sqlite3* db, sqlite3_stmt* stmt);
    ~_SQLiteStmt();
    _SQLiteStmt(const _SQLiteStmt&) = delete;
    _SQLiteStmt& operator=(const _SQLiteStmt&) = delete;

    // Text is copied by SQLite, so a temporary may be bound. Result codes are not reported.
    void bind_index(int index, int value);
    void bind_index(int index, unsigned int value);
    void bind_index(int index, std::int64_t value);
    void bind_index(int index, float value);
    void bind_index(int index, const std::string& value);
    void bind_index(int index, const char* value);

    // Binds the parameter named "@" + name; throws "no matching parameter is found: " + name.
    void bind_name(const std::string& name, int value);
    void bind_name(const std::string& name, unsigned int value);
    void bind_name(const std::string& name, std::int64_t value);
    void bind_name(const std::string& name, float value);
    void bind_name(const std::string& name, const std::string& value);

    // Steps once: true with the row in the cells, false when done; a failure throws its message.
    bool exec();
    int count() const;
    void reset();

    int getKeyByName(const std::string& name) const;  // throws name + " is not exist."
    bool isExistKey(int index) const;
    const void* getValueByKey(int index) const;  // throws "index N is out of range."
    bool isExistColumn(const std::string& name) const;

    const void* column(const std::string& name) const;
    int column_int(const std::string& name) const;
    std::int64_t column_int64(const std::string& name) const;
    float column_float(const std::string& name) const;
    std::string column_string(const std::string& name) const;
    int column_bytes(const std::string& name) const;

    int nextBindIndex = 1;

private:
    int parameterIndex(const std::string& name) const;

    sqlite3* db;
    sqlite3_stmt* stmt;
    std::vector<Cell> cells;
};

// A cached statement for a query read one row at a time while this object lives (a master-data
// row, say): prepared once per connection, so asking for a row nobody asked for before parses no
// SQL. Its end resets the statement, which ends the read; the last row stays in the cells.
class SQLiteQuery {
public:
    SQLiteQuery(SQLite& db, const std::string& sql) : stmt(db.prepareCached(sql)) {}
    ~SQLiteQuery() { stmt.reset(); }
    SQLiteQuery(const SQLiteQuery&) = delete;
    SQLiteQuery& operator=(const SQLiteQuery&) = delete;

    _SQLiteStmt* operator->() const { return &stmt; }

private:
    _SQLiteStmt& stmt;
};
