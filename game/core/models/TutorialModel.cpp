/*
 * Reads help pages by number from one of two tables and caches them in a single map. This works
 * because the page number alone decides the table, so a number can't mean two different pages.
 */
#include "game/core/models/TutorialModel.h"

#include "game/core/SQLite.h"
#include "game/core/Util.h"

namespace {
constexpr int kBackupHelpPage = 14;
}

const TutorialEntity* TutorialModel::get(int id) {
    if (const auto it = cache.find(id); it != cache.end()) return &it->second;
    if (isKnownMissing(id)) return nullptr;

    // The backup page's row has the same number, 14, in its own table, so the binding below serves
    // both queries.
    auto stmt = sqlite->prepare(id == kBackupHelpPage ? "SELECT * FROM help_backup_savedata WHERE id = ?"
                                                      : "SELECT * FROM tutorials WHERE id = ?");
    stmt->bind_index(stmt->nextBindIndex++, id);
    stmt->nextBindIndex = 1;
    if (!stmt->exec()) {
        rememberMissing(id);
        return nullptr;
    }

    TutorialEntity e;
    e.id = id;
    e.title = stmt->column_string("title" + languageSuffix);
    e.description = Util::convertBr(stmt->column_string("description" + languageSuffix));
    return &cache.emplace(id, std::move(e)).first->second;
}
