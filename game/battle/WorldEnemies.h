#pragma once

#include "game/battle/Manager.h"

// What the world states ask of the enemy manager besides the common manager operations: whether
// the current group is beaten, clearing the field, and spawning the level's next group. The enemy
// manager implements it; the world holds the enemy manager through it.
class WorldEnemies : public Manager {
public:
    // True when every enemy of the current group is dead.
    virtual bool isEnemyGroupAllDied() = 0;
    // Removes every enemy from the field.
    virtual void removeAllEnemys() = 0;
    // Spawns the level's boss group (true) or an ordinary group of the level (false).
    virtual void spawnEnemyGroup(bool boss) = 0;

protected:
    WorldEnemies() = default;
    ~WorldEnemies() = default;
};
