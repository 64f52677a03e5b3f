#pragma once

#include <string>

// One row of "sounds": how much a sound effect matters (above 0 lowers the music while it plays).
class SoundEntity {
public:
    std::string name;
    int importance = 0;
};
