#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationData.h"

// The animation player's resource manager: animation files registered once per path under their
// data name (the file name without folders and ".ssbp"), and what a caller can ask of them
// without a player, such as an animation's frame count.
namespace ss {

class ResourceManager {
public:
    // The default instance that players are created with.
    static ResourceManager* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    ResourceManager() = default;
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The data name of a path: the second group of "^(.*/)?(.*)(\.ssbp)$"; none when the path does
    // not end in ".ssbp".
    static std::optional<std::string> dataNameOf(const std::string& path);

    // Registers an animation file found through the search paths; a path registered before is not
    // read again. Answers the data name, or "" (with a log line) when the path does not end in
    // ".ssbp" or the file cannot be read. When another path already holds the data name, that
    // registration stays and the call is logged.
    std::string addData(const std::string& path);
    bool isDataKeyExists(const std::string& dataName) const;
    const AnimationFileData* getData(const std::string& dataName) const;
    // The registered path of a data name; "" when none.
    std::string getDataPath(const std::string& dataName) const;

    // The frame count of "pack/animation" in the data; -1 when the data or the animation is unknown.
    int getMaxFrame(const std::string& dataName, const std::string& packAndAnimation) const;
    const AnimationData* findAnimation(const std::string& dataName, const std::string& packAndAnimation) const;

    void removeData(const std::string& dataName);
    void removeAllData();

    // How many times a file was looked for and read (a registered path is never read again).
    int fileReads() const { return fileReads_; }

private:
    struct Entry {
        std::string path;
        AnimationFileData data;
    };
    static ResourceManager* instance_;
    std::map<std::string, Entry> byName_;
    int fileReads_ = 0;
};

}  // namespace ss
