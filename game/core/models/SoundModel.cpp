/*
 * Loads the whole sound table at once and answers lookups from memory, so an unknown name costs no
 * query.
 */
#include "game/core/models/SoundModel.h"

#include "game/core/SQLite.h"

SoundModel::SoundModel() { load(); }

void SoundModel::load() {
    auto stmt = sqlite->prepare("SELECT * FROM sounds");
    while (stmt->exec()) {
        SoundEntity e;
        e.name = stmt->column_string("name");
        e.importance = stmt->column_int("importance");
        // A name listed twice keeps its last row.
        cache[e.name] = e;
    }
    loaded = true;
}

const SoundEntity* SoundModel::get(const std::string& name) {
    // dropCache clears the flag, and the table is read again here.
    if (!loaded) load();
    const auto it = cache.find(name);
    return it == cache.end() ? nullptr : &it->second;
}
