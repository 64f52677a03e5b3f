#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The archives the game downloads, made from our asset tree:
//  - one archive per language folder of the source tree ("default", "en_US", "zh_TW", "zh_CN"),
//    named "<folder>.zip", whose entries keep the folder as their first component, so that the
//    game unpacks them into cache/default/..., cache/en_US/... (its search paths);
//  - "data.zip" holding the master database "data.db" at the root of the cache folder.
// catalog.json maps each archive name to its "size" (bytes) and "md5" (32 hex characters).
// Archives are deterministic: entries in byte order of their names, fixed times, so the same
// sources give the same digests.
namespace assets {

struct ArchiveInfo {
    std::string name;
    std::uint64_t size = 0;
    std::string md5;
};

class AssetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The folders of the source tree that become archives, in catalog order.
const std::vector<std::string>& archiveFolders();

// Packs into outDir; dataDb may be empty (no data.zip then). Returns the archives in catalog order.
std::vector<ArchiveInfo> pack(const std::filesystem::path& sourceDir, const std::filesystem::path& dataDb,
                              const std::filesystem::path& outDir);

// Writes catalog.json for the archives (document order = the given order).
void writeCatalog(const std::vector<ArchiveInfo>& archives, const std::filesystem::path& catalogPath);
std::string catalogJson(const std::vector<ArchiveInfo>& archives);

// Copies the tree the game would hold after unpacking every archive into outDir.
void layOut(const std::filesystem::path& sourceDir, const std::filesystem::path& dataDb,
            const std::filesystem::path& outDir);

std::string md5Hex(const std::string& bytes);
std::string md5OfFile(const std::filesystem::path& path);

}  // namespace assets
