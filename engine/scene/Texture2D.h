#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// A texture: an image file known by its path and its pixel size, read from the PNG header.
// Nothing is decoded or uploaded; one texture pixel is one design unit. Textures come from the
// texture cache (Director::getTextureCache()), which keeps them until the process ends.
namespace engine {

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

private:
    Texture2D() = default;
    std::string path_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace engine
