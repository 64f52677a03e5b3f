/*
 * Reads heroes from the "Npcs" table through the shared master database. A lookup goes from the
 * cache to the ids remembered as missing and only then to SQL, so a hero is read once and a failed
 * id is queried and logged once. The id list is the exception and is queried afresh.
 */
#include "game/core/models/NpcModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"

const NpcEntity* NpcModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return &it->second;
    if (isKnownMissing(id)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM Npcs WHERE id = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(id);
        engine::log("NpcEntity 読み込みエラー");
        return nullptr;
    }

    NpcEntity e;
    e.id = stmt->column_int("id");
    e.name = stmt->column_string("name" + languageSuffix);
    e.resource = stmt->column_string("resource");
    e.anime_name = stmt->column_string("anime_name");
    e.orbit = stmt->column_string("orbit");
    e.attack_type = stmt->column_int("attack_type");
    e.bullet_id = stmt->column_int("bullet_id");
    e.bullet_delay = stmt->column_int("bullet_delay");
    e.pos_x = stmt->column_float("pos_x");
    e.pos_y = stmt->column_float("pos_y");
    e.scale = stmt->column_float("scale");
    // The pointer refers to the map's own element, which later insertions don't move; it ends when
    // dropCache clears the map.
    return &cache.emplace(id, std::move(e)).first->second;
}

std::vector<int> NpcModel::getAllNpcIds() {
    std::vector<int> ids;
    auto stmt = sqlite->prepare("SELECT id FROM Npcs");
    while (stmt->exec()) ids.push_back(stmt->column_int("id"));
    return ids;
}

int NpcModel::getNextNpcId(int id) {
    if (const auto it = nextIdCache.find(id); it != nextIdCache.end()) return it->second;

    SQLiteQuery stmt(*sqlite.get(), "SELECT id FROM Npcs WHERE id > ? ORDER BY id LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    stmt->exec();
    // With ids 1, 2 and 5, asking for 2 gives 5 and asking for 5 finds no row and gives 0, which
    // is cached as well.
    const int next = stmt->count() != 0 ? stmt->column_int("id") : 0;
    nextIdCache.emplace(id, next);
    return next;
}
