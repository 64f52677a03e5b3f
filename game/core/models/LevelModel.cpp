/*
 * Loads missions by id from the master database and tells whether a mission is the last one. The
 * end of the table is found by asking for the next id, so a missing row is an ordinary answer
 * here.
 */
#include "game/core/models/LevelModel.h"

#include <string>

#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"

const LevelEntity* LevelModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return &it->second;
    if (isKnownMissing(id)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM levels WHERE id = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(id);
        return nullptr;
    }

    LevelEntity e;
    e.id = stmt->column_int("id");
    for (int i = 1; i <= 10; ++i) {
        const int group = stmt->column_int("enemy_group_id_" + std::to_string(i));
        // Zero marks an unused column and is skipped, so a list position is not a column number:
        // columns holding 12, 0, 15 give a list of two, with 15 at index 1.
        if (group != 0) e.enemy_group_ids.push_back(group);
    }
    e.enemy_group_id_boss = stmt->column_int("enemy_group_id_boss");
    e.bonus_enemy_group_id = stmt->column_int("bonus_enemy_group_id");
    e.hp = stmt->column_float("hp");
    e.hp_exponential = stmt->column_int("hp_exponential");
    e.atk = stmt->column_float("atk");
    e.atk_exponential = stmt->column_int("atk_exponential");
    e.gold = stmt->column_float("gold");
    e.gold_exponential = stmt->column_int("gold_exponential");
    e.reset_relic = stmt->column_int("reset_relic");
    e.boss_event_resource = stmt->column_string("boss_event_resource");
    e.boss_event_name = stmt->column_string("boss_event_name");
    e.se_boss_appear = stmt->column_string("se_boss_appear");
    e.se_boss_loop = stmt->column_string("se_boss_loop");
    e.boss_bg_resource = stmt->column_string("boss_bg_resource");
    return &cache.emplace(id, std::move(e)).first->second;
}

bool LevelModel::isEndOfLevel(int level) {
    if (level < 1) level = SaveDataManager::getInstance()->get("level", 1, SaveDataManager::READ_CACHED);
    // If 40 is the last level, get(41) finds no row and the result is true. The miss is
    // remembered, so asking repeatedly costs one query. The ids must run without gaps, since a
    // hole would read as the end.
    return get(level + 1) == nullptr;
}
