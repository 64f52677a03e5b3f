#pragma once

#include <map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/WorldEntity.h"

// The worlds, ten levels each.
class WorldModel : public Model, public Singleton<WorldModel> {
    friend class Singleton<WorldModel>;

public:
    // The cached world, or null (logging "WorldEntity 読み込みエラー") when the row is missing.
    const WorldEntity* get(int id);

    // The world of a level: world 1 for level 0, otherwise (level - 1) / 10 + 1.
    const WorldEntity* getByLevel(int level);

    // Worlds 1 to n in order, a null entry for each missing row; empty for n below 1.
    std::vector<const WorldEntity*> getAvailable(int n);

private:
    WorldModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, WorldEntity> cache;
};
