/*
 * Reads artifact levels from the master database on demand and keeps them for later calls. The
 * cache and the set of missing keys share one key, so a level past the last costs a single query
 * and then answers null directly.
 */
#include "game/core/models/ArtifactModel.h"

#include "game/core/SQLite.h"
#include "game/core/Util.h"

std::vector<int> ArtifactModel::getArtifactIds() {
    std::vector<int> ids;
    auto stmt = sqlite->prepare("SELECT artifact_id FROM artifacts GROUP BY artifact_id ORDER BY id");
    while (stmt->exec()) ids.push_back(stmt->column_int("artifact_id"));
    return ids;
}

const ArtifactEntity* ArtifactModel::get(int artifact_id, int level) {
    // Artifact 5 at level 3 gives 5 + 3 * 32 = 101; the level moves in steps of 32, so ids below
    // 32 cannot collide.
    const int key = artifact_id + level * 32;
    if (const auto it = cache.find(key); it != cache.end()) return &it->second;
    if (isKnownMissing(key)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM artifacts WHERE artifact_id = ? AND level = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, artifact_id);
    stmt->bind_index(stmt->nextBindIndex++, level);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(key);
        return nullptr;
    }

    ArtifactEntity e;
    e.id = stmt->column_int("id");
    e.artifact_id = stmt->column_int("artifact_id");
    e.level = stmt->column_int("level");
    // The suffix picks the column: "name" for Japanese, "name_en" for English. It is part of the
    // column name, so the table needs one such column for each language.
    e.name = stmt->column_string("name" + languageSuffix);
    e.description = Util::convertBr(stmt->column_string("description" + languageSuffix));
    e.relic = stmt->column_float("relic");
    e.relic_exponential = stmt->column_int("relic_exponential");
    e.effect = stmt->column_float("effect");
    e.atk_effect = stmt->column_float("atk_effect");
    return &cache.emplace(key, std::move(e)).first->second;
}
