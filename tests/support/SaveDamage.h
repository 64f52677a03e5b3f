#pragma once

// Ways a save.db gets damaged on a phone's storage, applied to the bytes of an encrypted file. The
// flips and the zeroed page land where SQLite must look (the b-tree headers), so they cannot pass
// unnoticed; a flip in unused space of a page would.

#include <cstddef>
#include <cstdint>
#include <string>

namespace savedamage {

// The page size of an encrypted file of ours (its plain header bytes 16 and 17).
inline std::size_t pageSizeOf(const std::string& bytes) {
    const std::size_t size = (static_cast<std::uint8_t>(bytes.at(16)) << 8) | static_cast<std::uint8_t>(bytes.at(17));
    return size == 1 ? 65536 : size;
}

enum class Kind { FlipInPage1, FlipInPage2, ZeroedPage2, Truncated, OneByte, Empty };

struct Case {
    const char* name;
    Kind kind;
    bool damaged;  // false: an empty file, which is no save at all rather than a damaged one
};

inline const Case kCases[] = {
    {"BitFlipInPage1", Kind::FlipInPage1, true},
    {"BitFlipInPage2", Kind::FlipInPage2, true},
    {"ZeroedPage2", Kind::ZeroedPage2, true},
    {"Truncated", Kind::Truncated, true},
    {"OneByte", Kind::OneByte, true},
    {"Empty", Kind::Empty, false},
};

inline std::string damage(std::string bytes, Kind kind) {
    const std::size_t page = pageSizeOf(bytes);
    switch (kind) {
        case Kind::FlipInPage1:
            bytes.at(100) ^= 0x04;  // inside the encrypted header of the schema page
            break;
        case Kind::FlipInPage2:
            bytes.at(page) ^= 0x01;  // the b-tree page header of the first table
            break;
        case Kind::ZeroedPage2:
            bytes.replace(page, page, std::string(page, '\0'));
            break;
        case Kind::Truncated:
            bytes.resize(page + page / 2);
            break;
        case Kind::OneByte:
            bytes.resize(1);
            break;
        case Kind::Empty:
            bytes.clear();
            break;
    }
    return bytes;
}

}  // namespace savedamage
