/*
 * Builds an enemy group from two tables: the group row first, then its slot rows. The finished
 * group is cached as a whole, and callers get a copy, so changing it leaves the cache untouched.
 */
#include "game/core/models/EnemyGroupModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"

EnemyGroupEntity EnemyGroupModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return it->second;

    EnemyGroupEntity group;
    // A missing id gets the same answer as on its first request, a group carrying the id and no
    // slots, but without a query or a log line.
    if (isKnownMissing(id)) {
        group.id = id;
        return group;
    }
    {
        SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM enemy_groups WHERE id = ? LIMIT 1");
        stmt->bind_index(stmt->nextBindIndex++, id);
        stmt->nextBindIndex = 1;
        if (!stmt->exec()) {
            rememberMissing(id);
            engine::log("EnemyGroupEntity 読み込みエラー");
            group.id = id;
            return group;
        }
        group.id = stmt->column_int("id");
        group.description = stmt->column_string("description");
    }

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM enemy_group_contents WHERE enemy_group_id = ?");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    // Zero slot rows are no error: the group is then cached with empty contents. The query has no
    // ORDER BY, so the slots keep whatever order the database returns.
    while (stmt->exec()) {
        EnemyGroupContentEntity c;
        c.id = stmt->column_int("id");
        c.enemy_group_id = stmt->column_int("enemy_group_id");
        c.enemy_id = stmt->column_int("enemy_id");
        c.orbit = stmt->column_string("orbit");
        c.pos_x = stmt->column_float("pos_x");
        c.pos_y = stmt->column_float("pos_y");
        c.scale = stmt->column_float("scale");
        c.hp_coefficient = stmt->column_float("hp_coefficient");
        c.atk_coefficient = stmt->column_float("atk_coefficient");
        c.gold_coefficient = stmt->column_float("gold_coefficient");
        c.gold_count = stmt->column_int("gold_count");
        group.contents.push_back(std::move(c));
    }
    return cache.emplace(id, std::move(group)).first->second;
}
