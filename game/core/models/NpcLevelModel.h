#pragma once

#include <unordered_map>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/NpcEntity.h"

// The rows of "npc_levels", cached under npc_id + level * 16 (hero ids stay below 16).
class NpcLevelModel : public Model, public Singleton<NpcLevelModel> {
    friend class Singleton<NpcLevelModel>;

public:
    // The cached row, or null (logging "NpcLevelEntity 読み込みエラー").
    const NpcLevelEntity* get(int npc_id, int level);

private:
    NpcLevelModel() = default;
    void dropCache() override { cache.clear(); }
    std::unordered_map<int, NpcLevelEntity> cache;
};
