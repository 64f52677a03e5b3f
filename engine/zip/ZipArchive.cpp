#include "engine/zip/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <string_view>

namespace engine {

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive) zip_discard(archive);  // read only: nothing to write back
    }
};

bool ZipEntry::hasSafeName() const {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return false;
    std::string_view rest = name;
    while (!rest.empty()) {
        const auto slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part == "..") return false;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return true;
}

ZipArchive::ZipArchive(std::string path, std::unique_ptr<Handle> handle, std::vector<ZipEntry> entries)
    : path_(std::move(path)), handle_(std::move(handle)), entries_(std::move(entries)) {}

ZipArchive::~ZipArchive() = default;

std::unique_ptr<ZipArchive> ZipArchive::open(const std::string& path, std::string* error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, code);
        if (error) *error = path + ": cannot open the archive (" + zip_error_strerror(&ze) + ")";
        zip_error_fini(&ze);
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->archive = archive;

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<ZipEntry> entries;
    entries.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            if (error)
                *error = path + ": entry " + std::to_string(i) + " cannot be read (" + zip_strerror(archive) + ")";
            return nullptr;
        }
        ZipEntry e;
        e.index = static_cast<std::uint64_t>(i);
        e.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        e.isDirectory = !e.name.empty() && e.name.back() == '/';
        entries.push_back(std::move(e));
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(path, std::move(handle), std::move(entries)));
}

const ZipEntry* ZipArchive::find(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

std::optional<std::string> ZipArchive::read(std::uint64_t index, std::string* error) const {
    if (index >= entries_.size()) {
        if (error) *error = path_ + ": no entry " + std::to_string(index);
        return std::nullopt;
    }
    const ZipEntry& entry = entries_[index];
    if (entry.isDirectory) return std::string();
    zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
    if (!file) {
        if (error) *error = path_ + ": cannot open \"" + entry.name + "\" (" + zip_strerror(handle_->archive) + ")";
        return std::nullopt;
    }
    std::string bytes;
    // The size comes from the archive itself: reserve no more than a sane amount up front.
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entry.size, 16u << 20)));
    char buffer[64 * 1024];
    bool failed = false;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    std::string why = failed ? zip_file_strerror(file) : "";
    // zip_fclose reports a CRC mismatch of a fully read entry.
    if (zip_fclose(file) != 0 && !failed) {
        failed = true;
        why = "checksum mismatch";
    }
    if (!failed && bytes.size() != entry.size) {
        failed = true;
        why = "size mismatch";
    }
    if (failed) {
        if (error) *error = path_ + ": cannot read \"" + entry.name + "\" (" + why + ")";
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ZipArchive::read(const std::string& name, std::string* error) const {
    const ZipEntry* entry = find(name);
    if (!entry) {
        if (error) *error = path_ + ": no entry \"" + name + "\"";
        return std::nullopt;
    }
    return read(entry->index, error);
}

}  // namespace engine
