#pragma once

#include <map>
#include <utility>
#include <vector>

#include "game/core/models/NpcEntity.h"

class Npc;

// The hero skills in force: for every living hero, the skills unlocked at its current level.
// Every reader (the combat formulas, the tap attack, the gold drop, the menus' previews) walks the
// one list of (type, skill) pairs and sums the effect of the types it cares about. The list is
// ordered by hero id, then by skill row order; the readers sum single-precision floats in that
// order, so the order is part of the result.
class NpcSkillManager {
public:
    // The "type" column of a skill row. Other values are carried but add to nothing.
    enum NpcSkillType : int {
        NPC_SKILL_TAP_SHARE = 1,        // share of the heroes' total DPS added to the tap damage
        NPC_SKILL_CRITICAL_DAMAGE = 2,  // critical damage factor
        NPC_SKILL_GOLD = 3,             // gold factor of dropped gold
        NPC_SKILL_CRITICAL_CHANCE = 4,  // critical chance of a tap
        NPC_SKILL_NPC_DPS = 5,          // factor of every hero's DPS
        NPC_SKILL_BOSS_TAP = 6,         // tap damage factor in the boss stage
    };
    using NpcSkillPair = std::pair<NpcSkillType, NpcSkillEntity>;

    // Created on first use and never destroyed.
    static NpcSkillManager* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    virtual ~NpcSkillManager() = default;
    NpcSkillManager(const NpcSkillManager&) = delete;
    NpcSkillManager& operator=(const NpcSkillManager&) = delete;

    // The hero's entry becomes a copy of the list (created or replaced); an empty list keeps an
    // empty entry.
    void registerNpcSkill(const Npc& npc, const std::vector<NpcSkillEntity>& skills);
    // Removes the hero's entry; nothing happens when there is none.
    void unregisterNpcSkill(const Npc& npc);
    void unregisterAll();

    // Every skill in force as (its type, a copy), by ascending hero id, then in list order. The list
    // is kept up to date by the three operations above; the reference stays valid until the next of
    // them.
    const std::vector<NpcSkillPair>& getSkillEntities() const { return pairs; }

private:
    static NpcSkillManager* instance;
    NpcSkillManager() = default;
    void rebuildPairs();

    std::map<int, std::vector<NpcSkillEntity>> skills;
    std::vector<NpcSkillPair> pairs;
};
