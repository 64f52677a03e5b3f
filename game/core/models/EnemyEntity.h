#pragma once

#include <string>

// One row of the master table "enemys": an enemy kind with its animation, shots and death sound.
class EnemyEntity {
public:
    int id = 0;
    std::string name;        // Japanese or English
    std::string resource;    // animation file
    std::string anime_name;  // animation pack
    std::string orbit;       // orbit layout
    int bullet_id = 0;
    int bullet_delay = 0;   // milliseconds from the attack start to the shot
    float interval = 0.0f;  // seconds between attacks; 0 never attacks
    std::string se_death;
};

// The encyclopedia entry of an enemy (the same table).
class DbEnemyEntity {
public:
    int id = 0;
    std::string database_name;         // frame name in the enemy-text sheet
    std::string database_image;        // image file
    std::string database_description;  // Japanese or English, line breaks converted
};
