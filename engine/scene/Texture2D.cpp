#include "engine/scene/Texture2D.h"

#include "engine/base/DataFile.h"
#include "engine/base/ImageInfo.h"

namespace engine {

Texture2D* Texture2D::createWithFile(const std::string& filename, std::string* error) {
    const auto path = resolveDataFile(filename, error);
    if (!path) return nullptr;
    const auto info = ImageInfo::fromPngFile(*path, error);
    if (!info) return nullptr;
    auto* texture = new Texture2D;
    texture->path_ = *path;
    texture->width_ = info->width;
    texture->height_ = info->height;
    texture->autorelease();
    return texture;
}

}  // namespace engine
