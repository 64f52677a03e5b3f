// A request-queue row with arbitrary query and param texts, through the store's real reading and
// writing: the row is read (only string members of JSON objects are taken), pushed back, read again
// and pushed again; the two written rows and the two read maps must be equal.
// Input: the query text, a zero byte, the param text.
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "engine/base/FileUtils.h"
#include "game/core/AppSetting.h"
#include "game/core/SaveDataManager.h"
#include "game/online/KvlAPI.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

sqlite3* openQueue() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(KvlAPI::getRequestQueueDbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    return db;
}

void insertRaw(const std::string& query, const std::string& param) {
    sqlite3* db = openQueue();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO request_queue (kind, method, url, query, param, required_at) "
                       "VALUES ('Catalog', 'get', 'http://127.0.0.1/', ?, ?, '2026-01-01 00:00:00')",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, query.data(), static_cast<int>(query.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt, 2, param.data(), static_cast<int>(param.size()), SQLITE_TRANSIENT);
    sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

std::string storedTexts() {
    sqlite3* db = openQueue();
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    sqlite3_prepare_v2(db, "SELECT query || '|' || param FROM request_queue ORDER BY id DESC LIMIT 1", -1, &stmt,
                       nullptr);
    if (sqlite3_step(stmt) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// Takes the oldest row out of the queue.
RequestQueueEntry takeFirst(SaveDataManager* store) {
    auto entry = store->getFirstRequestQueue();
    if (!entry) std::abort();
    if (!store->deleteRequestQueue(std::stoll(std::get<0>(*entry).at("id")))) std::abort();
    return *entry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static SaveDataManager* store = [] {
        engine::FileUtils::getInstance()->setWritablePath(fuzz::scratch().string() + "/");
        SaveDataManager* s = SaveDataManager::getInstance();
        s->setDatabaseKey("");  // a plain file: the codec has its own target
        AppSetting::initSaveDb();
        return s;
    }();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t split = input.find('\0');
    const std::string query = input.substr(0, split);
    const std::string param = split == std::string::npos ? std::string() : input.substr(split + 1);

    insertRaw(query, param);
    const auto first = takeFirst(store);
    if (!store->pushRequestQueue("Catalog", "get", "http://127.0.0.1/", std::get<1>(first), std::get<2>(first),
                                 "2026-01-01 00:00:00"))
        std::abort();
    const std::string written1 = storedTexts();
    const auto second = takeFirst(store);
    if (!store->pushRequestQueue("Catalog", "get", "http://127.0.0.1/", std::get<1>(second), std::get<2>(second),
                                 "2026-01-01 00:00:00"))
        std::abort();
    const std::string written2 = storedTexts();
    takeFirst(store);
    if (std::get<1>(first) != std::get<1>(second) || std::get<2>(first) != std::get<2>(second)) std::abort();
    if (written1 != written2) std::abort();
    return 0;
}
