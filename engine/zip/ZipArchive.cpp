/*
 * Reads zip archives through libzip. open() lists every entry up front, so lookups and size checks
 * work on entries_ without asking libzip again. Contents come out through stream(), which feeds a
 * sink chunk by chunk and checks the result; both read() forms end there and collect the chunks in
 * a string. An entry's index is its position in entries_ as well as its number in the archive, and
 * the two must stay equal.
 */
#include "engine/zip/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <string_view>
#include <vector>

namespace engine {

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle() {
        if (archive) zip_discard(archive);  // read only: nothing to write back
    }
};

// Checks the name one slash-separated part at a time, so "a/../b" is refused for its middle part
// while "a..b/c" passes. An empty name, a leading slash or a backslash anywhere is refused
// outright. A trailing slash, as in "a/", leaves an empty rest and ends the loop.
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
        // libzip hands back a bare code when opening fails, as there is no archive to ask; the
        // temporary error object turns it into text and must be released with zip_error_fini.
        zip_error_init_with_code(&ze, code);
        if (error) *error = path + ": cannot open the archive (" + zip_error_strerror(&ze) + ")";
        zip_error_fini(&ze);
        return nullptr;
    }
    // From here the handle owns the archive, so the early return in the loop closes it too.
    auto handle = std::make_unique<Handle>();
    handle->archive = archive;

    const zip_int64_t count = zip_get_num_entries(archive, 0);
    std::vector<ZipEntry> entries;
    entries.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        // One unreadable entry fails the whole open; skipping it would shift the later entries
        // away from their archive index.
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
            if (error)
                *error = path + ": entry " + std::to_string(i) + " cannot be read (" + zip_strerror(archive) + ")";
            return nullptr;
        }
        ZipEntry e;
        e.index = static_cast<std::uint64_t>(i);
        // libzip marks in st.valid which fields it filled. A missing size becomes 0, and stream()
        // then refuses the entry as soon as it yields a byte.
        e.name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        e.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        e.isDirectory = !e.name.empty() && e.name.back() == '/';
        entries.push_back(std::move(e));
    }
    return std::unique_ptr<ZipArchive>(new ZipArchive(path, std::move(handle), std::move(entries)));
}

// A linear search; of entries with the same name the first wins. The result points into entries_,
// so it must not outlive the archive.
const ZipEntry* ZipArchive::find(const std::string& name) const {
    for (const auto& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}

// The sink gets chunks before the final size and checksum checks, so what it collected counts only
// once this returns true.
bool ZipArchive::stream(std::uint64_t index, const Sink& sink, std::string* error) const {
    if (index >= entries_.size()) {
        if (error) *error = path_ + ": no entry " + std::to_string(index);
        return false;
    }
    const ZipEntry& entry = entries_[index];
    // A directory has no contents: success, without calling the sink.
    if (entry.isDirectory) return true;
    zip_file_t* file = zip_fopen_index(handle_->archive, index, 0);
    if (!file) {
        if (error) *error = path_ + ": cannot open \"" + entry.name + "\" (" + zip_strerror(handle_->archive) + ")";
        return false;
    }
    std::vector<char> buffer(kChunkBytes);
    std::uint64_t total = 0;
    std::string why;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0) {
            why = zip_file_strerror(file);
            break;
        }
        if (n == 0) break;
        // The stated size is all an entry may give: whatever its compressed data unfolds into.
        if (static_cast<std::uint64_t>(n) > entry.size - total) {
            why = "size mismatch";
            break;
        }
        // total never passes entry.size, so the subtraction above cannot wrap. With size 100 and
        // total 90, a chunk of 20 exceeds the remaining 10 and is refused before the sink sees it.
        total += static_cast<std::uint64_t>(n);
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) {
            why = "not taken";
            break;
        }
    }
    // zip_fclose reports a CRC mismatch of a fully read entry.
    if (zip_fclose(file) != 0 && why.empty()) why = "checksum mismatch";
    // Catches an entry that ended early; a reason found earlier is kept.
    if (why.empty() && total != entry.size) why = "size mismatch";
    if (!why.empty()) {
        if (error) *error = path_ + ": cannot read \"" + entry.name + "\" (" + why + ")";
        return false;
    }
    return true;
}

// Bytes gathered before a failure are dropped. The reservation stops at 16 MiB (16 << 20 bytes),
// and a larger entry grows the string as its chunks arrive. A bad index reserves nothing and is
// reported by stream().
std::optional<std::string> ZipArchive::read(std::uint64_t index, std::string* error) const {
    std::string bytes;
    if (index < entries_.size())  // the size comes from the archive itself: reserve no more than a sane amount
        bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(entries_[index].size, 16u << 20)));
    const bool read = stream(
        index,
        [&bytes](const char* chunk, std::size_t length) {
            bytes.append(chunk, length);
            return true;
        },
        error);
    if (!read) return std::nullopt;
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
