#pragma once

#include <string>

// The game-server client: a class of static functions. For now it answers where the three
// databases live in the engine's writable folder.
class KvlAPI {
public:
    KvlAPI() = delete;

    // The writable folder (with its trailing separator) followed by the file name.
    static std::string getDataDbPath();
    static std::string getSaveDbPath();
    static std::string getRequestQueueDbPath();
};
