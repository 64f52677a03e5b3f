#pragma once

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "game/core/SQLite.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/online/KvlAPI.h"
#include "tests/support/TempDir.h"

namespace savetest {

inline const std::string kTestKey = "save-store-test-key-000000000001";

// A store of its own beside the process-wide one: what the next launch would see.
class FreshStore : public SaveDataManager {
public:
    FreshStore() { setDatabaseKey(kTestKey); }
};

// A temp folder as the writable folder and the test key for the save and queue databases.
class SaveStoreTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(tempDir());
        store()->setDatabaseKey(kTestKey);
    }

    static SaveDataManager* store() { return SaveDataManager::getInstance(); }
    static std::string savePath() { return KvlAPI::getSaveDbPath(); }

    // Forgets the registry's save connection, so the next read opens the file afresh.
    static void closeSaveConnection() { SQLiteManager::getInstance()->close(savePath()); }

    // Rows of a query on a connection of its own, columns joined by '|'.
    static std::vector<std::string> query(const std::string& path, const std::string& sql) {
        SQLite db(path, kTestKey);
        sqlite3_stmt* stmt = nullptr;
        std::vector<std::string> rows;
        if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
            return {"error: " + db.errorMessage()};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (i) row += '|';
                const unsigned char* text = sqlite3_column_text(stmt, i);
                row += text ? reinterpret_cast<const char*>(text) : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
};

}  // namespace savetest
