#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"

// Our animation files. They keep the ".ssbp" names the game asks for; their content is JSON
// (docs/animation-format.md): packs of named animations, each with its frame count, frames per
// second, size, the pack's parts and integer user data on frames. The animation player and its
// resource manager read them.
namespace ss {

enum class PartType {
    Normal,
    Effect,  // a particle effect, built only when the player's quality level is above 1
};

struct PartData {
    std::string name;
    PartType type = PartType::Normal;
};

// A user-data key: at `frame` the player hands `integer` to its user-data callback.
struct UserData {
    int frame = 0;
    std::string part;
    int integer = 0;
};

struct AnimationData {
    static constexpr float DEFAULT_FPS = 60.0f;

    std::string name;
    int frameCount = 1;
    float fps = DEFAULT_FPS;
    engine::Size size;
    std::vector<UserData> userData;  // ascending frames; keys of one frame in file order

    // The keys of one frame, in file order.
    std::vector<UserData> userDataAt(int frame) const;
};

struct AnimationPackData {
    std::string name;
    std::vector<PartData> parts;
    std::vector<AnimationData> animations;

    const AnimationData* findAnimation(const std::string& name) const;
    int effectPartCount() const;
};

struct AnimationFileData {
    std::string source;
    std::vector<AnimationPackData> packs;

    const AnimationPackData* findPack(const std::string& name) const;
    const AnimationData* findAnimation(const std::string& pack, const std::string& animation) const;
    // "pack/animation"; nullptr when either is unknown or the name has no '/'.
    const AnimationData* findAnimation(const std::string& packAndAnimation) const;

    // Parses an animation document; `source` names it in error messages. On failure the answer is
    // empty and `error` says which file, where in it and what is wrong.
    static std::optional<AnimationFileData> parse(const std::string& json, const std::string& source,
                                                  std::string* error = nullptr);
    // Reads a file found through the search paths.
    static std::optional<AnimationFileData> parseFile(const std::string& filename, std::string* error = nullptr);
};

// Splits "pack/animation" at its first '/'; false when there is none.
bool splitAnimationName(const std::string& packAndAnimation, std::string& pack, std::string& animation);

}  // namespace ss
