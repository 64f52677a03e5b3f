#pragma once

#include <unordered_map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/NpcEntity.h"

// The passive skills of each hero, loaded once per hero (an empty list is a cached answer too).
class NpcSkillModel : public Model, public Singleton<NpcSkillModel> {
    friend class Singleton<NpcSkillModel>;

public:
    // Copies of the hero's skills that unlock at the given level or below, in table order.
    std::vector<NpcSkillEntity> get(int npc_id, int level);

    // True when one of the hero's skills unlocks exactly at the given level.
    bool doesLevelUp(int npc_id, int level);

private:
    NpcSkillModel() = default;
    void dropCache() override { cache.clear(); }
    const std::vector<NpcSkillEntity>& skillsOf(int npc_id);
    std::unordered_map<int, std::vector<NpcSkillEntity>> cache;
};
