/*
 * Looks up a soldier class by number, first in the cache, then among the ids remembered as
 * missing, and last in the database, so a failed number is logged once.
 */
#include "game/core/models/PlayerClassModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"

const PlayerClassEntity* PlayerClassModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return &it->second;
    if (isKnownMissing(id)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM player_class_effect WHERE id = ?");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(id);
        engine::log("PlayerClassEntity 読み込みエラー");
        return nullptr;
    }

    PlayerClassEntity e;
    e.id = id;
    e.name = stmt->column_string("name" + languageSuffix);
    e.description = stmt->column_string("description" + languageSuffix);
    e.effect_1 = stmt->column_float("effect_1");
    e.effect_2 = stmt->column_float("effect_2");
    // Map elements stay in place when others are added, so callers may hold this pointer until
    // dropCache.
    return &cache.emplace(id, std::move(e)).first->second;
}
