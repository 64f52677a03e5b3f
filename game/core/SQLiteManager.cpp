#include "game/core/SQLiteManager.h"

SQLiteManager* SQLiteManager::getInstance() {
    // Created on first use and kept to the very end. Closing the connections after main returns
    // would roll back their open transactions through the codec after the crypto library may
    // already have shut down; left open, each transaction is discarded all the same (its journal
    // is rolled back at the next open).
    static SQLiteManager* instance = new SQLiteManager();
    return instance;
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
