#pragma once

#include <unordered_map>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/NpcEntity.h"

// The rows of "npc_hps", cached under npc_id + level * 16 (hero ids stay below 16).
class NpcHpModel : public Model, public Singleton<NpcHpModel> {
    friend class Singleton<NpcHpModel>;

public:
    // The cached row, or null (logging "NpcHpEntity 読み込みエラー").
    const NpcHpEntity* get(int npc_id, int level);

private:
    NpcHpModel() = default;
    void dropCache() override { cache.clear(); }
    std::unordered_map<int, NpcHpEntity> cache;
};
