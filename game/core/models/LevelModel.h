#pragma once

#include <unordered_map>

#include "game/core/Singleton.h"
#include "game/core/models/LevelEntity.h"
#include "game/core/models/Model.h"

// The levels (missions). A missing row is the normal end of the table and is not logged.
class LevelModel : public Model, public Singleton<LevelModel> {
    friend class Singleton<LevelModel>;

public:
    // The cached level, or null when the table has no such row.
    const LevelEntity* get(int id);

    // True when the level after the given one is missing, i.e. the given level is the last. A level
    // below 1 stands for the saved current level ("level", default 1).
    bool isEndOfLevel(int level);

private:
    LevelModel() = default;
    void dropCache() override { cache.clear(); }
    std::unordered_map<int, LevelEntity> cache;
};
