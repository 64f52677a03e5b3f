/*
 * Moves RGBA pictures between memory and PNG data through libpng's simplified API. Loading from a
 * path reads the whole file and hands the bytes to the in-memory loader, so both ways end in
 * finishRead, which decodes into a picture of its own and moves it to the caller only on success.
 * Saving checks the pixel buffer against the size, writes beside the target and renames.
 */
#include "engine/base/Image.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {

namespace {

// Reads through libpng's simplified API, which converts every PNG kind to the format asked for.
bool finishRead(png_image& image, Image& out, const std::string& source, std::string* error) {
    // Every refusal leaves through here, so that what libpng allocated for the read is released.
    auto fail = [&](const std::string& what) {
        if (error) *error = source + ": " + what;
        png_image_free(&image);
        return false;
    };
    // loadPngBytes does not look at the result of the begin call; a failure there is recorded in
    // the image and caught here.
    if (PNG_IMAGE_FAILED(image)) return fail(image.message[0] ? image.message : "not a PNG file");
    // Beginning the read filled in the file's own format. It is replaced before the finish, so
    // that libpng writes 4 bytes a pixel, as resize allots.
    image.format = PNG_FORMAT_RGBA;
    // A picture of more than 2^28 pixels is no game texture; refuse it rather than allocate gigabytes.
    if (image.width == 0 || image.height == 0 ||
        static_cast<std::uint64_t>(image.width) * image.height > (std::uint64_t{1} << 28))
        return fail("PNG size is out of range");
    // The check above also bounds each side by 2^28, as the other is at least 1, so the casts to
    // int hold.
    Image decoded;
    decoded.resize(static_cast<int>(image.width), static_cast<int>(image.height));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
        return fail(image.message[0] ? image.message : "PNG data is damaged");
    png_image_free(&image);
    out = std::move(decoded);
    return true;
}

}  // namespace

bool Image::loadPngBytes(const void* bytes, std::size_t size, Image& out, const std::string& source,
                         std::string* error) {
    png_image image;
    // libpng needs the struct zeroed and its version set before the first call.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    png_image_begin_read_from_memory(&image, bytes, size);
    return finishRead(image, out, source, error);
}

bool Image::loadPng(const std::string& path, Image& out, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": file not found";
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return loadPngBytes(bytes.data(), bytes.size(), out, path, error);
}

bool Image::savePng(const std::string& path, std::string* error) const {
    // libpng cannot know how long the buffer is and would read past a short one: 2 x 3 pixels need
    // exactly 24 bytes.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        if (error) *error = path + ": the picture is empty or its size does not match its pixels";
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // Written to a temp file first, so a failed write never leaves a half picture under the name.
    const std::string temp = path + ".tmp";
    const bool ok = png_image_write_to_file(&image, temp.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    if (!ok) {
        if (error) *error = path + ": cannot be written (" + (image.message[0] ? image.message : "write failed") + ")";
        png_image_free(&image);
        std::remove(temp.c_str());
        return false;
    }
    png_image_free(&image);
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        if (error) *error = path + ": cannot be written (rename failed)";
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
