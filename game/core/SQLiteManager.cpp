#include "game/core/SQLiteManager.h"

std::unique_ptr<SQLiteManager, SQLiteManager::SQLiteManagerDeleter> SQLiteManager::instance;

SQLiteManager* SQLiteManager::getInstance() {
    if (!instance) instance.reset(new SQLiteManager());
    return instance.get();
}

SQLite* SQLiteManager::open(const std::string& path, const std::string& key) {
    auto found = databases.find(path);
    if (found != databases.end()) return found->second.get();
    auto db = std::make_unique<SQLite>(path, key);
    db->begin();
    SQLite* raw = db.get();
    databases.emplace(path, std::move(db));
    return raw;
}

SQLite* SQLiteManager::get(const std::string& path) const {
    auto found = databases.find(path);
    return found == databases.end() ? nullptr : found->second.get();
}

void SQLiteManager::close(const std::string& path) { databases.erase(path); }
