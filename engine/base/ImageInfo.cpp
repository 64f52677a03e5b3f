/*
 * Reads a PNG's size, bit depth and colour type from its first 29 bytes, without decoding pixels.
 * The file reader fetches just those bytes and passes them to the byte parser, which makes all the
 * format checks.
 */
#include "engine/base/ImageInfo.h"

#include <fstream>

#include "engine/base/DataFile.h"

namespace engine {

namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};
// This makes 29 bytes. The 4-byte CRC that ends the chunk is neither read nor checked.
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 13;  // signature, IHDR length and type, IHDR data

// The caller makes sure that at + 3 lies inside the bytes. Each goes through unsigned char first,
// since a negative char would spread its sign over the higher bits. Example: 00 00 02 80 gives 2 *
// 256 + 128 = 640.
std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

}  // namespace

std::optional<ImageInfo> ImageInfo::fromPngBytes(std::string_view bytes, const std::string& source,
                                                 std::string* error) {
    auto fail = [&](const std::string& what) -> std::optional<ImageInfo> {
        if (error) *error = source + ": " + what;
        return std::nullopt;
    };
    if (bytes.size() < kPngSignature.size() || bytes.substr(0, kPngSignature.size()) != kPngSignature)
        return fail("not a PNG file");
    if (bytes.size() < kHeaderBytes) return fail("PNG header is truncated");
    // The chunk length is at offset 8, its type at 12 and its data at 16: width, height (20), bit
    // depth (24), colour type (25).
    if (bigEndian32(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") return fail("PNG has no IHDR chunk first");
    const std::uint32_t width = bigEndian32(bytes, 16);
    const std::uint32_t height = bigEndian32(bytes, 20);
    // The PNG format allows at most 2^31 - 1 pixels per side and never 0.
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return fail("PNG header gives an invalid size");
    ImageInfo info;
    info.width = static_cast<int>(width);
    info.height = static_cast<int>(height);
    info.bitDepth = static_cast<unsigned char>(bytes[24]);
    info.colorType = static_cast<unsigned char>(bytes[25]);
    return info;
}

std::optional<ImageInfo> ImageInfo::fromPngFile(const std::string& filename, std::string* error) {
    const auto path = resolveDataFile(filename, error);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) {
        if (error) *error = filename + ": file not found";
        return std::nullopt;
    }
    std::string header(kHeaderBytes, '\0');
    in.read(header.data(), static_cast<std::streamsize>(header.size()));
    // A short file fills only part of the buffer. Cutting it to what was read lets the parser
    // report a truncated header instead of taking the zero filling for data.
    header.resize(static_cast<std::size_t>(in.gcount()));
    return fromPngBytes(header, filename, error);
}

}  // namespace engine
