/*
 * Looks up projectile kinds by id, reading each row from the master database once and answering
 * from the cache afterwards.
 */
#include "game/core/models/BulletModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"

const BulletEntity* BulletModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return &it->second;
    if (isKnownMissing(id)) return nullptr;

    SQLiteQuery stmt(*sqlite.get(), "SELECT * FROM bullets WHERE id = ?");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        // Remembered before returning, so the error line is not logged again for this id until the
        // master database is released.
        rememberMissing(id);
        engine::log("BulletEntity 読み込みエラー");
        return nullptr;
    }

    BulletEntity e;
    e.id = stmt->column_int("id");
    e.area = stmt->column_int("area");
    e.resource = stmt->column_string("resource");
    e.anime_name = stmt->column_string("anime_name");
    e.se_fire = stmt->column_string("se_fire");
    e.se_fly = stmt->column_string("se_fly");
    e.se_hit = stmt->column_string("se_hit");
    e.pixel_per_sec = stmt->column_float("pixel_per_sec");
    // The pointer refers to the map's own record, which stays in place while other bullets are
    // added.
    return &cache.emplace(id, std::move(e)).first->second;
}
