/*
 * Reads achievement steps from the master database on demand and hands out pointers to cached
 * records. A lookup tries the cache, then the set of missing keys, and only then queries, so each
 * row is read at most once between two releases of the database.
 */
#include "game/core/models/AchievementModel.h"

#include "game/core/SQLite.h"
#include "game/core/Util.h"

std::vector<int> AchievementModel::getAchievementIds() {
    std::vector<int> ids;
    auto stmt = sqlite->prepare("SELECT achievements_id FROM achievements GROUP BY achievements_id");
    while (stmt->exec()) ids.push_back(stmt->column_int("achievements_id"));
    return ids;
}

const AchievementEntity* AchievementModel::get(int achievements_id, int level) {
    // Kind 3 at step 2 gives 3 + 2 * 32 = 67. A kind of 35 at step 1 would give 67 too, which is
    // why kinds must stay below 32.
    const int key = achievements_id + level * 32;
    if (const auto it = cache.find(key); it != cache.end()) return &it->second;
    if (isKnownMissing(key)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM achievements WHERE achievements_id = ? AND level = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, achievements_id);
    stmt->bind_index(stmt->nextBindIndex++, level);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(key);
        return nullptr;
    }

    AchievementEntity e;
    e.id = stmt->column_int("id");
    e.achievements_id = stmt->column_int("achievements_id");
    e.level = stmt->column_int("level");
    e.name = stmt->column_string("name" + languageSuffix);
    e.description = Util::convertBr(stmt->column_string("description" + languageSuffix));
    e.quota = stmt->column_float("quota");
    e.quota_exponential = stmt->column_int("quota_exponential");
    e.reward = stmt->column_int("reward");
    // Map nodes do not move on later inserts, so the returned address holds until dropCache clears
    // the map.
    return &cache.emplace(key, std::move(e)).first->second;
}
