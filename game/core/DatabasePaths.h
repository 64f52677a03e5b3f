#pragma once

#include <string>

// Where the game's three databases live: the writable folder (with its trailing separator)
// followed by the file name. The game-server client hands out the same paths (KvlAPI).
struct DatabasePaths {
    static std::string data();          // "data.db", the master data
    static std::string save();          // "save.db", the save store
    static std::string requestQueue();  // "request_queue.db", the persistent request queue
};
