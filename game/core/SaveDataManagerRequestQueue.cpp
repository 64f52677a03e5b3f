// The request-queue half of the save store: request_queue.db, one connection per operation.
#include <picojson.h>
#include <rapidjson/document.h>

#include <functional>

#include "engine/base/Log.h"
#include "game/core/DatabasePaths.h"
#include "game/core/SaveDataManager.h"

namespace {

const char* kInsertWithTime =
    "INSERT INTO request_queue (id, kind, method, url, query, param, required_at) VALUES(NULL, ?, ?, ?, ?, ?, ?)";
const char* kInsertNow =
    "INSERT INTO request_queue (id, kind, method, url, query, param, required_at) VALUES(NULL, ?, ?, ?, ?, ?, "
    "datetime('now', 'localtime'))";

// A compact JSON object of string members in ascending key order.
std::string toJson(const RequestQueueMap& map) {
    picojson::object object;
    for (const auto& [name, value] : map) object.emplace(name, picojson::value(value));
    return picojson::value(object).serialize();
}

// Only the string members of a JSON object; anything else gives an empty map.
RequestQueueMap fromJson(const std::string& text) {
    RequestQueueMap map;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError()) {
        engine::log("parse error!!");
        return map;
    }
    if (!document.IsObject()) return map;
    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
        if (member->name.IsString() && member->value.IsString()) {
            map[std::string(member->name.GetString(), member->name.GetStringLength())] =
                std::string(member->value.GetString(), member->value.GetStringLength());
        }
    }
    return map;
}

// A queue write that does not reach the file is a lost server request: say so (the operations below
// catch it at the store's edge, log it and answer false). But a COMMIT can
// fail after the change became durable (a failed sync of the emptied journal, say): reporting that
// as a failure would make the caller send the request twice, or never delete it. So after a failed
// COMMIT the transaction is rolled back if still open, and landed() asks the file itself (a hot
// journal left behind is rolled back by that read first); only a change that is not there throws.
void commitOrThrow(SQLite& db, const std::function<bool(SQLite&)>& landed) {
    if (!db.isInTransaction()) return;
    if (db.commit() == SQLITE_OK) return;
    const std::string message = db.errorMessage();
    if (sqlite3_get_autocommit(db.handle()) == 0) db.rollback();
    bool done = false;
    try {
        done = landed(db);
    } catch (const SQLiteError&) {
        done = false;
    }
    if (done) {
        engine::log("request queue: the commit reported \"%s\" but the change is in the file", message.c_str());
        return;
    }
    engine::log("%s", message.c_str());
    throw SQLiteError(message);
}

bool rowExists(SQLite& db, std::int64_t id) {
    auto stmt = db.prepare("SELECT count(*) AS n FROM request_queue WHERE id = ?");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    stmt->exec();
    return stmt->column_int64("n") != 0;
}

}  // namespace

std::shared_ptr<SQLite> SaveDataManager::getLogSQLite() {
    auto db = std::make_shared<SQLite>(DatabasePaths::requestQueue(), databaseKey);
    db->begin();
    return db;
}

bool SaveDataManager::pushRequestQueue(const std::string& kind, const std::string& method, const std::string& url,
                                       const RequestQueueMap& query, const RequestQueueMap& param,
                                       const std::string& requiredAt) {
    try {
        auto db = getLogSQLite();
        auto stmt = db->prepare(requiredAt.empty() ? kInsertNow : kInsertWithTime);
        stmt->bind_index(stmt->nextBindIndex++, kind);
        stmt->bind_index(stmt->nextBindIndex++, method);
        stmt->bind_index(stmt->nextBindIndex++, url);
        stmt->bind_index(stmt->nextBindIndex++, toJson(query));
        stmt->bind_index(stmt->nextBindIndex++, toJson(param));
        if (!requiredAt.empty()) stmt->bind_index(stmt->nextBindIndex++, requiredAt);
        stmt->nextBindIndex = 1;
        stmt->exec();
        stmt.reset();
        const std::int64_t id = sqlite3_last_insert_rowid(db->handle());
        commitOrThrow(*db, [id](SQLite& check) { return rowExists(check, id); });
        return true;
    } catch (const SQLiteError& failure) {
        engine::log("request queue: a %s request was not stored: %s", kind.c_str(), failure.what());
        return false;
    }
}

std::optional<RequestQueueEntry> SaveDataManager::getFirstRequestQueue() {
    try {
        auto db = getLogSQLite();
        auto stmt = db->prepare("SELECT * FROM request_queue ORDER BY id ASC LIMIT 1");
        if (!stmt->exec()) return std::nullopt;
        RequestQueueMap row;
        row["id"] = std::to_string(stmt->column_int64("id"));
        for (const char* column : {"kind", "method", "url", "required_at"}) row[column] = stmt->column_string(column);
        return RequestQueueEntry{row, fromJson(stmt->column_string("query")), fromJson(stmt->column_string("param"))};
    } catch (const SQLiteError& failure) {
        engine::log("request queue: cannot be read: %s", failure.what());
        return std::nullopt;
    }
}

bool SaveDataManager::deleteRequestQueue(std::int64_t id) {
    try {
        auto db = getLogSQLite();
        auto stmt = db->prepare("DELETE FROM request_queue WHERE id = ?");
        stmt->bind_index(stmt->nextBindIndex++, id);
        stmt->nextBindIndex = 1;
        stmt->exec();
        stmt.reset();
        commitOrThrow(*db, [id](SQLite& check) { return !rowExists(check, id); });
        if (!db->isInTransaction()) db->begin();
        return true;
    } catch (const SQLiteError& failure) {
        engine::log("request queue: request %lld was not removed: %s", static_cast<long long>(id), failure.what());
        return false;
    }
}
