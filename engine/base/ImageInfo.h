#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// What the engine needs of an image file without decoding it: its pixel size, read from the
// PNG header (signature and IHDR chunk).
namespace engine {

struct ImageInfo {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = 0;  // as the PNG header gives it (2 RGB, 3 palette, 6 RGBA, ...)

    // The header of PNG bytes (at least the first 33 bytes of the file).
    static std::optional<ImageInfo> fromPngBytes(std::string_view bytes, const std::string& source = "image",
                                                 std::string* error = nullptr);
    // Reads only the header of a file found through the search paths.
    static std::optional<ImageInfo> fromPngFile(const std::string& filename, std::string* error = nullptr);
};

}  // namespace engine
