#include "engine/scene/Texture2D.h"

#include "engine/base/DataFile.h"
#include "engine/base/Image.h"
#include "engine/base/ImageInfo.h"
#include "engine/base/Log.h"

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

const Image& Texture2D::getPixels() const {
    if (pixels_) return *pixels_;
    auto image = std::make_unique<Image>();
    std::string error;
    // A picture that cannot be had draws as transparent; one too large to stand in for stays empty
    // (the renderer draws nothing of an empty picture) rather than claim gigabytes.
    auto transparent = [&] {
        *image = Image();
        if (static_cast<long long>(width_) * height_ <= (1LL << 24)) image->resize(width_, height_);
    };
    if (!Image::loadPng(path_, *image, &error)) {
        log("Texture2D: %s", error.c_str());
        transparent();
    } else if (image->width != width_ || image->height != height_) {
        log("Texture2D: %s: decodes to %dx%d, its header said %dx%d", path_.c_str(), image->width, image->height,
            width_, height_);
        transparent();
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
    // Runs from the row's end backwards: a texel continues the run of its right neighbour.
    runs_.assign(image->rgba.size() / 4, 0);
    for (int y = 0; y < image->height; ++y) {
        const std::uint8_t* row = image->pixel(0, y);
        std::int16_t* out = runs_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->width);
        for (int x = image->width - 1; x >= 0; --x) {
            const std::uint8_t a = row[x * 4 + 3];
            const std::int16_t next = x + 1 < image->width ? out[x + 1] : 0;
            if (a == 255)
                out[x] = static_cast<std::int16_t>(next > 0 && next < 32767 ? next + 1 : 1);
            else if (a == 0)
                out[x] = static_cast<std::int16_t>(next < 0 && next > -32767 ? next - 1 : -1);
        }
    }
    pixels_ = std::move(image);
    return *pixels_;
}

const std::vector<std::int16_t>& Texture2D::getCoverageRuns() const {
    getPixels();
    return runs_;
}

}  // namespace engine
