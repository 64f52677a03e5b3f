/*
 * Reads worlds by number and caches them; the lookups by level and by range both end in get, so
 * they share its cache, its memory of missing rows and its log line.
 */
#include "game/core/models/WorldModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"

const WorldEntity* WorldModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return &it->second;
    if (isKnownMissing(id)) return nullptr;

    auto stmt = sqlite->prepare("SELECT * FROM worlds WHERE id = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(id);
        engine::log("WorldEntity 読み込みエラー");
        return nullptr;
    }

    WorldEntity e;
    e.id = stmt->column_int("id");
    e.resource = stmt->column_string("resource");
    e.resource_detail = stmt->column_string("resource_detail");
    e.resource_detail_image = stmt->column_string("resource_detail_image");
    e.background = stmt->column_string("background");
    e.bgm = stmt->column_string("bgm");
    e.clear_type = stmt->column_int("clear_type");
    return &cache.emplace(id, std::move(e)).first->second;
}

const WorldEntity* WorldModel::getByLevel(int level) {
    if (level == 0) return get(1);
    // Levels 1 to 10 give world 1 and level 11 gives world 2; subtracting 1 first keeps level 10
    // in the world it closes.
    return get((level - 1) / 10 + 1);
}

std::vector<const WorldEntity*> WorldModel::getAvailable(int n) {
    std::vector<const WorldEntity*> worlds;
    // Missing worlds keep their null entry, so the entry at index i is world i + 1.
    for (int id = 1; id <= n; ++id) worlds.push_back(get(id));
    return worlds;
}
