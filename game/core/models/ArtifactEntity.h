#pragma once

#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/Util.h"

// One row of "artifacts": an artifact (its id is its kind) at one level. A plain copyable value:
// the owned artifacts are passed around as lists of copies.
class ArtifactEntity {
public:
    int id = 0;
    int artifact_id = 0;
    int level = 0;
    std::string name;
    std::string description;
    float relic = 0.0f;
    int relic_exponential = 0;
    float effect = 0.0f;
    float atk_effect = 0.0f;

    boost::multiprecision::cpp_int getRelic() const { return Util::calcExponential(relic, relic_exponential); }
};
