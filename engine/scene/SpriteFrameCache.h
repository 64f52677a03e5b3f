#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The sprite-frame cache: the frames of the sprite sheets the game has loaded, by frame name.
//
// A sheet is a property list found through the search paths (engine/scene/SpriteSheetData.h) with
// its PNG beside it; the PNG is loaded into the Director's texture cache. Every frame is listed
// under its name and under each of its aliases. Loading a sheet that is already loaded changes
// nothing; a name listed by two sheets belongs to the one loaded last. Removing a sheet drops the
// names that still belong to it; sprites and animations keep the frames they hold (frames are
// reference counted), so what is on screen does not change.
//
// getRevision() changes whenever a name is listed, replaced or dropped. A caller that keeps frames
// it looked up may use them without a reference of its own while the revision is the one it looked
// them up in: until then the cache holds each of them.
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
    SpriteFrame* getSpriteFrameByName(std::string_view name) const;
    std::size_t getSpriteFrameCount() const { return frames_.size(); }
    // The names of the loaded sheets' files as given to addSpriteFramesWithFile.
    std::vector<std::string> getLoadedSheets() const;

    // The count of changes to the listed names, of this instance and of every one before it: never
    // the same after a change, nor after destroyInstance.
    static std::uint64_t getRevision() { return revision_; }

private:
    SpriteFrameCache() = default;
    static SpriteFrameCache* instance_;
    static std::uint64_t revision_;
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
    // Names looked up by a string_view as well, without making a string of it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    std::unordered_map<std::string, Entry, NameHash, std::equal_to<>> frames_;
    std::map<std::string, Sheet> sheets_;  // by the sheet's resolved path
};

}  // namespace engine
