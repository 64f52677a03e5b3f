#pragma once

#include <map>
#include <memory>
#include <string>

#include "game/core/SQLite.h"

// The process-wide registry of database connections, one per file path. A connection it opens
// is inside a transaction at once; nothing reaches the file until its owner commits. The registry
// lives until the process ends.
class SQLiteManager {
public:
    struct SQLiteManagerDeleter {
        void operator()(SQLiteManager* manager) const { delete manager; }
    };

    static SQLiteManager* getInstance();
    // Closes every connection (discarding its open transaction) and ends the registry (tests,
    // between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    // The connection registered under the path, opened (with the key) and begun on first use. A later
    // call for the same path returns the same connection and ignores its key. Throws when the open fails.
    [[nodiscard]] SQLite* open(const std::string& path, const std::string& key);
    SQLite* get(const std::string& path) const;  // null when none is registered
    void close(const std::string& path);         // discards its open transaction

private:
    static SQLiteManager* instance;
    SQLiteManager() = default;
    ~SQLiteManager() = default;

    std::map<std::string, std::unique_ptr<SQLite>> databases;
};
