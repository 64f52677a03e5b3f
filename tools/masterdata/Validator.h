#pragma once

#include <vector>

#include "tools/masterdata/MasterData.h"

namespace masterdata {

// Checks that the data holds together the way the game relies on it: references between tables
// resolve, ids stay inside the ranges that the models' composite cache keys and the time points
// allow, stepped tables have their rows, and big amounts are well-formed mantissa/exponent pairs.
// Returns every problem found (empty when the data is sound).
std::vector<Problem> validate(const MasterData& data);

}  // namespace masterdata
