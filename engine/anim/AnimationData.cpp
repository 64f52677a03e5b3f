/*
 * Turns a JSON animation document into AnimationFileData and works out what each part looks like
 * on a given frame. Control runs from parseFile() to parse() and down through packs, animations
 * and tracks to single keys. The helpers report a bad value by throwing, and parse() turns that
 * into an empty result with a message. Names are resolved to indexes on the way, which is why a
 * pack's cells are read before its parts and its parts before its animations. The frame lookups
 * use binary searches that rely on the order the parser enforces or creates.
 */
#include "engine/anim/AnimationData.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string_view>

#include "engine/base/DataFile.h"

namespace ss {

namespace {

using rapidjson::Value;

// Carries a message from any depth of the parser up to AnimationFileData::parse(), which catches
// it. It does not derive from std::exception, so a handler for that type would not see it.
struct AnimationError {
    std::string message;
};

// Being [[noreturn]], it lets callers use a pointer right after the check that it is not null. As
// each level extends `where`, a message reads like: file: pack 0 "hero": animation 1 "walk": user
// data 0: "frame" is missing.
[[noreturn]] void fail(const std::string& where, const std::string& what) { throw AnimationError{where + ": " + what}; }

// The value must already be known to be an object, as FindMember() requires one. The pointer leads
// into the JSON document and is valid only as long as that is.
const Value* member(const Value& object, const char* key) {
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

// Refusing unknown keys makes a misspelt optional key an error; otherwise the default would be
// used without a word.
void onlyKeys(const Value& object, std::initializer_list<std::string_view> allowed, const std::string& where) {
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        const std::string_view key(it->name.GetString(), it->name.GetStringLength());
        if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
            fail(where, "unknown key \"" + std::string(key) + "\"");
    }
}

std::string requiredName(const Value& object, const std::string& where) {
    const Value* v = member(object, "name");
    if (!v || !v->IsString() || v->GetStringLength() == 0) fail(where, "\"name\" must be a non-empty string");
    return std::string(v->GetString(), v->GetStringLength());
}

int integer(const Value& object, const char* key, const std::string& where, long long min, long long max) {
    const Value* v = member(object, key);
    if (!v) fail(where, std::string("\"") + key + "\" is missing");
    if (!v->IsInt64()) fail(where, std::string("\"") + key + "\" must be an integer");
    const long long i = v->GetInt64();
    if (i < min || i > max)
        fail(where,
             std::string("\"") + key + "\" must lie between " + std::to_string(min) + " and " + std::to_string(max));
    return static_cast<int>(i);
}

// IsNumber() has to come first, because GetDouble() may only be called on a number.
bool finiteNumber(const Value& v) { return v.IsNumber() && std::isfinite(v.GetDouble()); }

// The order must match PartChannel: parseTracks() casts the index in this array to that enum.
// Swapping two names would file keys under the wrong channel without an error. A new channel also
// needs its name in the onlyKeys() list there.
constexpr std::array<std::string_view, kPartChannelCount> kChannelNames = {"x",        "y",       "scaleX", "scaleY",
                                                                           "rotation", "opacity", "color"};

// One channel's keys: [frame, value] or [frame, value, "hold"], frames ascending inside the animation.
std::vector<PartKey> parseKeys(const Value& v, PartChannel channel, int frameCount, const std::string& where) {
    if (!v.IsArray()) fail(where, "must be an array of keys [frame, value] or [frame, value, \"hold\"]");
    std::vector<PartKey> keys;
    std::size_t index = 0;
    for (const auto& k : v.GetArray()) {
        const std::string kw = where + " key " + std::to_string(index++);
        if (!k.IsArray() || k.Size() < 2 || k.Size() > 3 || !k[0].IsInt64())
            fail(kw, "must be [frame, value] or [frame, value, \"hold\"]");
        PartKey key;
        const long long frame = k[0].GetInt64();
        // Frames count from 0, so an animation of 10 frames takes keys on 0 to 9. The test comes
        // before the cast to int, while the number still has all its bits.
        if (frame < 0 || frame >= frameCount)
            fail(kw, "the frame must lie between 0 and " + std::to_string(frameCount - 1));
        key.frame = static_cast<int>(frame);
        // channelValueAt() searches the keys by frame and needs them sorted. Equal frames are
        // refused as well, so that a frame has one value per channel.
        if (!keys.empty() && key.frame <= keys.back().frame) fail(kw, "frames must ascend");
        const Value& value = k[1];
        if (channel == PartChannel::Color) {
            if (!value.IsArray() || value.Size() != 3) fail(kw, "a colour must be [r, g, b]");
            for (unsigned i = 0; i < 3; ++i) {
                if (!finiteNumber(value[i]) || value[i].GetDouble() < 0 || value[i].GetDouble() > 255)
                    fail(kw, "colour channels must lie between 0 and 255");
                key.value[i] = static_cast<float>(value[i].GetDouble());
            }
        } else {
            if (!finiteNumber(value)) fail(kw, "the value must be a number");
            const double d = value.GetDouble();
            // Of the single-value channels only opacity has limits; positions, angles and scales
            // may be negative.
            if (channel == PartChannel::Opacity && (d < 0 || d > 255)) fail(kw, "opacity must lie between 0 and 255");
            // The other two entries stay 0, so channelValueAt() can interpolate all three without
            // asking which channel it has.
            key.value[0] = static_cast<float>(d);
        }
        // Without a third entry hold stays false and the value runs linearly to the next key.
        if (k.Size() == 3) {
            if (!k[2].IsString() || std::string_view(k[2].GetString()) != "hold")
                fail(kw, "the third entry can only be \"hold\"");
            key.hold = true;
        }
        keys.push_back(key);
    }
    return keys;
}

std::vector<PartTrack> parseTracks(const Value& v, const AnimationPackData& pack, int frameCount,
                                   const std::string& where) {
    if (!v.IsObject()) fail(where, "\"parts\" must be an object of part names");
    std::vector<PartTrack> tracks;
    for (auto it = v.MemberBegin(); it != v.MemberEnd(); ++it) {
        const std::string name(it->name.GetString(), it->name.GetStringLength());
        const std::string pw = where + ": part \"" + name + "\"";
        auto part =
            std::find_if(pack.parts.begin(), pack.parts.end(), [&](const PartData& p) { return p.name == name; });
        if (part == pack.parts.end()) fail(pw, "the pack has no such part");
        const int partIndex = static_cast<int>(part - pack.parts.begin());
        // A JSON object can contain the same name twice. With two tracks for one part,
        // partStatesAt() would let the later one overwrite the channels they share.
        if (std::any_of(tracks.begin(), tracks.end(), [&](const PartTrack& t) { return t.part == partIndex; }))
            fail(pw, "the part's keys are given twice");
        if (!it->value.IsObject()) fail(pw, "must be an object of channels");
        onlyKeys(it->value, {"x", "y", "scaleX", "scaleY", "rotation", "opacity", "color"}, pw);
        PartTrack track;
        track.part = partIndex;
        // A channel that is not given keeps an empty key list, which partStatesAt() takes as
        // "leave the resting value". An empty array in the file has the same effect.
        for (std::size_t c = 0; c < kPartChannelCount; ++c)
            if (const Value* keys = member(it->value, std::string(kChannelNames[c]).c_str()))
                track.channels[c] = parseKeys(*keys, static_cast<PartChannel>(c), frameCount,
                                              pw + " \"" + std::string(kChannelNames[c]) + "\"");
        tracks.push_back(std::move(track));
    }
    return tracks;
}

CellData parseCell(const Value& v, const std::string& where) {
    if (!v.IsObject()) fail(where, "must be an object");
    onlyKeys(v, {"name", "image", "sheet", "frame", "rect", "pivot"}, where);
    CellData cell;
    cell.name = requiredName(v, where);
    const std::string at = where + " \"" + cell.name + "\"";
    // An empty answer means that the key is absent, because a key with an empty string fails here.
    // The checks below can therefore use empty() alone.
    auto text = [&](const char* key) -> std::string {
        const Value* t = member(v, key);
        if (!t) return {};
        if (!t->IsString() || t->GetStringLength() == 0)
            fail(at, std::string("\"") + key + "\" must be a non-empty string");
        return std::string(t->GetString(), t->GetStringLength());
    };
    cell.image = text("image");
    cell.sheet = text("sheet");
    cell.frame = text("frame");
    // The two sides are equal when both names are missing and when both are given, so one
    // comparison refuses both cases.
    if (cell.image.empty() == cell.sheet.empty()) fail(at, "a cell names either an \"image\" or a \"sheet\"");
    if (!cell.sheet.empty() && cell.frame.empty()) fail(at, "a sheet's cell names its \"frame\"");
    if (!cell.image.empty() && !cell.frame.empty()) fail(at, "\"frame\" belongs to a sheet's cell");
    if (const Value* rect = member(v, "rect")) {
        if (!cell.sheet.empty()) fail(at, "a sheet's frame has its own rectangle");
        // The order of the tests matters: type and size first, then that all four are numbers, and
        // only then their values. A width or height of 0 is refused, while x and y may be 0.
        if (!rect->IsArray() || rect->Size() != 4 || !std::all_of(rect->Begin(), rect->End(), finiteNumber) ||
            (*rect)[0].GetDouble() < 0 || (*rect)[1].GetDouble() < 0 || !((*rect)[2].GetDouble() > 0) ||
            !((*rect)[3].GetDouble() > 0))
            fail(at, "\"rect\" must be [x, y, width, height] with x, y not negative and a positive size");
        cell.hasRect = true;
        cell.rect =
            engine::Rect(static_cast<float>((*rect)[0].GetDouble()), static_cast<float>((*rect)[1].GetDouble()),
                         static_cast<float>((*rect)[2].GetDouble()), static_cast<float>((*rect)[3].GetDouble()));
    }
    // The pivot is not limited to 0..1, so it may lie outside the picture. Without the key the
    // default of CellData, the centre, remains.
    if (const Value* pivot = member(v, "pivot")) {
        if (!pivot->IsArray() || pivot->Size() != 2 || !finiteNumber((*pivot)[0]) || !finiteNumber((*pivot)[1]))
            fail(at, "\"pivot\" must be [x, y]");
        cell.pivot =
            engine::Vec2(static_cast<float>((*pivot)[0].GetDouble()), static_cast<float>((*pivot)[1].GetDouble()));
    }
    return cell;
}

AnimationData parseAnimation(const Value& v, const AnimationPackData& pack, const std::string& where) {
    if (!v.IsObject()) fail(where, "an animation must be an object");
    onlyKeys(v, {"name", "frames", "fps", "size", "userData", "parts"}, where);
    AnimationData anim;
    anim.name = requiredName(v, where);
    const std::string at = where + " \"" + anim.name + "\"";
    // Read before user data and tracks, because both check their frames against it. The minimum of
    // 1 means that frame 0 exists in every animation.
    anim.frameCount = integer(v, "frames", at, 1, std::numeric_limits<int>::max());
    if (const Value* fps = member(v, "fps")) {
        // Written as !(x > 0) so that a NaN would fail too; the plain x <= 0 would let it through.
        if (!fps->IsNumber() || !(fps->GetDouble() > 0) || !std::isfinite(fps->GetDouble()))
            fail(at, "\"fps\" must be a number greater than 0");
        anim.fps = static_cast<float>(fps->GetDouble());
    }
    if (const Value* size = member(v, "size")) {
        if (!size->IsArray() || size->Size() != 2 || !(*size)[0].IsNumber() || !(*size)[1].IsNumber() ||
            (*size)[0].GetDouble() < 0 || (*size)[1].GetDouble() < 0)
            fail(at, "\"size\" must be an array of 2 numbers [width, height], not negative");
        anim.size =
            engine::Size(static_cast<float>((*size)[0].GetDouble()), static_cast<float>((*size)[1].GetDouble()));
    }
    if (const Value* keys = member(v, "userData")) {
        if (!keys->IsArray()) fail(at, "\"userData\" must be an array");
        std::size_t index = 0;
        for (const auto& k : keys->GetArray()) {
            const std::string kw = at + ": user data " + std::to_string(index++);
            if (!k.IsObject()) fail(kw, "must be an object");
            onlyKeys(k, {"frame", "part", "integer"}, kw);
            UserData data;
            data.frame = integer(k, "frame", kw, 0, anim.frameCount - 1);
            data.integer = integer(k, "integer", kw, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
            if (const Value* part = member(k, "part")) {
                if (!part->IsString()) fail(kw, "\"part\" must be a string");
                data.part = part->GetString();
                const bool known = std::any_of(pack.parts.begin(), pack.parts.end(),
                                               [&](const PartData& p) { return p.name == data.part; });
                if (!known) fail(kw, "the pack has no part \"" + data.part + "\"");
            } else if (!pack.parts.empty()) {
                // A key that names no part is credited to the pack's first part. In a pack without
                // parts the name stays empty.
                data.part = pack.parts.front().name;
            }
            anim.userData.push_back(std::move(data));
        }
        // Unlike part keys, user data may come in any order in the file; userDataAt() needs it
        // sorted by frame. The sort must be stable to keep file order within a frame: keys on
        // frames 5, 2, 5 become 2, 5, 5 with the first 5 still ahead of the second.
        std::stable_sort(anim.userData.begin(), anim.userData.end(),
                         [](const UserData& a, const UserData& b) { return a.frame < b.frame; });
    }
    if (const Value* tracks = member(v, "parts")) anim.tracks = parseTracks(*tracks, pack, anim.frameCount, at);
    return anim;
}

// Reads cells, then parts, then animations, whatever their order in the JSON, since each step
// looks up names from the one before. The results are stored as indexes, so cells and parts must
// not be reordered or removed afterwards.
AnimationPackData parsePack(const Value& v, const std::string& where) {
    if (!v.IsObject()) fail(where, "a pack must be an object");
    onlyKeys(v, {"name", "cells", "parts", "animations"}, where);
    AnimationPackData pack;
    pack.name = requiredName(v, where);
    const std::string at = where + " \"" + pack.name + "\"";
    if (const Value* cells = member(v, "cells")) {
        if (!cells->IsArray()) fail(at, "\"cells\" must be an array");
        std::size_t index = 0;
        for (const auto& c : cells->GetArray()) {
            CellData cell = parseCell(c, at + ": cell " + std::to_string(index++));
            // Parts refer to cells by name, so a second cell of the same name could not be
            // reached.
            if (std::any_of(pack.cells.begin(), pack.cells.end(),
                            [&](const CellData& o) { return o.name == cell.name; }))
                fail(at, "a second cell is named \"" + cell.name + "\"");
            pack.cells.push_back(std::move(cell));
        }
    }
    if (const Value* parts = member(v, "parts")) {
        if (!parts->IsArray()) fail(at, "\"parts\" must be an array");
        std::set<std::string> names;
        std::size_t index = 0;
        for (const auto& p : parts->GetArray()) {
            const std::string pw = at + ": part " + std::to_string(index++);
            if (!p.IsObject()) fail(pw, "must be an object");
            onlyKeys(p, {"name", "type", "cell"}, pw);
            PartData part;
            part.name = requiredName(p, pw);
            if (!names.insert(part.name).second) fail(pw, "a second part is named \"" + part.name + "\"");
            if (const Value* type = member(p, "type")) {
                // A type that is not a string becomes "" and ends in the same error as an unknown
                // word. If the key is missing, the part stays Normal.
                const std::string_view t = type->IsString() ? type->GetString() : "";
                if (t == "effect")
                    part.type = PartType::Effect;
                else if (t != "normal")
                    fail(pw, "\"type\" must be \"normal\" or \"effect\"");
            }
            if (const Value* cell = member(p, "cell")) {
                // A value that is not a string becomes "", which matches no cell because
                // requiredName() refuses empty names. Leaving the key out is allowed and keeps the
                // index at -1.
                const std::string_view c = cell->IsString() ? cell->GetString() : "";
                auto found =
                    std::find_if(pack.cells.begin(), pack.cells.end(), [&](const CellData& d) { return d.name == c; });
                if (found == pack.cells.end()) fail(pw, "\"cell\" must name one of the pack's cells");
                part.cell = static_cast<int>(found - pack.cells.begin());
            }
            pack.parts.push_back(std::move(part));
        }
    }
    // Cells and parts are optional, but this array must be there, though it may be empty.
    const Value* animations = member(v, "animations");
    if (!animations || !animations->IsArray()) fail(at, "\"animations\" must be an array");
    std::size_t index = 0;
    for (const auto& a : animations->GetArray()) {
        AnimationData anim = parseAnimation(a, pack, at + ": animation " + std::to_string(index++));
        // The test runs before the animation is added; afterwards it would find itself.
        if (pack.findAnimation(anim.name)) fail(at, "a second animation is named \"" + anim.name + "\"");
        pack.animations.push_back(std::move(anim));
    }
    return pack;
}

}  // namespace

std::vector<UserData> AnimationData::userDataAt(int frame) const {
    std::vector<UserData> out;
    // Finds the first key that is not before the frame, then the loop takes the run of equal
    // frames. With keys on 2, 5, 5, 9, frame 5 gives the two middle ones and frame 6 gives none.
    auto it =
        std::lower_bound(userData.begin(), userData.end(), frame, [](const UserData& d, int f) { return d.frame < f; });
    for (; it != userData.end() && it->frame == frame; ++it) out.push_back(*it);
    return out;
}

std::array<float, 3> channelValueAt(const std::vector<PartKey>& keys, int frame) {
    // No keys give zeros, which is not the resting value of scale or opacity, so callers test for
    // an empty list first.
    if (keys.empty()) return {};
    // Finds the first key after the frame, so the key before it is the one in force. With keys 0
    // on frame 10 and 100 on frame 20, frame 15 gives t = 5 / 10 = 0.5 and the value 50. On frame
    // 20 itself there is no later key and 100 is returned as it stands.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame, [](int f, const PartKey& k) { return f < k.frame; });
    // Must precede the step back to next - 1, which would leave the list when the frame lies
    // before the first key.
    if (next == keys.begin()) return keys.front().value;
    const PartKey& key = *(next - 1);
    if (next == keys.end() || key.hold) return key.value;
    // The divisor is at least 1, because the search puts next->frame after the frame and key.frame
    // on or before it.
    const float t = static_cast<float>(frame - key.frame) / static_cast<float>(next->frame - key.frame);
    std::array<float, 3> out{};
    for (std::size_t i = 0; i < 3; ++i) out[i] = key.value[i] + (next->value[i] - key.value[i]) * t;
    return out;
}

void AnimationData::partStatesAt(int frame, std::size_t partCount, std::vector<PartState>& out) const {
    // Clears whatever the caller's buffer held, so parts without a track are at rest and nothing
    // remains from the frame shown before.
    out.assign(partCount, PartState{});
    for (const PartTrack& track : tracks) {
        // partCount comes from the caller and may be smaller than the pack's part list; tracks
        // beyond it are skipped.
        if (track.part < 0 || static_cast<std::size_t>(track.part) >= partCount) continue;
        PartState& s = out[static_cast<std::size_t>(track.part)];
        // The return type is spelt out because a plain lambda would return the key list by value
        // and copy it on each call.
        auto channel = [&](PartChannel c) -> const std::vector<PartKey>& {
            return track.channels[static_cast<std::size_t>(c)];
        };
        auto scalar = [&](PartChannel c, float& field) {
            // Without the test a channel that has no keys would be set to 0, giving a scale of 0
            // and an opacity of 0 where 1 and 255 are meant to stay.
            if (!channel(c).empty()) field = channelValueAt(channel(c), frame)[0];
        };
        scalar(PartChannel::X, s.position.x);
        scalar(PartChannel::Y, s.position.y);
        scalar(PartChannel::ScaleX, s.scaleX);
        scalar(PartChannel::ScaleY, s.scaleY);
        scalar(PartChannel::Rotation, s.rotation);
        scalar(PartChannel::Opacity, s.opacity);
        if (!channel(PartChannel::Color).empty()) {
            const auto c = channelValueAt(channel(PartChannel::Color), frame);
            // Clamps before rounding, so the result fits a byte. Halfway between 0 and 255 the
            // value is 127.5, and lround() makes it 128; a bare cast would cut it to 127.
            auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
            s.color = engine::Color3B(byte(c[0]), byte(c[1]), byte(c[2]));
        }
    }
}

// The pointer leads into the animations vector, so adding an animation or destroying the pack can
// leave it dangling. The parser uses the same search to refuse duplicate names.
const AnimationData* AnimationPackData::findAnimation(const std::string& animName) const {
    for (const auto& a : animations)
        if (a.name == animName) return &a;
    return nullptr;
}

int AnimationPackData::effectPartCount() const {
    return static_cast<int>(
        std::count_if(parts.begin(), parts.end(), [](const PartData& p) { return p.type == PartType::Effect; }));
}

const AnimationPackData* AnimationFileData::findPack(const std::string& packName) const {
    for (const auto& p : packs)
        if (p.name == packName) return &p;
    return nullptr;
}

const AnimationData* AnimationFileData::findAnimation(const std::string& pack, const std::string& animation) const {
    const AnimationPackData* p = findPack(pack);
    return p ? p->findAnimation(animation) : nullptr;
}

const AnimationData* AnimationFileData::findAnimation(const std::string& packAndAnimation) const {
    std::string pack, animation;
    if (!splitAnimationName(packAndAnimation, pack, animation)) return nullptr;
    return findAnimation(pack, animation);
}

// In "a/b/c" the pack is "a" and the animation "b/c". Without a slash neither output is touched.
// The input must be a different string from `pack`, which is written before the second half is
// read.
bool splitAnimationName(const std::string& packAndAnimation, std::string& pack, std::string& animation) {
    const auto slash = packAndAnimation.find('/');
    if (slash == std::string::npos) return false;
    pack = packAndAnimation.substr(0, slash);
    animation = packAndAnimation.substr(slash + 1);
    return true;
}

// Everything kept is copied out of the JSON document, so the result outlives it. The data is built
// in a local object and returned only when the whole document has passed, so a caller does not get
// a half-read file.
std::optional<AnimationFileData> AnimationFileData::parse(const std::string& json, const std::string& source,
                                                          std::string* error) {
    rapidjson::Document doc;
    if (!engine::parseJsonDocument(doc, json, source, error)) return std::nullopt;
    try {
        if (!doc.IsObject()) fail(source, "an animation file must be a JSON object");
        onlyKeys(doc, {"format", "version", "packs"}, source);
        // The format may be left out, but if it is given it must match.
        if (const Value* format = member(doc, "format");
            format && (!format->IsString() || std::string_view(format->GetString()) != "kvlma-animation"))
            fail(source, "\"format\" must be \"kvlma-animation\"");
        // The test with member() comes first because integer() treats a missing key as an error,
        // while here the version is optional.
        if (member(doc, "version") && integer(doc, "version", source, 0, std::numeric_limits<int>::max()) != 1)
            fail(source, "only version 1 is supported");
        const Value* packs = member(doc, "packs");
        if (!packs || !packs->IsArray()) fail(source, "\"packs\" must be an array");
        AnimationFileData file;
        file.source = source;
        std::size_t index = 0;
        for (const auto& p : packs->GetArray()) {
            AnimationPackData pack = parsePack(p, source + ": pack " + std::to_string(index++));
            if (file.findPack(pack.name)) fail(source, "a second pack is named \"" + pack.name + "\"");
            file.packs.push_back(std::move(pack));
        }
        return file;
    } catch (const AnimationError& e) {
        if (error) *error = e.message;
        return std::nullopt;
    }
}

// The file name doubles as `source`, so parser messages begin with it. A file that cannot be read
// ends before any parsing, with the same `error` string handed to the reader.
std::optional<AnimationFileData> AnimationFileData::parseFile(const std::string& filename, std::string* error) {
    const auto bytes = engine::readDataFile(filename, error);
    if (!bytes) return std::nullopt;
    return parse(*bytes, filename, error);
}

}  // namespace ss
