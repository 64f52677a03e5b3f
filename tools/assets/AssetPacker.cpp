/*
 * Turns an asset tree into zip archives with a catalog of their sizes and digests, or copies the
 * same folders out unpacked. pack() holds one folder's files in memory, writes the zip, and only
 * then measures and hashes the finished file, so the catalog describes the bytes on disk. The
 * catalog is written last, so a failure while packing throws before an earlier catalog is touched.
 */
#include "tools/assets/AssetPacker.h"

#include <openssl/evp.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace assets {
namespace fs = std::filesystem;

namespace {

constexpr time_t kFixedTime = 1704067200;  // 2024-01-01 00:00:00 UTC, so archives are reproducible

// Throws when the file cannot be opened, so an unreadable source stops the packing instead of
// becoming an empty entry.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AssetError("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Every regular file below root, as paths relative to root in generic form, sorted by bytes.
std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // This test must come first: is_regular_file() follows links, so a link to a file would
        // otherwise be packed as that file.
        if (entry.is_symlink()) throw AssetError("symbolic links are not packed: " + entry.path().string());
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    // Directory iteration has no defined order, so without the sort the same tree could give
    // different archives and digests.
    std::sort(files.begin(), files.end());
    return files;
}

// Cleans up on the error paths of writeZip(): zip_discard() drops the handle without writing the
// archive.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};

// Writes an archive of (entry name, bytes) pairs and closes it.
void writeZip(const fs::path& target, const std::vector<std::pair<std::string, std::string>>& entries) {
    std::error_code ec;
    // ZIP_EXCL below refuses an existing file, so an old archive goes first. The error code is
    // ignored here because a target that remains makes zip_open() fail.
    fs::remove(target, ec);
    int error = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open(target.c_str(), ZIP_CREATE | ZIP_EXCL, &error));
    if (!archive) throw AssetError("cannot create " + target.string());
    // The bytes must live until zip_close, which reads them.
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 leaves the buffer with the caller, so libzip neither copies nor
        // frees the bytes.
        zip_source_t* source = zip_source_buffer(archive.get(), bytes.data(), bytes.size(), 0);
        if (!source) throw AssetError("cannot add " + name + " to " + target.string());
        const zip_int64_t index = zip_file_add(archive.get(), name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // zip_file_add() takes over the source only when it succeeds; after a failure it is
            // still ours to free.
            zip_source_free(source);
            throw AssetError("cannot add " + name + " to " + target.string() + ": " + zip_strerror(archive.get()));
        }
        // Without this the entry would carry the time of packing, and each run would give a new
        // digest.
        zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), kFixedTime, 0);
    }
    // The archive is written here. On failure the handle stays open, so its error text can still
    // be read before the unique_ptr discards it.
    if (zip_close(archive.get()) != 0)
        throw AssetError("cannot write " + target.string() + ": " + zip_strerror(archive.get()));
    // A successful zip_close() has already freed the handle; discarding it as well would free it
    // twice.
    archive.release();
}

// Reads the file back from disk, so it may only be called once writeZip() has returned.
ArchiveInfo describe(const fs::path& archive) {
    return {archive.filename().string(), static_cast<std::uint64_t>(fs::file_size(archive)), md5OfFile(archive)};
}

}  // namespace

const std::vector<std::string>& archiveFolders() {
    static const std::vector<std::string> folders = {"default", "en_US", "zh_TW", "zh_CN"};
    return folders;
}

std::string md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw AssetError("MD5 failed");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        // High half first, so the byte 0x3f becomes "3f" and small bytes keep their leading zero.
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string md5OfFile(const fs::path& path) { return md5Hex(readAll(path)); }

std::vector<ArchiveInfo> pack(const fs::path& sourceDir, const fs::path& dataDb, const fs::path& outDir) {
    fs::create_directories(outDir);
    std::vector<ArchiveInfo> archives;
    for (const auto& folder : archiveFolders()) {
        const fs::path root = sourceDir / folder;
        // A language without a folder is skipped and gets neither an archive nor a catalog key.
        if (!fs::is_directory(root)) continue;
        std::vector<std::pair<std::string, std::string>> entries;
        for (const auto& relative : filesBelow(root))
            entries.emplace_back(folder + "/" + relative, readAll(root / relative));
        const fs::path target = outDir / (folder + ".zip");
        writeZip(target, entries);
        archives.push_back(describe(target));
    }
    if (!dataDb.empty()) {
        if (!fs::is_regular_file(dataDb)) throw AssetError("master database not found: " + dataDb.string());
        const fs::path target = outDir / "data.zip";
        writeZip(target, {{"data.db", readAll(dataDb)}});
        archives.push_back(describe(target));
    }
    writeCatalog(archives, outDir / "catalog.json");
    return archives;
}

// The writer emits keys in the order of the calls, so the vector's order becomes the document's:
// {"default.zip":{"size":...,"md5":"..."},...}.
std::string catalogJson(const std::vector<ArchiveInfo>& archives) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (const auto& archive : archives) {
        writer.Key(archive.name.c_str());
        writer.StartObject();
        writer.Key("size");
        writer.Uint64(archive.size);
        writer.Key("md5");
        writer.String(archive.md5.c_str());
        writer.EndObject();
    }
    writer.EndObject();
    return buffer.GetString();
}

// Writes beside the target and then renames, so a reader of catalogPath does not meet a
// half-written catalog. The inner block closes the stream before the rename.
void writeCatalog(const std::vector<ArchiveInfo>& archives, const fs::path& catalogPath) {
    const fs::path temp = catalogPath.string() + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << catalogJson(archives);
        if (!out) throw AssetError("cannot write " + temp.string());
    }
    fs::rename(temp, catalogPath);
}

void layOut(const fs::path& sourceDir, const fs::path& dataDb, const fs::path& outDir) {
    fs::create_directories(outDir);
    for (const auto& folder : archiveFolders()) {
        const fs::path root = sourceDir / folder;
        if (!fs::is_directory(root)) continue;
        // Existing files are overwritten, but files in outDir that the source no longer has stay
        // there.
        fs::copy(root, outDir / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }
    if (!dataDb.empty()) fs::copy_file(dataDb, outDir / "data.db", fs::copy_options::overwrite_existing);
}

}  // namespace assets
