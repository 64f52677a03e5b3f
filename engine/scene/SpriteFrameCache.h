#pragma once

#include <map>
#include <string>
#include <vector>

// The sprite-frame cache: the frames of the sprite sheets the game has loaded, by frame name.
//
// A sheet is a property list found through the search paths (engine/scene/SpriteSheetData.h) with
// its PNG beside it; the PNG is loaded into the Director's texture cache. Every frame is listed
// under its name and under each of its aliases. Loading a sheet that is already loaded changes
// nothing; a name listed by two sheets belongs to the one loaded last. Removing a sheet drops the
// names that still belong to it; sprites and animations keep the frames they hold (frames are
// reference counted), so what is on screen does not change.
namespace engine {

class SpriteFrame;

class SpriteFrameCache {
public:
    static SpriteFrameCache* getInstance();
    // Drops every frame and ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    // Loads a sheet (e.g. "lumaform/ui/ui.plist"). false, with a log line, when the sheet or its
    // texture cannot be read; nothing is added then.
    bool addSpriteFramesWithFile(const std::string& plist);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;
    // Drops the sheet's frames from the cache; a sheet that is not loaded changes nothing.
    void removeSpriteFramesFromFile(const std::string& plist);

    // Lists a frame made by hand (the cache takes a reference); it belongs to no sheet.
    void addSpriteFrame(SpriteFrame* frame, const std::string& name);
    void removeSpriteFrameByName(const std::string& name);
    // Drops every frame and sheet.
    void removeSpriteFrames();

    // The frame listed under the name (or alias); nullptr when there is none.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;
    std::size_t getSpriteFrameCount() const { return frames_.size(); }
    // The names of the loaded sheets' files as given to addSpriteFramesWithFile.
    std::vector<std::string> getLoadedSheets() const;

private:
    SpriteFrameCache() = default;
    static SpriteFrameCache* instance_;
    struct Sheet {
        std::string plist;               // as given
        std::vector<std::string> names;  // frame names and aliases it listed
    };
    static std::string keyOf(const std::string& plist);
    void setFrame(const std::string& name, SpriteFrame* frame, const std::string& sheetKey);
    void dropName(const std::string& name);

    struct Entry {
        SpriteFrame* frame;
        std::string sheetKey;  // "" for frames added by hand
    };
    std::map<std::string, Entry> frames_;
    std::map<std::string, Sheet> sheets_;  // by the sheet's resolved path
};

}  // namespace engine
