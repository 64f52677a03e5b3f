#pragma once

#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/Util.h"

// One row of the master table "achievements": one step of an achievement kind (1 to 11) with the
// progress that completes it and its diamond reward.
class AchievementEntity {
public:
    int id = 0;
    int achievements_id = 0;
    int level = 0;  // the step, 1 for the first
    std::string name;
    std::string description;
    float quota = 0.0f;
    int quota_exponential = 0;
    int reward = 0;

    boost::multiprecision::cpp_int getQuota() const { return Util::calcExponential(quota, quota_exponential); }
};
