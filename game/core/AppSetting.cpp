#include "game/core/AppSetting.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/online/KvlAPI.h"

namespace {

const char* kSaveSchema[] = {
    "CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)",
    "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)",
    "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\")",
    "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\")",
};

const char* kRequestQueueSchema =
    "CREATE TABLE request_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, method TEXT, url TEXT, query TEXT, "
    "param TEXT, required_at TEXT)";

}  // namespace

bool AppSetting::isDatabasePresent(const std::string& path) {
    return engine::FileUtils::getInstance()->getFileSize(path) > 0;
}

bool AppSetting::isSaveDbPresent() { return isDatabasePresent(KvlAPI::getSaveDbPath()); }

int AppSetting::initSaveDb() {
    SaveDataManager* store = SaveDataManager::getInstance();

    const std::string savePath = KvlAPI::getSaveDbPath();
    if (!isDatabasePresent(savePath)) {
        // The tables reach the file with the store's first flush, which the launch runs next.
        SQLite* db = SQLiteManager::getInstance()->open(savePath, store->getDatabaseKey());
        for (const char* sql : kSaveSchema) db->prepare(sql)->exec();
        engine::log("create new save db");
    }
    store->setSaveDbReady();
    engine::log("---------- savedata ----------");
    engine::log("%s", savePath.c_str());
    engine::log("------------------------------");

    const std::string queuePath = KvlAPI::getRequestQueueDbPath();
    if (!isDatabasePresent(queuePath)) {
        auto db = store->getLogSQLite();
        db->prepare(kRequestQueueSchema)->exec();
        if (db->commit() != SQLITE_OK) throw SQLiteError(db->errorMessage());
        engine::log("create new log db");
    }
    engine::log("---------- logdata ----------");
    engine::log("%s", queuePath.c_str());
    engine::log("------------------------------");

    KvlAPI::createUserData();
    return 0;
}

void AppSetting::initDataDb() {}
