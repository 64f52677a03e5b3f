/*
 * Looks up player rows by level and not by row id: the level is the cache key and the key under
 * which a miss is remembered. A level without a row therefore costs one query and one log line.
 */
#include "game/core/models/PlayerModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"

const PlayerEntity* PlayerModel::get(int level) {
    if (const auto it = cache.find(level); it != cache.end()) return &it->second;
    if (isKnownMissing(level)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM players WHERE level = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, level);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(level);
        engine::log("PlayerEntity 読み込みエラー");
        return nullptr;
    }

    PlayerEntity e;
    e.id = stmt->column_int("id");
    e.level = stmt->column_int("level");
    e.resource = stmt->column_string("resource");
    e.atk = stmt->column_float("atk");
    e.atk_exponential = stmt->column_int("atk_exponential");
    e.gold = stmt->column_float("gold");
    e.gold_exponential = stmt->column_int("gold_exponential");
    // The returned pointer stays valid while further levels are cached and ends with dropCache.
    return &cache.emplace(level, std::move(e)).first->second;
}
