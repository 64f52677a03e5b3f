/*
 * Keeps parsed animation files in a map keyed by the bare file name, and answers lookups from it.
 * addData derives the name, returns early if it is taken, and otherwise parses the file and stores
 * it with its path. The other queries go through that name, and unknown names give null, an empty
 * string or -1 instead of an error.
 */
#include "engine/anim/ResourceManager.h"

#include <string_view>

#include "engine/base/Log.h"

namespace ss {

ResourceManager* ResourceManager::instance_ = nullptr;

ResourceManager* ResourceManager::getInstance() {
    if (instance_ == nullptr) instance_ = new ResourceManager;
    return instance_;
}

void ResourceManager::destroyInstance() {
    delete instance_;
    instance_ = nullptr;
}

std::optional<std::string> ResourceManager::dataNameOf(const std::string& path) {
    // The file name without its folders and its ".ssbp"; none for another file or a line break.
    constexpr std::string_view suffix = ".ssbp";
    if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0 ||
        path.find_first_of("\r\n") != std::string::npos)
        return std::nullopt;
    // For "fx/a.ssbp" end is 4, slash is 2 and begin is 3, which gives "a"; a bare ".ssbp" has end
    // 0 and gives an empty name.
    const std::size_t end = path.size() - suffix.size();
    const std::size_t slash = path.rfind('/', end == 0 ? 0 : end - 1);
    const std::size_t begin = slash == std::string::npos || end == 0 ? 0 : slash + 1;
    return path.substr(begin, end - begin);
}

std::string ResourceManager::addData(const std::string& path) {
    const auto name = dataNameOf(path);
    if (!name) {
        engine::log("ss::ResourceManager: %s is not an animation file (.ssbp)", path.c_str());
        return "";
    }
    // The name alone decides: "x/a.ssbp" after "y/a.ssbp" is not read, and the returned "a" still
    // stands for the file under y.
    if (auto it = byName_.find(*name); it != byName_.end()) {
        if (it->second.path != path)
            engine::log("ss::ResourceManager: %s: the data name \"%s\" is already registered from %s", path.c_str(),
                        name->c_str(), it->second.path.c_str());
        return *name;
    }
    // Failed reads count too, and since a failure is not stored, the next call for that path tries
    // the file again.
    ++fileReads_;
    std::string error;
    auto data = AnimationFileData::parseFile(path, &error);
    if (!data) {
        engine::log("ss::ResourceManager: %s", error.c_str());
        return "";
    }
    byName_.emplace(*name, Entry{path, std::move(*data)});
    return *name;
}

bool ResourceManager::isDataKeyExists(const std::string& dataName) const { return byName_.count(dataName) != 0; }

const AnimationFileData* ResourceManager::getData(const std::string& dataName) const {
    auto it = byName_.find(dataName);
    // The pointer leads into the map's own entry. std::map does not move its entries, so it stays
    // valid while other names come and go, and ends when this name is removed or all data is
    // cleared.
    return it == byName_.end() ? nullptr : &it->second.data;
}

std::string ResourceManager::getDataPath(const std::string& dataName) const {
    auto it = byName_.find(dataName);
    return it == byName_.end() ? std::string() : it->second.path;
}

const AnimationData* ResourceManager::findAnimation(const std::string& dataName,
                                                    const std::string& packAndAnimation) const {
    const AnimationFileData* data = getData(dataName);
    return data ? data->findAnimation(packAndAnimation) : nullptr;
}

int ResourceManager::getMaxFrame(const std::string& dataName, const std::string& packAndAnimation) const {
    const AnimationData* anim = findAnimation(dataName, packAndAnimation);
    // -1 keeps an unknown animation apart from any real frame count.
    return anim ? anim->frameCount : -1;
}

void ResourceManager::removeData(const std::string& dataName) { byName_.erase(dataName); }

void ResourceManager::removeAllData() { byName_.clear(); }

}  // namespace ss
