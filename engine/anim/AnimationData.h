#pragma once

#include <array>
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

// A picture a part shows: a PNG (the whole of it or `rect` of it, in its pixels from the top-left
// corner) or a frame of a sprite sheet. The pivot, in shares of the picture from its lower-left
// corner, is the point that sits on the part's position.
struct CellData {
    std::string name;
    std::string image;  // a PNG, or the texture of...
    std::string sheet;  // ...a sheet's frame named `frame`
    std::string frame;
    bool hasRect = false;
    engine::Rect rect;
    engine::Vec2 pivot{0.5f, 0.5f};
};

struct PartData {
    std::string name;
    PartType type = PartType::Normal;
    int cell = -1;  // index into the pack's cells; -1 draws nothing
};

// What a part looks like on one frame, in the player's space (y up, rotation in degrees
// clockwise, opacity and colour channels 0-255).
struct PartState {
    engine::Vec2 position;
    float scaleX = 1.0f, scaleY = 1.0f;
    float rotation = 0.0f;
    float opacity = 255.0f;
    engine::Color3B color{255, 255, 255};

    bool operator==(const PartState&) const = default;
};

enum class PartChannel { X, Y, ScaleX, ScaleY, Rotation, Opacity, Color };
inline constexpr std::size_t kPartChannelCount = 7;

// A key of one channel: from `frame` on the value moves linearly to the next key's, or is held
// until it when `hold`. Colour keys use all three values, the other channels the first.
struct PartKey {
    int frame = 0;
    std::array<float, 3> value{};
    bool hold = false;
};

// The keys of one part in one animation, per channel in ascending frames. A channel without keys
// keeps the part's resting value; before its first key it has the first key's value, after its
// last the last's.
struct PartTrack {
    int part = 0;  // index into the pack's parts
    std::array<std::vector<PartKey>, kPartChannelCount> channels;
};

// The value of a channel's keys on a frame.
std::array<float, 3> channelValueAt(const std::vector<PartKey>& keys, int frame);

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
    std::vector<PartTrack> tracks;   // the parts that move; one track per part at most

    // The keys of one frame, in file order.
    std::vector<UserData> userDataAt(int frame) const;
    // Every part's state on a frame (`partCount` states, in the pack's part order).
    void partStatesAt(int frame, std::size_t partCount, std::vector<PartState>& out) const;
};

struct AnimationPackData {
    std::string name;
    std::vector<CellData> cells;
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
