#pragma once

#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/Util.h"

// One row of the master table "levels": a mission with the enemy groups of its stages, the scales
// of enemy HP, attack and gold, the relic base of a prestige and the boss presentation.
class LevelEntity {
public:
    int id = 0;
    std::vector<int> enemy_group_ids;  // the non-zero enemy_group_id_1 ... _10, in column order
    int enemy_group_id_boss = 0;
    int bonus_enemy_group_id = 0;
    float hp = 0.0f;
    int hp_exponential = 0;
    float atk = 0.0f;
    int atk_exponential = 0;
    float gold = 0.0f;
    int gold_exponential = 0;
    int reset_relic = 0;
    std::string boss_event_resource;
    std::string boss_event_name;
    std::string se_boss_appear;
    std::string se_boss_loop;
    std::string boss_bg_resource;  // "NULL" when the boss stage keeps the world's background

    boost::multiprecision::cpp_int getHp() const { return Util::calcExponential(hp, hp_exponential); }
    boost::multiprecision::cpp_int getAtk() const { return Util::calcExponential(atk, atk_exponential); }
    boost::multiprecision::cpp_int getGold() const { return Util::calcExponential(gold, gold_exponential); }
};
