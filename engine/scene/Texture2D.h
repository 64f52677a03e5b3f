#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// A texture: an image file known by its path and its pixel size, read from the PNG header. Its
// pixels are decoded only when something first draws it (getPixels), so a run that never draws
// reads nothing but headers. One texture pixel is one design unit. Textures come from the texture
// cache (Director::getTextureCache()), which keeps them until the process ends.
namespace engine {

struct Image;

class Texture2D : public Ref {
public:
    // Reads the header of a PNG file found through the search paths; nullptr (and `error` says why)
    // when the file is missing or no PNG. The answer is autoreleased.
    [[nodiscard]] static Texture2D* createWithFile(const std::string& filename, std::string* error = nullptr);

    // The resolved path of the image file.
    const std::string& getPath() const { return path_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }

    // The decoded pixels with premultiplied alpha (row 0 the top row), decoded from the file on the
    // first call and kept. A file that no longer decodes, or decodes to another size than its
    // header said, gives a fully transparent picture of the header's size (an empty one past 16M
    // pixels) and one log line, so what draws it never reads outside the pixel size.
    const Image& getPixels() const;
    bool isDecoded() const { return pixels_ != nullptr; }
    // One entry per texel of getPixels(), made with it: how many texels from this one on along its
    // row are opaque (> 0) or fully transparent (< 0, negated), at most 32767; 0 for a partly
    // covered texel. The renderer copies or skips whole runs with it.
    const std::vector<std::int16_t>& getCoverageRuns() const;

    ~Texture2D() override;

private:
    Texture2D() = default;
    mutable std::unique_ptr<Image> pixels_;
    mutable std::vector<std::int16_t> runs_;
    std::string path_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine
