#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/models/EnemyEntity.h"
#include "game/core/models/EnemyGroupEntity.h"

// An enemy's own record: its kind, the group slot that placed it, and the figures computed once when
// it was made. The head-up display reads the HP of the current group from it.
struct EnemyData {
    using BigInt = boost::multiprecision::cpp_int;

    const EnemyEntity* enemy = nullptr;  // owned by EnemyModel's cache
    EnemyGroupContentEntity content;
    BigInt maxHp = 0;
    BigInt hp = 0;    // never below 0
    BigInt atk = 0;   // before artifact effects
    BigInt gold = 0;  // of the drop, before artifact and class effects
    int goldCount = 0;
    bool isBonus = false;  // set by the enemy manager for the enemies of a bonus group
};
