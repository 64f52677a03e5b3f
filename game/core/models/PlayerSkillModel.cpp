/*
 * Serves the active skills from the table "player_skills": the list of skill ids, and single rows
 * picked by skill and level. Rows and misses share one combined integer key, and both caches are
 * refilled on demand after dropCache.
 */
#include "game/core/models/PlayerSkillModel.h"

#include "game/core/SQLite.h"
#include "game/core/Util.h"

const std::vector<int>& PlayerSkillModel::getSkillIds() {
    // The optional tells "not read yet" from "read and empty", so an empty table isn't queried
    // again.
    if (skillIds) return *skillIds;
    std::vector<int> ids;
    auto stmt = sqlite->prepare("SELECT skill_id FROM player_skills GROUP BY skill_id");
    while (stmt->exec()) ids.push_back(stmt->column_int("skill_id"));
    return skillIds.emplace(std::move(ids));
}

const PlayerSkillEntity* PlayerSkillModel::get(int skill_id, int level) {
    // Skill 3 at level 2 gets key 35. Ids must stay below 16: an id of 16 at level 0 would share
    // key 16 with skill 0 at level 1.
    const int key = skill_id + level * 16;
    if (const auto it = cache.find(key); it != cache.end()) return &it->second;
    if (isKnownMissing(key)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM player_skills WHERE skill_id = ? AND level = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, skill_id);
    // The running index binds the values in the order of the question marks, skill first, then
    // level.
    stmt->bind_index(stmt->nextBindIndex++, level);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(key);
        return nullptr;
    }

    PlayerSkillEntity e;
    e.id = stmt->column_int("id");
    e.skill_id = stmt->column_int("skill_id");
    e.level = stmt->column_int("level");
    e.player_level = stmt->column_int("player_level");
    e.gold = stmt->column_float("gold");
    e.gold_exponential = stmt->column_int("gold_exponential");
    e.effect = stmt->column_float("effect");
    e.effect_time = stmt->column_int("effect_time");
    e.delay_time = stmt->column_int("delay_time");
    e.name = stmt->column_string("name" + languageSuffix);
    e.description = Util::convertBr(stmt->column_string("description" + languageSuffix));
    e.resource = stmt->column_string("resource");
    e.effect_anime_name = stmt->column_string("effect_anime_name");
    e.se_skill = stmt->column_string("se_skill");
    return &cache.emplace(key, std::move(e)).first->second;
}
