#pragma once

#include <string>

// One row of the master table "bullets": a projectile kind.
class BulletEntity {
public:
    int id = 0;
    int area = 0;  // 1: an area shot that hits every character of the target side
    std::string resource;
    std::string anime_name;
    std::string se_fire;
    std::string se_fly;
    std::string se_hit;
    float pixel_per_sec = 0.0f;
};
