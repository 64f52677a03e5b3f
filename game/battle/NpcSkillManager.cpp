#include "game/battle/NpcSkillManager.h"

NpcSkillManager* NpcSkillManager::getInstance() {
    static NpcSkillManager* instance = new NpcSkillManager();
    return instance;
}

void NpcSkillManager::registerNpcSkill(int npcId, const std::vector<NpcSkillEntity>& list) { skills[npcId] = list; }

void NpcSkillManager::unregisterNpcSkill(int npcId) { skills.erase(npcId); }

void NpcSkillManager::unregisterAll() { skills.clear(); }

std::vector<NpcSkillManager::NpcSkillPair> NpcSkillManager::getSkillEntities() const {
    std::vector<NpcSkillPair> pairs;
    for (const auto& [npcId, list] : skills) {
        for (const NpcSkillEntity& skill : list) pairs.emplace_back(static_cast<NpcSkillType>(skill.type), skill);
    }
    return pairs;
}
