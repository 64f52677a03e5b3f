#pragma once

#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/models/NpcEntity.h"

// A hero's data: the master rows of the hero, of its attack level and of its armour level, the
// skills unlocked at its level, and its current HP. Owned by value by its Npc.
struct NpcData {
    using BigInt = boost::multiprecision::cpp_int;

    const NpcEntity* npcEntity = nullptr;         // owned by NpcModel's cache
    const NpcLevelEntity* levelEntity = nullptr;  // owned by NpcLevelModel's cache
    const NpcHpEntity* hpEntity = nullptr;        // owned by NpcHpModel's cache
    std::vector<NpcSkillEntity> skills;           // unlocked at the current level
    int cachedLevel = 0;                          // 0: not read yet
    int cachedHpLevel = 0;                        // 0: not read yet
    BigInt hp = 0;

    // Stores the HP and writes it to the save store ("npc_hp_" + hero id).
    void setHp(const BigInt& value);
};
