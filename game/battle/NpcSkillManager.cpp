/*
 * Stores the skills by hero id and flattens them into one list for the readers. The list is
 * rebuilt whole when an entry changes, so reading it needs no work.
 */
#include "game/battle/NpcSkillManager.h"

#include "game/battle/Npc.h"

NpcSkillManager* NpcSkillManager::instance = nullptr;

NpcSkillManager* NpcSkillManager::getInstance() {
    if (instance == nullptr) instance = new NpcSkillManager();
    return instance;
}

void NpcSkillManager::destroyInstance() {
    delete instance;
    instance = nullptr;
}

void NpcSkillManager::registerNpcSkill(const Npc& npc, const std::vector<NpcSkillEntity>& list) {
    skills[npc.getId()] = list;
    rebuildPairs();
}

void NpcSkillManager::unregisterNpcSkill(const Npc& npc) {
    if (skills.erase(npc.getId()) != 0) rebuildPairs();
}

void NpcSkillManager::unregisterAll() {
    skills.clear();
    pairs.clear();
}

// The map walks its ids in ascending order, so registering hero 3 before hero 1 still puts the
// skills of hero 1 first.
void NpcSkillManager::rebuildPairs() {
    pairs.clear();
    for (const auto& [npcId, list] : skills) {
        for (const NpcSkillEntity& skill : list) pairs.emplace_back(static_cast<NpcSkillType>(skill.type), skill);
    }
}
