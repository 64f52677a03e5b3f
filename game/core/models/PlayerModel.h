#pragma once

#include <unordered_map>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/PlayerEntity.h"

// The player levels.
class PlayerModel : public Model, public Singleton<PlayerModel> {
    friend class Singleton<PlayerModel>;

public:
    // The cached level, or null (logging "PlayerEntity 読み込みエラー").
    const PlayerEntity* get(int level);

private:
    PlayerModel() = default;
    void dropCache() override { cache.clear(); }
    std::unordered_map<int, PlayerEntity> cache;
};
