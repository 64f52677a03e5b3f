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

struct AnimationError {
    std::string message;
};

[[noreturn]] void fail(const std::string& where, const std::string& what) { throw AnimationError{where + ": " + what}; }

const Value* member(const Value& object, const char* key) {
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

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

AnimationData parseAnimation(const Value& v, const AnimationPackData& pack, const std::string& where) {
    if (!v.IsObject()) fail(where, "an animation must be an object");
    onlyKeys(v, {"name", "frames", "fps", "size", "userData"}, where);
    AnimationData anim;
    anim.name = requiredName(v, where);
    const std::string at = where + " \"" + anim.name + "\"";
    anim.frameCount = integer(v, "frames", at, 1, std::numeric_limits<int>::max());
    if (const Value* fps = member(v, "fps")) {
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
                data.part = pack.parts.front().name;
            }
            anim.userData.push_back(std::move(data));
        }
        std::stable_sort(anim.userData.begin(), anim.userData.end(),
                         [](const UserData& a, const UserData& b) { return a.frame < b.frame; });
    }
    return anim;
}

AnimationPackData parsePack(const Value& v, const std::string& where) {
    if (!v.IsObject()) fail(where, "a pack must be an object");
    onlyKeys(v, {"name", "parts", "animations"}, where);
    AnimationPackData pack;
    pack.name = requiredName(v, where);
    const std::string at = where + " \"" + pack.name + "\"";
    if (const Value* parts = member(v, "parts")) {
        if (!parts->IsArray()) fail(at, "\"parts\" must be an array");
        std::set<std::string> names;
        std::size_t index = 0;
        for (const auto& p : parts->GetArray()) {
            const std::string pw = at + ": part " + std::to_string(index++);
            if (!p.IsObject()) fail(pw, "must be an object");
            onlyKeys(p, {"name", "type"}, pw);
            PartData part;
            part.name = requiredName(p, pw);
            if (!names.insert(part.name).second) fail(pw, "a second part is named \"" + part.name + "\"");
            if (const Value* type = member(p, "type")) {
                const std::string_view t = type->IsString() ? type->GetString() : "";
                if (t == "effect")
                    part.type = PartType::Effect;
                else if (t != "normal")
                    fail(pw, "\"type\" must be \"normal\" or \"effect\"");
            }
            pack.parts.push_back(std::move(part));
        }
    }
    const Value* animations = member(v, "animations");
    if (!animations || !animations->IsArray()) fail(at, "\"animations\" must be an array");
    std::size_t index = 0;
    for (const auto& a : animations->GetArray()) {
        AnimationData anim = parseAnimation(a, pack, at + ": animation " + std::to_string(index++));
        if (pack.findAnimation(anim.name)) fail(at, "a second animation is named \"" + anim.name + "\"");
        pack.animations.push_back(std::move(anim));
    }
    return pack;
}

}  // namespace

std::vector<UserData> AnimationData::userDataAt(int frame) const {
    std::vector<UserData> out;
    auto it =
        std::lower_bound(userData.begin(), userData.end(), frame, [](const UserData& d, int f) { return d.frame < f; });
    for (; it != userData.end() && it->frame == frame; ++it) out.push_back(*it);
    return out;
}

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

bool splitAnimationName(const std::string& packAndAnimation, std::string& pack, std::string& animation) {
    const auto slash = packAndAnimation.find('/');
    if (slash == std::string::npos) return false;
    pack = packAndAnimation.substr(0, slash);
    animation = packAndAnimation.substr(slash + 1);
    return true;
}

std::optional<AnimationFileData> AnimationFileData::parse(const std::string& json, const std::string& source,
                                                          std::string* error) {
    rapidjson::Document doc;
    if (!engine::parseJsonDocument(doc, json, source, error)) return std::nullopt;
    try {
        if (!doc.IsObject()) fail(source, "an animation file must be a JSON object");
        onlyKeys(doc, {"format", "version", "packs"}, source);
        if (const Value* format = member(doc, "format");
            format && (!format->IsString() || std::string_view(format->GetString()) != "kvlma-animation"))
            fail(source, "\"format\" must be \"kvlma-animation\"");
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

std::optional<AnimationFileData> AnimationFileData::parseFile(const std::string& filename, std::string* error) {
    const auto bytes = engine::readDataFile(filename, error);
    if (!bytes) return std::nullopt;
    return parse(*bytes, filename, error);
}

}  // namespace ss
