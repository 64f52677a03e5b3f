/*
 * Serves two views of the enemy table, the battle record by id and the encyclopedia list, each
 * with its own cache. Both read their localised columns through the suffix set in the constructor.
 */
#include "game/core/models/EnemyModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"
#include "game/core/Util.h"

// Runs after the Model constructor and replaces its suffix. Language 2 would otherwise keep "_tw"
// and ask for columns this table has no texts for.
EnemyModel::EnemyModel() { languageSuffix = Util::getLang() == 0 ? "" : "_en"; }

const EnemyEntity* EnemyModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return &it->second;
    if (isKnownMissing(id)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM enemys WHERE id = ? LIMIT 1");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(id);
        engine::log("EnemyEntity 読み込みエラー");
        return nullptr;
    }

    EnemyEntity e;
    e.id = stmt->column_int("id");
    e.name = stmt->column_string("name" + languageSuffix);
    e.resource = stmt->column_string("resource");
    e.anime_name = stmt->column_string("anime_name");
    e.orbit = stmt->column_string("orbit");
    e.bullet_id = stmt->column_int("bullet_id");
    e.bullet_delay = stmt->column_int("bullet_delay");
    e.interval = stmt->column_float("interval");
    e.se_death = stmt->column_string("se_death");
    return &cache.emplace(id, std::move(e)).first->second;
}

// The query decides which entries appear and in what order on each call, while the cache supplies
// the records. An enemy already in databaseCache skips the column reads, and its address is the
// same in every returned list until dropCache.
std::vector<const DbEnemyEntity*> EnemyModel::getEnemyDatabaseEntities() {
    std::vector<const DbEnemyEntity*> entries;
    auto stmt = sqlite->prepare("SELECT * FROM enemys WHERE is_use_database != 0 ORDER BY database_order");
    while (stmt->exec()) {
        const int id = stmt->column_int("id");
        auto it = databaseCache.find(id);
        if (it == databaseCache.end()) {
            DbEnemyEntity e;
            e.id = id;
            e.database_name = stmt->column_string("database_name");
            e.database_image = stmt->column_string("database_image");
            e.database_description = Util::convertBr(stmt->column_string("database_description" + languageSuffix));
            it = databaseCache.emplace(id, std::move(e)).first;
        }
        entries.push_back(&it->second);
    }
    return entries;
}
