#pragma once

#include <map>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/PlayerEntity.h"

// The soldier classes. The combat formulas ask for the current class on every tap, so a hit is
// one map lookup.
class PlayerClassModel : public Model, public Singleton<PlayerClassModel> {
    friend class Singleton<PlayerClassModel>;

public:
    // The cached class, or null (logging "PlayerClassEntity 読み込みエラー").
    const PlayerClassEntity* get(int id);

private:
    PlayerClassModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, PlayerClassEntity> cache;
};
