#pragma once

#include <string>
#include <vector>

// One enemy slot of an enemy group (a row of "enemy_group_contents"): which enemy, where, how big,
// and the factors on the level's HP, attack and gold scales.
class EnemyGroupContentEntity {
public:
    int id = 0;
    int enemy_group_id = 0;
    int enemy_id = 0;
    std::string orbit;  // orbit layout, or "NULL" for the enemy's own
    float pos_x = 0.0f;
    float pos_y = 0.0f;
    float scale = 0.0f;
    float hp_coefficient = 0.0f;
    float atk_coefficient = 0.0f;
    float gold_coefficient = 0.0f;
    int gold_count = 0;  // coins the enemy's drop is split into
};

// An enemy group (a row of "enemy_groups") with its slots in query order.
class EnemyGroupEntity {
public:
    int id = 0;
    std::string description;
    std::vector<EnemyGroupContentEntity> contents;
};
