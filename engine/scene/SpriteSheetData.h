#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/base/PropertyList.h"
#include "engine/base/Types.h"

// A texture atlas as texture packers write it: a property list whose "frames" dictionary names
// every frame (formats 0 to 3) and whose "metadata" names the texture beside it. Parsed into plain
// frame records; the sprite-frame cache turns them into frames of a texture.
namespace engine {

struct SpriteFrameData {
    std::string name;
    // Where the frame lies in the texture, in pixels from the texture's top-left corner, with the
    // frame's own (unrotated) size. A rotated frame is stored turned by 90 degrees clockwise and so
    // covers rect.size.height x rect.size.width pixels of the texture.
    Rect rect;
    bool rotated = false;
    // The offset of the trimmed frame's centre from the centre of the original image.
    Vec2 offset;
    // The image's size before trimming.
    Size originalSize;
    bool trimmed = false;
    // Other names of the same frame (format 3).
    std::vector<std::string> aliases;
};

class SpriteSheetData {
public:
    // Reads a sheet file found through the search paths. The texture is the metadata's
    // "textureFileName" beside the sheet, or the sheet's own name with ".png" when none is given.
    static std::optional<SpriteSheetData> parseFile(const std::string& filename, std::string* error = nullptr);
    // The same from an already read property list; `plistPath` places the texture and names the
    // sheet in errors.
    static std::optional<SpriteSheetData> parse(const PlistValue& root, const std::string& plistPath,
                                                std::string* error = nullptr);

    int format() const { return format_; }
    const std::string& plistPath() const { return plistPath_; }
    // The texture file name as the sheet gives it, and its path beside the sheet.
    const std::string& textureFileName() const { return textureFileName_; }
    const std::string& texturePath() const { return texturePath_; }
    // The metadata's "size"; zero when the sheet does not give it.
    Size textureSize() const { return textureSize_; }

    // The frames in ascending byte order of their names.
    const std::vector<SpriteFrameData>& frames() const { return frames_; }
    std::vector<std::string> frameNames() const;
    // The frame of a name or of an alias; nullptr when the sheet has none.
    const SpriteFrameData* find(const std::string& name) const;

private:
    int format_ = 0;
    std::string plistPath_;
    std::string textureFileName_;
    std::string texturePath_;
    Size textureSize_;
    std::vector<SpriteFrameData> frames_;
    std::vector<std::pair<std::string, std::size_t>> aliases_;  // sorted by alias
};

}  // namespace engine
