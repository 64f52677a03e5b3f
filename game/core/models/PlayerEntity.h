#pragma once

#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/Util.h"

// One row of the master table "players": the tap attack and the price of a player level.
class PlayerEntity {
public:
    int id = 0;
    int level = 0;
    std::string resource;
    float atk = 0.0f;
    int atk_exponential = 0;
    float gold = 0.0f;
    int gold_exponential = 0;

    boost::multiprecision::cpp_int getAtk() const { return Util::calcExponential(atk, atk_exponential); }
    boost::multiprecision::cpp_int getGold() const { return Util::calcExponential(gold, gold_exponential); }
};

// One row of "player_class_effect": a soldier class (0 to 3) and its two effect values.
class PlayerClassEntity {
public:
    int id = 0;  // the class number it was asked for (the row's id column is not read)
    std::string name;
    std::string description;
    float effect_1 = 0.0f;
    float effect_2 = 0.0f;
};
