/*
 * Keeps preferences as text in a map that is saved as one JSON object of strings. The first
 * getInstance builds the store and loads the file; getters then read only the map, while each
 * setter turns its value into text and goes through setStringForKey, which updates the map and
 * rewrites the whole file.
 */
#include "engine/base/UserDefault.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace engine {

UserDefault* UserDefault::instance_ = nullptr;

UserDefault* UserDefault::getInstance() {
    if (instance_ == nullptr) instance_ = new UserDefault(FileUtils::getInstance()->getWritablePath() + kFileName);
    return instance_;
}

// Nothing is written here; a later instance on the same path starts from what the file holds.
void UserDefault::destroyInstance() {
    delete instance_;
    instance_ = nullptr;
}

UserDefault::UserDefault(std::string path) : path_(std::move(path)) { load(); }

void UserDefault::load() {
    auto* files = FileUtils::getInstance();
    // A missing file, as on first use, means an empty store, with no log line and no rename.
    if (!files->isFileExist(path_)) return;
    const auto text = files->readFile(path_);
    rapidjson::Document doc;
    if (text) doc.Parse(text->data(), text->size());
    if (!text || doc.HasParseError() || !doc.IsObject()) {
        // Keep the unreadable file for inspection instead of overwriting it with the next change.
        const std::string aside = path_ + ".corrupt";
        if (files->renameFile(path_, aside))
            log("UserDefault: %s is not a valid store; moved to %s, starting empty", path_.c_str(), aside.c_str());
        else
            log("UserDefault: %s is not a valid store and cannot be moved aside; starting empty", path_.c_str());
        return;
    }
    // Explicit lengths keep text containing a zero byte whole. Members that are not strings are
    // passed over.
    for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
        if (it->value.IsString())
            values_[std::string(it->name.GetString(), it->name.GetStringLength())] =
                std::string(it->value.GetString(), it->value.GetStringLength());
}

bool UserDefault::flush() {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& [key, value] : values_) {
        writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
        writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
    writer.EndObject();
    auto* files = FileUtils::getInstance();
    // A path without a slash has no folder to create.
    const auto slash = path_.find_last_of('/');
    // A folder that cannot be made fails the write below, which is what gets reported.
    if (slash != std::string::npos) static_cast<void>(files->createDirectory(path_.substr(0, slash)));
    if (!files->writeStringToFileAtomically(std::string(buffer.GetString(), buffer.GetSize()), path_)) {
        log("UserDefault: could not write %s", path_.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> UserDefault::find(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    return find(key).value_or(defaultValue);
}

// The whole text must be an int in range: "12" gives 12, while "12.5", "+12", " 12" and
// "99999999999" give the default.
int UserDefault::getIntegerForKey(const std::string& key, int defaultValue) const {
    const auto text = find(key);
    if (!text) return defaultValue;
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    return ec == std::errc() && end == text->data() + text->size() ? value : defaultValue;
}

// Only the exact words count, so "1" or "True" gives the default; a missing key equals neither.
bool UserDefault::getBoolForKey(const std::string& key, bool defaultValue) const {
    const auto text = find(key);
    if (text == "true") return true;
    if (text == "false") return false;
    return defaultValue;
}

double UserDefault::getDoubleForKey(const std::string& key, double defaultValue) const {
    const auto text = find(key);
    // Empty text is ruled out first: strtod would stop at its start, which is also its end, and 0
    // would pass as a stored value.
    if (!text || text->empty()) return defaultValue;
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    return end == text->c_str() + text->size() ? value : defaultValue;
}

float UserDefault::getFloatForKey(const std::string& key, float defaultValue) const {
    return static_cast<float>(getDoubleForKey(key, static_cast<double>(defaultValue)));
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    values_[key] = value;
    static_cast<void>(flush());  // a failed write is logged; the value stays and the next change writes it
}

void UserDefault::setIntegerForKey(const std::string& key, int value) { setStringForKey(key, std::to_string(value)); }

void UserDefault::setBoolForKey(const std::string& key, bool value) { setStringForKey(key, value ? "true" : "false"); }

// Seventeen significant digits bring any finite double back unchanged; 0.1 is stored as
// 0.10000000000000001. The longest such text has 24 characters, so it fits the buffer.
void UserDefault::setDoubleForKey(const std::string& key, double value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    setStringForKey(key, buffer);
}

// Nine significant digits are enough to identify a float, so 0.1f is stored as 0.100000001.
void UserDefault::setFloatForKey(const std::string& key, float value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
    setStringForKey(key, buffer);
}

// The file is rewritten only when the key existed.
void UserDefault::deleteValueForKey(const std::string& key) {
    if (values_.erase(key)) static_cast<void>(flush());  // as in setStringForKey
}

}  // namespace engine
