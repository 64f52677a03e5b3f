#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reading zip archives (the asset archives the game downloads), over libzip. An archive is opened
// from a plain path; its entries are listed in archive order and read whole or streamed in chunks.
namespace engine {

struct ZipEntry {
    std::uint64_t index = 0;  // position in the archive
    std::string name;         // as stored, with '/' separators; directories end in '/'
    std::uint64_t size = 0;   // uncompressed bytes
    std::uint64_t compressedSize = 0;
    bool isDirectory = false;

    // True when the name stays inside the folder it is unpacked into: not empty, not absolute, no
    // ".." component and no backslash. Archives come from outside, so an unpacker writes only
    // entries that pass this.
    bool hasSafeName() const;
};

class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens the archive at a plain path (not through the search paths). On failure the answer is
    // null and `error` says why.
    [[nodiscard]] static std::unique_ptr<ZipArchive> open(const std::string& path, std::string* error = nullptr);

    const std::string& path() const { return path_; }
    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The entry of a name; nullptr when the archive has none.
    const ZipEntry* find(const std::string& name) const;

    // The whole uncompressed content of an entry (empty for a directory); empty answer on failure
    // (an unknown index, a damaged entry, a checksum mismatch).
    std::optional<std::string> read(std::uint64_t index, std::string* error = nullptr) const;
    std::optional<std::string> read(const std::string& name, std::string* error = nullptr) const;

    // Hands the uncompressed content of an entry to the sink in order, in chunks of at most
    // kChunkBytes, so that an entry never has to fit in memory. False (with `error`) for an unknown
    // index, a damaged entry or a checksum mismatch, for content that does not have the entry's
    // stated size (reading stops as soon as it would pass it, so an entry yields at most its
    // stated size), or when the sink answers false. A directory yields nothing.
    using Sink = std::function<bool(const char* bytes, std::size_t length)>;
    static constexpr std::size_t kChunkBytes = 64 * 1024;
    [[nodiscard]] bool stream(std::uint64_t index, const Sink& sink, std::string* error = nullptr) const;

private:
    struct Handle;
    ZipArchive(std::string path, std::unique_ptr<Handle> handle, std::vector<ZipEntry> entries);

    std::string path_;
    std::unique_ptr<Handle> handle_;
    std::vector<ZipEntry> entries_;
};

}  // namespace engine
