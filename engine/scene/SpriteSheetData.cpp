/*
 * Turns a property list describing a texture atlas into frame records and an alias index.
 * parseFile resolves and reads the file, then hands its root to parse, which reads the metadata
 * first because the format number decides which keys frameOf looks for. The helpers report a bad
 * value by throwing SheetError and parse catches it, so one malformed frame rejects the whole
 * sheet. Frames and aliases are sorted before a sheet is returned, and find relies on that order
 * for its binary searches.
 */
#include "engine/scene/SpriteSheetData.h"

#include "engine/base/DataFile.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

namespace {

// Carries a message from any helper up to parse, which puts the sheet's path in front of it.
struct SheetError {
    std::string message;
};

// "{a,b}" and "{{a,b},{c,d}}": the numbers in order, braces and blanks ignored.
std::vector<float> numbersOf(const std::string& text, std::size_t expected, const std::string& what) {
    // With the braces gone, "{{1,2},{3,4}}" becomes "1,2,3,4"; only the count of numbers is
    // checked afterwards, not the nesting.
    std::string flat;
    for (char c : text)
        if (c != '{' && c != '}' && c != ' ' && c != '\t') flat.push_back(c);
    std::vector<float> out;
    bool ok = true;
    std::size_t start = 0;
    while (ok) {
        const std::size_t comma = flat.find(',', start);
        const std::string part = flat.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        char* end = nullptr;
        const float v = std::strtof(part.c_str(), &end);
        // The conversion stops at the first character it cannot use, so "12px" leaves end at the p
        // and fails. An empty part, as in "1,,2" or after a trailing comma, also leaves end at the
        // terminator and needs its own test.
        ok = !part.empty() && *end == '\0';
        if (ok) out.push_back(v);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (!ok || out.size() != expected)
        throw SheetError{what + " \"" + text + "\" is not of the form " + (expected == 4 ? "{{x,y},{w,h}}" : "{x,y}")};
    return out;
}

// The result refers into the dictionary, so it is valid only as long as the property list is.
const PlistValue& required(const PlistValue& dict, const char* key, const std::string& frame) {
    const PlistValue* v = dict.find(key);
    if (!v) throw SheetError{"frame \"" + frame + "\" has no \"" + key + "\""};
    return *v;
}

float number(const PlistValue& dict, const char* key, const std::string& frame) {
    const PlistValue& v = required(dict, key, frame);
    if (!v.isNumber()) throw SheetError{"frame \"" + frame + "\": \"" + key + "\" must be a number"};
    return static_cast<float>(v.asReal());
}

std::vector<float> braced(const PlistValue& dict, const char* key, std::size_t count, const std::string& frame) {
    const PlistValue& v = required(dict, key, frame);
    if (!v.isString()) throw SheetError{"frame \"" + frame + "\": \"" + key + "\" must be a string"};
    return numbersOf(v.asString(), count, "frame \"" + frame + "\": \"" + key + "\"");
}

// A missing flag counts as false. Integers are accepted besides booleans, any value but 0 meaning
// true; other types are an error.
bool flag(const PlistValue& dict, const char* key, const std::string& frame) {
    const PlistValue* v = dict.find(key);
    if (!v) return false;
    if (v->isBoolean()) return v->asBoolean();
    if (v->isInteger()) return v->asInteger() != 0;
    throw SheetError{"frame \"" + frame + "\": \"" + key + "\" must be a boolean"};
}

// Each format spells the same facts with different keys; this maps them all onto one record. The
// format must already be checked to lie in 0 to 3, which parse does.
SpriteFrameData frameOf(const std::string& name, const PlistValue& d, int format) {
    if (!d.isDict()) throw SheetError{"frame \"" + name + "\" is not a dictionary"};
    SpriteFrameData f;
    f.name = name;
    switch (format) {
        case 0: {
            // One key at a time, so that the first missing key is the one reported.
            const float x = number(d, "x", name), y = number(d, "y", name);
            const float w = number(d, "width", name), h = number(d, "height", name);
            f.rect = Rect(x, y, w, h);
            const float ox = number(d, "offsetX", name), oy = number(d, "offsetY", name);
            f.offset = Vec2(ox, oy);
            const float ow = number(d, "originalWidth", name), oh = number(d, "originalHeight", name);
            // Only the original size is taken by magnitude, so -64 becomes 64; a negative width or
            // height of the frame itself is rejected below.
            f.originalSize = Size(std::abs(ow), std::abs(oh));
            break;
        }
        case 1:
        case 2: {
            const auto r = braced(d, "frame", 4, name);
            f.rect = Rect(r[0], r[1], r[2], r[3]);
            const auto o = braced(d, "offset", 2, name);
            f.offset = Vec2(o[0], o[1]);
            const auto s = braced(d, "sourceSize", 2, name);
            f.originalSize = Size(s[0], s[1]);
            // Formats 1 and 2 share their keys except this one: a "rotated" entry in a format 1
            // sheet is not read.
            if (format == 2) f.rotated = flag(d, "rotated", name);
            break;
        }
        case 3: {
            const auto size = braced(d, "spriteSize", 2, name);
            const auto r = braced(d, "textureRect", 4, name);
            // The size comes from "spriteSize"; of "textureRect" only the position is used, though
            // all four numbers must be present.
            f.rect = Rect(r[0], r[1], size[0], size[1]);
            const auto o = braced(d, "spriteOffset", 2, name);
            f.offset = Vec2(o[0], o[1]);
            const auto s = braced(d, "spriteSourceSize", 2, name);
            f.originalSize = Size(s[0], s[1]);
            f.rotated = flag(d, "textureRotated", name);
            if (const PlistValue* aliases = d.find("aliases")) {
                if (!aliases->isArray()) throw SheetError{"frame \"" + name + "\": \"aliases\" must be an array"};
                for (const auto& a : aliases->asArray()) {
                    if (!a.isString()) throw SheetError{"frame \"" + name + "\": an alias must be a string"};
                    f.aliases.push_back(a.asString());
                }
            }
            break;
        }
        default:
            break;
    }
    // A zero width or height is allowed.
    if (f.rect.size.width < 0 || f.rect.size.height < 0) throw SheetError{"frame \"" + name + "\" has a negative size"};
    // An explicit flag wins. Without one, a frame counts as trimmed when its size or centre
    // differs from the original image: 30x20 out of 32x32 is trimmed, 32x32 with a zero offset is
    // not.
    if (d.find("trimmed"))
        f.trimmed = flag(d, "trimmed", name);
    else
        f.trimmed = f.rect.size != f.originalSize || f.offset != Vec2::zero();
    return f;
}

// Keeps the slash so that a file name can be appended directly: "ui/a.plist" gives "ui/", and a
// bare name gives an empty directory.
std::string directoryOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string withPngExtension(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "ui.v2/sheet" becomes
    // "ui.v2/sheet.png" rather than "ui.png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + ".png";
    return path.substr(0, dot) + ".png";
}

}  // namespace

std::optional<SpriteSheetData> SpriteSheetData::parse(const PlistValue& root, const std::string& plistPath,
                                                      std::string* error) {
    try {
        if (!root.isDict()) throw SheetError{"the sheet is not a dictionary"};
        const PlistValue* frames = root.find("frames");
        if (!frames || !frames->isDict()) throw SheetError{"no \"frames\" dictionary"};

        SpriteSheetData sheet;
        sheet.plistPath_ = plistPath;
        const PlistValue* metadata = root.find("metadata");
        if (metadata && metadata->isDict()) {
            // Without a format entry, or without metadata at all, the sheet is read as format 0.
            if (const PlistValue* format = metadata->find("format")) {
                if (!format->isInteger()) throw SheetError{"metadata \"format\" must be an integer"};
                if (format->asInteger() < 0 || format->asInteger() > 3)
                    throw SheetError{"format " + std::to_string(format->asInteger()) + " is not supported (0 to 3)"};
                sheet.format_ = static_cast<int>(format->asInteger());
            }
            const PlistValue* texture = metadata->find("textureFileName");
            // The second key is tried only when the first is absent, not when it holds something
            // other than a string.
            if (!texture) texture = metadata->find("realTextureFileName");
            if (texture && texture->isString()) sheet.textureFileName_ = texture->asString();
            if (const PlistValue* size = metadata->find("size"); size && size->isString()) {
                const auto s = numbersOf(size->asString(), 2, "metadata \"size\"");
                sheet.textureSize_ = Size(s[0], s[1]);
            }
        }
        sheet.texturePath_ = sheet.textureFileName_.empty() ? withPngExtension(plistPath)
                                                            : directoryOf(plistPath) + sheet.textureFileName_;

        for (const auto& [name, value] : frames->asDict()) sheet.frames_.push_back(frameOf(name, value, sheet.format_));
        // This must come before the aliases are collected, since they store positions in the
        // sorted list.
        std::sort(sheet.frames_.begin(), sheet.frames_.end(),
                  [](const SpriteFrameData& a, const SpriteFrameData& b) { return a.name < b.name; });
        for (std::size_t i = 0; i < sheet.frames_.size(); ++i)
            for (const auto& alias : sheet.frames_[i].aliases) sheet.aliases_.emplace_back(alias, i);
        // Pairs sort by alias, then by position, so an alias given to several frames finds the one
        // whose name sorts first.
        std::sort(sheet.aliases_.begin(), sheet.aliases_.end());
        return sheet;
    } catch (const SheetError& e) {
        if (error) *error = plistPath + ": " + e.message;
        return std::nullopt;
    }
}

std::optional<SpriteSheetData> SpriteSheetData::parseFile(const std::string& filename, std::string* error) {
    const auto path = resolveDataFile(filename, error);
    if (!path) return std::nullopt;
    const auto root = PropertyList::parseFile(*path, error);
    if (!root) return std::nullopt;
    auto sheet = parse(*root, *path, error);
    // The sheet reports the name the caller gave, while texturePath_ stays built from the resolved
    // path.
    if (sheet) sheet->plistPath_ = filename;
    return sheet;
}

std::vector<std::string> SpriteSheetData::frameNames() const {
    std::vector<std::string> names;
    names.reserve(frames_.size());
    for (const auto& f : frames_) names.push_back(f.name);
    return names;
}

// Frame names are searched before aliases, so a frame's own name wins over an equal alias. The
// pointer refers into this sheet and must not outlive it.
const SpriteFrameData* SpriteSheetData::find(const std::string& name) const {
    auto it = std::lower_bound(frames_.begin(), frames_.end(), name,
                               [](const SpriteFrameData& f, const std::string& n) { return f.name < n; });
    if (it != frames_.end() && it->name == name) return &*it;
    auto alias = std::lower_bound(aliases_.begin(), aliases_.end(), name,
                                  [](const auto& entry, const std::string& n) { return entry.first < n; });
    if (alias != aliases_.end() && alias->first == name) return &frames_[alias->second];
    return nullptr;
}

}  // namespace engine
