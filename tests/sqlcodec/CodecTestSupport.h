#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sqlcodec/sqlcodec.h"

namespace codectest {

inline constexpr const char* kFixtureKey = "0123456789abcdefghijklmnopqrstuv";

// One connection, opened through the codec (or the platform VFS for stock SQLite) and closed when it goes.
class Db {
public:
    Db(const std::filesystem::path& path, const std::string& key, const char* vfs = nullptr) {
        openRc = sqlcodec_register();
        if (openRc == SQLITE_OK)
            openRc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, vfs);
        if (openRc == SQLITE_OK && !key.empty()) keyRc = sqlite3_key(db, key.data(), static_cast<int>(key.size()));
    }
    ~Db() { sqlite3_close(db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs SQL; returns "" on success, else SQLite's message.
    std::string exec(const std::string& sql) {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
        std::string message = rc == SQLITE_OK ? "" : (error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        return message;
    }

    // Every row of a query, its columns joined by '|'; a failure gives one row "error: <message>".
    std::vector<std::string> rows(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            return {"error: " + std::string(sqlite3_errmsg(db))};
        }
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) row += '|';
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            out.push_back(row);
        }
        if (rc != SQLITE_DONE) out = {"error: " + std::string(sqlite3_errmsg(db))};
        sqlite3_finalize(stmt);
        return out;
    }

    sqlite3* db = nullptr;
    int openRc = SQLITE_ERROR;
    int keyRc = SQLITE_OK;
};

}  // namespace codectest
