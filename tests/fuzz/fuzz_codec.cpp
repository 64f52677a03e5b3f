// The codec's page decoding: any file (and, when the first byte says so, a hot journal beside it)
// opened with a key must fail cleanly or read as a database: never crash or hang.
// Input: one flag byte (bit 0: the fixture key rather than a short one; bit 1: the rest is split
// in two halves, the database and its journal), then the file bytes.
#include <sqlite3.h>

#include <filesystem>
#include <string>

#include "sqlcodec/sqlcodec.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void run(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK) {
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW && ++rows < 10000) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) sqlite3_column_text(stmt, i);
        }
    }
    sqlite3_finalize(stmt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const bool registered = sqlcodec_register() == SQLITE_OK;
    if (!registered) return 0;
    const std::uint8_t flags = data[0];
    ++data;
    --size;
    const auto path = fuzz::scratch() / "input.db";
    const auto journal = fuzz::scratch() / "input.db-journal";
    std::filesystem::remove(journal);
    if (flags & 2) {
        fuzz::writeFile(path, data, size / 2);
        fuzz::writeFile(journal, data + size / 2, size - size / 2);
    } else {
        fuzz::writeFile(path, data, size);
    }
    const std::string key = (flags & 1) ? "0123456789abcdefghijklmnopqrstuv" : "abc";

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        // A key that does not take leaves the file unreadable: the reads below go ahead all the same.
        static_cast<void>(sqlite3_key(db, key.data(), static_cast<int>(key.size())));
        sqlite3_exec(db, "PRAGMA journal_mode = TRUNCATE", nullptr, nullptr, nullptr);
        run(db, "PRAGMA integrity_check(20)");
        run(db, "SELECT name, sql FROM sqlite_master");
        run(db, "SELECT key, value FROM savedata_int");
        run(db, "SELECT key, value FROM savedata_text");
        // A write through the codec over whatever was read (the journal images encrypted).
        sqlite3_exec(db, "BEGIN; CREATE TABLE IF NOT EXISTS fuzz_probe (v); INSERT INTO fuzz_probe VALUES (1); COMMIT;",
                     nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
    return 0;
}
