#include "engine/scene/Texture2D.h"

#include "engine/base/DataFile.h"
#include "engine/base/ImageInfo.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"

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

Texture2D::~Texture2D() = default;

const render::Image& Texture2D::getPixels() const {
    if (pixels_) return *pixels_;
    auto image = std::make_unique<render::Image>();
    std::string error;
    if (!render::Image::loadPng(path_, *image, &error)) {
        log("Texture2D: %s", error.c_str());
        image->resize(width_, height_);
    } else if (image->width != width_ || image->height != height_) {
        log("Texture2D: %s: decodes to %dx%d, its header said %dx%d", path_.c_str(), image->width, image->height,
            width_, height_);
        image->resize(width_, height_);
    } else {
        // Premultiplied once here, so sampling and blending need no division later.
        std::uint8_t* p = image->rgba.data();
        for (std::size_t i = 0, n = image->rgba.size(); i < n; i += 4) {
            const unsigned a = p[i + 3];
            if (a == 255) continue;
            for (int c = 0; c < 3; ++c) {
                const unsigned t = p[i + c] * a + 128;
                p[i + c] = static_cast<std::uint8_t>((t + (t >> 8)) >> 8);
            }
        }
    }
    pixels_ = std::move(image);
    return *pixels_;
}

}  // namespace engine
