#include "game/core/SQLiteManager.h"

SQLiteManager* SQLiteManager::instance = nullptr;

SQLiteManager* SQLiteManager::getInstance() {
    // Created on first use and kept to the very end: nothing of it runs after main in an order we
    // don't control. Each open transaction is discarded all the same (a journal it left is rolled
    // back at the next open). A connection that is closed at exit anyway (by an exit handler or a
    // static) rolls back safely too: the codec keeps the crypto library up to the end.
    if (instance == nullptr) instance = new SQLiteManager();
    return instance;
}

void SQLiteManager::destroyInstance() {
    delete instance;
    instance = nullptr;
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
