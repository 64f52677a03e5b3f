#pragma once

#include <cstdint>
#include <string>
#include <vector>

// An RGBA picture in memory: straight (not premultiplied) alpha, 8 bits a channel, row 0 is the
// top row. PNG files are read and written with libpng.
namespace engine {

struct Image {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4

    // Writes the picture as an 8-bit RGBA PNG; false (and `error` says why) when it cannot.
    bool savePng(const std::string& path, std::string* error = nullptr) const;
    // Reads any PNG (palette, grey, 16-bit, with or without alpha) into 8-bit RGBA; false (and
    // `error` says why, `out` left as it was) for a missing, damaged or non-PNG file.
    static bool loadPng(const std::string& path, Image& out, std::string* error = nullptr);
    // The same from bytes in memory; `source` names them in the error.
    static bool loadPngBytes(const void* bytes, std::size_t size, Image& out, const std::string& source = "image",
                             std::string* error = nullptr);

    void resize(int w, int h) {
        width = w;
        height = h;
        rgba.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
    }
    const std::uint8_t* pixel(int x, int y) const {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
    std::uint8_t* pixel(int x, int y) {
        return rgba.data() +
               (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    }
};

}  // namespace engine
