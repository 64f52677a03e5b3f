/*
 * Cuts single faces out of an OpenType collection and writes them as the font files the game
 * names. layFonts() reads the collection once, asks FreeType for the index of each wanted family,
 * and passes that index to extractCollectionFace(), which works on the raw bytes alone. This fits
 * together because FreeType numbers faces in the order of the collection's offset table. The faces
 * of a collection may share tables, so each output gets its own copy of the tables it uses, with a
 * new directory and new offsets.
 */
#include "tools/assets/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace assets {

namespace {

// OpenType numbers are big-endian. The casts to unsigned char keep bytes from 0x80 up from being
// sign-extended into the higher bits, and the bounds check turns a short file into an exception.
std::uint32_t read32(const std::string& b, std::size_t at) {
    if (at + 4 > b.size()) throw std::runtime_error("font collection is truncated");
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}
std::uint16_t read16(const std::string& b, std::size_t at) {
    if (at + 2 > b.size()) throw std::runtime_error("font collection is truncated");
    return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]));
}
// Overwrites bytes in place and does not grow the string, so the caller must have made room for
// all four.
void put32(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v >> 24);
    b[at + 1] = static_cast<char>(v >> 16);
    b[at + 2] = static_cast<char>(v >> 8);
    b[at + 3] = static_cast<char>(v);
}
void put16(std::string& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<char>(v >> 8);
    b[at + 1] = static_cast<char>(v);
}
// The OpenType table checksum: big-endian 32-bit words added modulo 2^32, a short last word padded
// with zeros. The five bytes 00 00 00 01 02 give 0x00000001 + 0x02000000 = 0x02000001.
std::uint32_t checksum(const std::string& b, std::size_t from, std::size_t length) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k)
            word = (word << 8) |
                   (from + i + k < b.size() && i + k < length ? static_cast<unsigned char>(b[from + i + k]) : 0u);
        sum += word;
    }
    return sum;
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read (install fonts-noto-cjk)");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

const std::vector<GameFont>& gameFonts() {
    static const std::vector<GameFont> fonts = {
        {"lumaform/font/sourcehansans.ttf", "Noto Sans CJK JP"},
        {"lumaform/font/sourcehansansTW.otf", "Noto Sans CJK TC"},
        {"lumaform/font/sourcehansansCN.otf", "Noto Sans CJK SC"},
    };
    return fonts;
}

std::filesystem::path defaultCjkCollection() { return "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"; }

std::string extractCollectionFace(const std::string& ttc, int faceIndex) {
    // Twelve bytes cover the tag, the version and the number of faces, which is read next.
    if (ttc.size() < 12 || ttc.compare(0, 4, "ttcf") != 0) throw std::runtime_error("not an OpenType collection");
    const std::uint32_t faces = read32(ttc, 8);
    if (faceIndex < 0 || static_cast<std::uint32_t>(faceIndex) >= faces)
        throw std::runtime_error("the collection has no face " + std::to_string(faceIndex));
    // Face offsets start at byte 12, four bytes each, so the offset of face 2 is at byte 20. It
    // counts from the start of the collection, as the table offsets below do.
    const std::size_t face = read32(ttc, 12 + 4 * static_cast<std::size_t>(faceIndex));
    const std::uint32_t version = read32(ttc, face);
    const std::uint16_t tables = read16(ttc, face + 4);

    // Header and directory first, then every table on a four-byte boundary.
    const std::size_t directory = 12 + 16 * static_cast<std::size_t>(tables);
    std::string out(directory, '\0');
    put32(out, 0, version);
    put16(out, 4, tables);
    // The header's search fields rest on the largest power of two not above the table count. For
    // 15 tables that is 8 with log2 3, giving 8 * 16 = 128, then 3, then 240 - 128 = 112.
    std::uint16_t power = 1, log2 = 0;
    while (power * 2 <= tables) power = static_cast<std::uint16_t>(power * 2), ++log2;
    put16(out, 6, static_cast<std::uint16_t>(power * 16));
    put16(out, 8, log2);
    put16(out, 10, static_cast<std::uint16_t>(tables * 16 - power * 16));
    std::size_t head = 0;
    for (std::size_t i = 0; i < tables; ++i) {
        // A directory record holds tag, checksum, offset and length, four bytes each.
        const std::size_t record = face + 12 + 16 * i;
        const std::uint32_t tag = read32(ttc, record), sum = read32(ttc, record + 4);
        const std::size_t offset = read32(ttc, record + 8), length = read32(ttc, record + 12);
        if (offset + length > ttc.size()) throw std::runtime_error("a table lies past the end of the collection");
        const std::size_t at = out.size();
        out.append(ttc, offset, length);
        // A length of 10 gets two zero bytes and one of 12 gets none. The directory keeps the
        // unpadded length.
        out.append((4 - length % 4) % 4, '\0');
        put32(out, 12 + 16 * i, tag);
        // The table's bytes are copied unchanged, so its old checksum still holds; only the offset
        // has to be new.
        put32(out, 12 + 16 * i + 4, sum);
        put32(out, 12 + 16 * i + 8, static_cast<std::uint32_t>(at));
        put32(out, 12 + 16 * i + 12, static_cast<std::uint32_t>(length));
        if (tag == 0x68656164u) head = at;  // 'head'
    }
    // 0 can stand for "no such table" because tables start after the directory, at byte 12 or
    // later. The second test makes sure the four bytes at head + 8 exist.
    if (head != 0 && head + 12 <= out.size()) {
        // The adjustment field must be zero while the file is summed. Storing the constant minus
        // that sum then makes the words of the whole file add up to the constant, as OpenType
        // requires.
        put32(out, head + 8, 0);
        put32(out, head + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
    }
    return out;
}

// A FreeType failure also gives -1, so a caller cannot tell an unreadable collection from a
// missing family.
int findCollectionFace(const std::filesystem::path& collection, const std::string& family) {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return -1;
    int found = -1;
    FT_Face face = nullptr;
    // Index -1 opens no particular face; it only serves to learn how many there are.
    if (FT_New_Face(library, collection.c_str(), -1, &face) == 0) {
        const long count = face->num_faces;
        FT_Done_Face(face);
        for (long i = 0; i < count && found < 0; ++i) {
            // A face that cannot be opened is passed over, and the search goes on with the next.
            if (FT_New_Face(library, collection.c_str(), i, &face) != 0) continue;
            // FreeType leaves family_name null for a face without one, so it is tested before the
            // comparison.
            if (face->family_name && family == face->family_name) found = static_cast<int>(i);
            FT_Done_Face(face);
        }
    }
    FT_Done_FreeType(library);
    return found;
}

void layFonts(const std::filesystem::path& collection, const std::filesystem::path& outDir) {
    const std::string ttc = readFile(collection);
    for (const GameFont& font : gameFonts()) {
        const int index = findCollectionFace(collection, font.family);
        // Fonts are written one by one, so those earlier in the list are already in place when
        // this throws.
        if (index < 0) throw std::runtime_error(collection.string() + " has no face \"" + font.family + "\"");
        const std::string bytes = extractCollectionFace(ttc, index);
        const std::filesystem::path target = outDir / font.file;
        std::filesystem::create_directories(target.parent_path());
        // Opening a link for writing would change the file it leads to, so the name is freed
        // first.
        std::filesystem::remove(target);  // it may be a copy of the placeholder, or a link
        std::ofstream out(target, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(target.string() + ": cannot be written");
    }
}

}  // namespace assets
