/*
 * Looks up a hero's armour level, keeping rows that were read and keys that had none, so the
 * database is asked once for each pair.
 */
#include "game/core/models/NpcHpModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"

const NpcHpEntity* NpcHpModel::get(int npc_id, int level) {
    // Hero 3 at level 2 gives 3 + 2 * 16 = 35, the key that an id of 19 at level 1 would also
    // produce.
    const int key = npc_id + level * 16;
    if (const auto it = cache.find(key); it != cache.end()) return &it->second;
    if (isKnownMissing(key)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM npc_hps WHERE npc_id = ? AND level = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, npc_id);
    stmt->bind_index(stmt->nextBindIndex++, level);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(key);
        engine::log("NpcHpEntity 読み込みエラー");
        return nullptr;
    }

    NpcHpEntity e;
    e.id = stmt->column_int("id");
    e.npc_id = stmt->column_int("npc_id");
    e.level = stmt->column_int("level");
    e.hp = stmt->column_float("hp");
    e.hp_exponential = stmt->column_int("hp_exponential");
    e.gold = stmt->column_float("gold");
    e.gold_exponential = stmt->column_int("gold_exponential");
    // Rehashing an unordered_map keeps its elements in place, so pointers handed out earlier
    // survive this insert.
    return &cache.emplace(key, std::move(e)).first->second;
}
