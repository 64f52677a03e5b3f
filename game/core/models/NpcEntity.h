#pragma once

#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/Util.h"

// One row of the master table "Npcs": a hero (ids 1 to 10) with its animation, shots and place.
class NpcEntity {
public:
    int id = 0;
    std::string name;  // in the display language
    std::string resource;
    std::string anime_name;
    std::string orbit;
    int attack_type = 0;
    int bullet_id = 0;
    int bullet_delay = 0;
    float pos_x = 0.0f;
    float pos_y = 0.0f;
    float scale = 0.0f;
};

// One row of "npc_levels": a hero's attack level with its price and base DPS.
class NpcLevelEntity {
public:
    int id = 0;
    int npc_id = 0;
    int level = 0;
    float gold = 0.0f;
    int gold_exponential = 0;
    float dps = 0.0f;
    int dps_exponential = 0;
    float interval = 0.0f;  // seconds between two attacks

    boost::multiprecision::cpp_int getGold() const { return Util::calcExponential(gold, gold_exponential); }
    boost::multiprecision::cpp_int getDps() const { return Util::calcExponential(dps, dps_exponential); }
};

// One row of "npc_hps": a hero's armour level with its maximum HP and price.
class NpcHpEntity {
public:
    int id = 0;
    int npc_id = 0;
    int level = 0;
    float hp = 0.0f;
    int hp_exponential = 0;
    float gold = 0.0f;
    int gold_exponential = 0;

    boost::multiprecision::cpp_int getHp() const { return Util::calcExponential(hp, hp_exponential); }
    boost::multiprecision::cpp_int getGold() const { return Util::calcExponential(gold, gold_exponential); }
};

// One row of "npc_skills": a passive skill and the hero level at which it unlocks.
class NpcSkillEntity {
public:
    int id = 0;
    int npc_id = 0;
    int level = 0;        // hero level that unlocks it
    int skill_level = 0;  // tier
    int type = 0;         // NpcSkillManager::NpcSkillType
    float effect = 0.0f;
    std::string name;
    std::string description;
    std::string resource;
};
