/*
 * Answers which passive skills a hero has at a level. Both public questions go through skillsOf,
 * which reads all of a hero's rows on first use, whatever their level, so later questions about
 * other levels need no SQL.
 */
#include "game/core/models/NpcSkillModel.h"

#include "game/core/SQLite.h"

// The reference points into the cache and lasts until dropCache; callers outside get copies
// instead.
const std::vector<NpcSkillEntity>& NpcSkillModel::skillsOf(int npc_id) {
    if (const auto it = cache.find(npc_id); it != cache.end()) return it->second;

    std::vector<NpcSkillEntity> skills;
    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM npc_skills WHERE npc_id = ?");
    stmt->bind_index(stmt->nextBindIndex++, npc_id);
    stmt->nextBindIndex = 1;
    while (stmt->exec()) {
        NpcSkillEntity e;
        e.id = stmt->column_int("id");
        e.npc_id = stmt->column_int("npc_id");
        e.level = stmt->column_int("level");
        e.skill_level = stmt->column_int("skill_level");
        e.type = stmt->column_int("type");
        e.effect = stmt->column_float("effect");
        e.name = stmt->column_string("name" + languageSuffix);
        e.description = stmt->column_string("description" + languageSuffix);
        e.resource = stmt->column_string("resource");
        skills.push_back(std::move(e));
    }
    return cache.emplace(npc_id, std::move(skills)).first->second;
}

std::vector<NpcSkillEntity> NpcSkillModel::get(int npc_id, int level) {
    std::vector<NpcSkillEntity> unlocked;
    for (const auto& skill : skillsOf(npc_id)) {
        // With skills unlocking at 10, 25 and 50, level 30 returns the first two, while
        // doesLevelUp is true only at 10, 25 or 50 itself.
        if (skill.level <= level) unlocked.push_back(skill);
    }
    return unlocked;
}

bool NpcSkillModel::doesLevelUp(int npc_id, int level) {
    for (const auto& skill : skillsOf(npc_id)) {
        if (skill.level == level) return true;
    }
    return false;
}
