#pragma once

#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/Util.h"

// One row of the master table "player_skills": an active skill at one skill level. A plain
// copyable value: the skill manager and the skill events keep copies of it.
class PlayerSkillEntity {
public:
    int id = 0;
    int skill_id = 0;      // the skill (ids below 16)
    int level = 0;         // skill level of this row
    int player_level = 0;  // player level this skill level needs
    float gold = 0.0f;     // price mantissa
    int gold_exponential = 0;
    float effect = 0.0f;  // strength of the effect
    int effect_time = 0;  // duration of the effect
    int delay_time = 0;   // wait before the skill can be used again
    std::string name;
    std::string description;
    std::string resource;           // animation file of the effect
    std::string effect_anime_name;  // animation name of the effect (also its popup's name)
    std::string se_skill;           // sound effect of the skill

    // The price of this skill level.
    boost::multiprecision::cpp_int getGold() const { return Util::calcExponential(gold, gold_exponential); }
};
