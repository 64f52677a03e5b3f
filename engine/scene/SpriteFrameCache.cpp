/*
 * Keeps one table from frame name to sprite frame and a second from sheet path to the names that
 * sheet listed. Loading a sheet parses it, gets its texture, and passes each name and alias
 * through setFrame; removals go through dropName. These two alone change the name table, so
 * reference counts and the revision stay in step with it.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Loop.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteSheetData.h"
#include "engine/scene/TextureCache.h"

namespace engine {

SpriteFrameCache* SpriteFrameCache::instance_ = nullptr;
std::uint64_t SpriteFrameCache::revision_ = 0;

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (instance_ == nullptr) instance_ = new SpriteFrameCache;  // lives until the process ends
    return instance_;
}

// The extra revision step makes cached lookups stale even when the cache held no frames.
void SpriteFrameCache::destroyInstance() {
    if (instance_ == nullptr) return;
    instance_->removeSpriteFrames();
    delete instance_;
    instance_ = nullptr;
    ++revision_;
}

// Resolving first lets two spellings of one file share a key; an unresolved name serves as its own
// key.
std::string SpriteFrameCache::keyOf(const std::string& plist) {
    std::string path = FileUtils::getInstance()->fullPathForFilename(plist);
    return path.empty() ? plist : path;
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    const std::string key = keyOf(plist);
    if (sheets_.count(key)) return true;
    std::string error;
    const auto sheet = SpriteSheetData::parseFile(plist, &error);
    if (!sheet) {
        log("SpriteFrameCache: %s", error.c_str());
        return false;
    }
    Texture2D* texture = Loop::get()->getTextureCache()->addImage(sheet->texturePath());
    if (!texture) {
        log("SpriteFrameCache: %s: its texture %s cannot be loaded", plist.c_str(), sheet->texturePath().c_str());
        return false;
    }
    // The sheet is entered only after parsing and texture loading succeed, so a failed load is not
    // taken for a loaded sheet and can be tried again.
    Sheet& entry = sheets_[key];
    entry.plist = plist;
    for (const SpriteFrameData& data : sheet->frames()) {
        SpriteFrame* frame = SpriteFrame::create(texture, data.rect, data.rotated, data.offset, data.originalSize);
        frame->setName(data.name);
        setFrame(data.name, frame, key);
        entry.names.push_back(data.name);
        for (const std::string& alias : data.aliases) {
            setFrame(alias, frame, key);
            entry.names.push_back(alias);
        }
    }
    return true;
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const {
    return sheets_.count(keyOf(plist)) > 0;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    auto it = sheets_.find(keyOf(plist));
    if (it == sheets_.end()) return;
    const std::string key = it->first;
    for (const std::string& name : it->second.names) {
        auto frame = frames_.find(name);
        // A name relisted since by another sheet or by hand carries a different key and stays.
        if (frame != frames_.end() && frame->second.sheetKey == key) dropName(name);
    }
    sheets_.erase(it);
}

void SpriteFrameCache::setFrame(const std::string& name, SpriteFrame* frame, const std::string& sheetKey) {
    // Retained before the old entry is dropped: relisting the same frame under its name could
    // otherwise release its last reference.
    frame->retain();
    dropName(name);
    frames_[name] = Entry{frame, sheetKey};
    ++revision_;
}

void SpriteFrameCache::dropName(const std::string& name) {
    auto it = frames_.find(name);
    if (it == frames_.end()) return;
    SpriteFrame* frame = it->second.frame;
    // The name may be a reference to this entry's own key, as in removeSpriteFrames, so it must
    // not be read after the erase.
    frames_.erase(it);
    ++revision_;
    frame->release();
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& name) {
    if (!frame) return;
    setFrame(name, frame, "");
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) { dropName(name); }

void SpriteFrameCache::removeSpriteFrames() {
    while (!frames_.empty()) dropName(frames_.begin()->first);
    sheets_.clear();
}

// The caller gets no reference of its own.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(std::string_view name) const {
    auto it = frames_.find(name);
    return it == frames_.end() ? nullptr : it->second.frame;
}

std::vector<std::string> SpriteFrameCache::getLoadedSheets() const {
    std::vector<std::string> out;
    for (const auto& [key, sheet] : sheets_) out.push_back(sheet.plist);
    return out;
}

}  // namespace engine
