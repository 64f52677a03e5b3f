/*
 * Keeps a hero's HP in memory and copies it to the save store once the hero's master row is set.
 */
#include "game/battle/NpcData.h"

#include "game/core/SaveDataManager.h"

void NpcData::setHp(const BigInt& value) {
    hp = value;
    if (npcEntity) SaveDataManager::getInstance()->setWithId("npc_hp_", value, npcEntity->id);
}
