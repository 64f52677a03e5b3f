#pragma once

#include <string>

// One row of the master table "worlds": a world of ten levels with its pictures and its music.
// Owned by the master data; the world and its events pass its address around.
class WorldEntity {
public:
    int id = 0;                         // world number
    std::string resource;               // frame name of the world-name picture
    std::string resource_detail;        // frame name of the world's card title ("mission_text" sheet)
    std::string resource_detail_image;  // image file of the world's card
    std::string background;             // battle background picture
    std::string bgm;                    // music name
    int clear_type = 0;
};
