/*
 * Reads shop items by id and hands out copies, so callers hold nothing that dropCache could
 * invalidate. A missing id gives an item of type -1 instead of a null.
 */
#include "game/core/models/VirtualItemModel.h"

#include "engine/base/Log.h"
#include "game/core/SQLite.h"
#include "game/core/Util.h"

// A stored -1 becomes 2 and -2 becomes 3, while 0 and above pass unchanged, which keeps -1 free as
// the mark of a missing item.
int VirtualItemModel::itemTypeOf(int stored) { return stored < 0 ? 1 - stored : stored; }

VirtualItemEntity VirtualItemModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return it->second;
    if (isKnownMissing(id)) {
        VirtualItemEntity missing;
        missing.item_type = -1;
        return missing;
    }

    auto stmt = sqlite->prepare("SELECT * FROM virtual_items WHERE id = ?");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    VirtualItemEntity e;
    if (!stmt->exec()) {
        rememberMissing(id);
        engine::log("VirtualItemEntity 読み込みエラー");
        e.item_type = -1;
        return e;
    }
    e.item_type = itemTypeOf(stmt->column_int("item_type"));
    e.name = stmt->column_string("name" + languageSuffix);
    e.price = stmt->column_int("price");
    e.description = Util::convertBr(stmt->column_string("description" + languageSuffix));
    e.dialog = Util::convertBr(stmt->column_string("dialog" + languageSuffix));
    return cache.emplace(id, std::move(e)).first->second;
}
