/*
 * Finds files by name through an ordered list of folders, and reads, writes, renames and removes
 * them by path. Found names are remembered in a cache behind a mutex; a hit is used only while its
 * file still exists. Methods here that change the search order or write, rename or remove files
 * empty the cache first, because any of these can change which file a name leads to. The search
 * paths and the writable path themselves are not covered by the mutex.
 */
#include "engine/base/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/base/Log.h"

namespace engine {
namespace fs = std::filesystem;

namespace {

std::string withSlash(std::string path) {
    // An empty path stays empty; adding a slash would turn it into the root folder.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

std::string defaultWritablePath() {
    // Variables that are set but empty are skipped. The first usable one wins, and the last resort
    // is a folder under the working directory.
    if (const char* dir = std::getenv("KVLMA_WRITABLE_DIR"); dir && *dir) return withSlash(dir);
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return withSlash(std::string(xdg) + "/kvlma");
    if (const char* home = std::getenv("HOME"); home && *home)
        return withSlash(std::string(home) + "/.local/share/kvlma");
    return "./kvlma-data/";
}

}  // namespace

FileUtils::FileUtils() = default;

FileUtils* FileUtils::instance_ = nullptr;

FileUtils* FileUtils::getInstance() {
    if (instance_ == nullptr) instance_ = new FileUtils;
    return instance_;
}

// Pointers from an earlier getInstance dangle after this; the next call builds a new object with
// no search paths or writable path set here.
void FileUtils::destroyInstance() {
    delete instance_;
    instance_ = nullptr;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    purgeCachedEntries();
    const std::string p = withSlash(path);
    if (front)
        searchPaths_.insert(searchPaths_.begin(), p);
    else
        searchPaths_.push_back(p);
}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    purgeCachedEntries();
    searchPaths_.clear();
    for (const auto& p : paths) searchPaths_.push_back(withSlash(p));
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    // Absolute names bypass both the search paths and the cache.
    if (filename.front() == '/') return isFileExist(filename) ? filename : "";
    {
        // The lock is released before the folders are searched, so two threads may look up the
        // same name at once; both then store their result.
        const std::lock_guard<std::mutex> lock(fullPathsMutex_);
        if (const auto found = fullPaths_.find(filename); found != fullPaths_.end()) {
            if (isFileExist(found->second)) return found->second;
            fullPaths_.erase(found);  // gone since: looked for afresh
        }
    }
    std::string full;
    // The first folder holding the file wins, so the order of the search paths decides between
    // files of the same name.
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + filename;
        if (isFileExist(candidate)) {
            full = std::move(candidate);
            break;
        }
    }
    // As a last try the name is taken relative to the working directory.
    if (full.empty() && isFileExist(filename)) full = filename;
    // Misses are not remembered, so a file created later is found by the next lookup.
    if (!full.empty()) {
        const std::lock_guard<std::mutex> lock(fullPathsMutex_);
        fullPaths_[filename] = full;
    }
    return full;
}

void FileUtils::purgeCachedEntries() const {
    const std::lock_guard<std::mutex> lock(fullPathsMutex_);
    fullPaths_.clear();
}

// While no path is set, the environment is read again on each call.
std::string FileUtils::getWritablePath() const { return writablePath_.empty() ? defaultWritablePath() : writablePath_; }

void FileUtils::setWritablePath(const std::string& path) {
    // An empty path stays empty here, which brings the default back and creates no folder.
    writablePath_ = withSlash(path);
    if (!writablePath_.empty() && !createDirectory(writablePath_))
        log("FileUtils: cannot create the writable folder %s", writablePath_.c_str());
}

bool FileUtils::isFileExist(const std::string& path) const {
    // A plain stat: asked for every found name that is used again, so no path object is built.
    struct stat info {};
    // Only regular files count, so a folder with a matching name does not end a search. Symbolic
    // links are followed.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& path) const {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::int64_t FileUtils::getFileSize(const std::string& path) const {
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

std::optional<std::string> FileUtils::readFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    // For an empty file this sets the fail state of `out`, but str() still gives "", so the result
    // is an empty string and not nullopt.
    out << in.rdbuf();
    return out.str();
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    const std::string full = fullPathForFilename(filename);
    if (full.empty()) return "";
    // A missing, unreadable or empty file all give "".
    return readFile(full).value_or("");
}

bool FileUtils::writeStringToFile(const std::string& data, const std::string& path) const {
    purgeCachedEntries();
    // The old content is gone as soon as the file opens, so a failed write can leave it cut short;
    // writeStringToFileAtomically keeps the old file in that case.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Flushing before the state is read lets errors from buffered data show in the result.
    out.flush();
    return static_cast<bool>(out);
}

bool FileUtils::writeStringToFileAtomically(const std::string& data, const std::string& path) const {
    purgeCachedEntries();
    // A temp file of our own beside the target (two writers never share one), synced, then renamed
    // over the target; the folder is synced too so that the rename survives a crash.
    std::string temp = path + ".tmp.XXXXXX";
    // mkstemp replaces the X's in `temp` in place, so the string holds the real name for the later
    // unlink and rename. It creates the file for its owner only, hence the wider mode set next.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    std::size_t written = 0;
    while (written < data.size()) {
        const ssize_t n = ::write(fd, data.data() + written, data.size() - written);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            ::close(fd);
            ::unlink(temp.c_str());
            return false;
        }
        // A write may take only part of the data; the loop goes on from where it stopped.
        written += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    // The data must be on disk before the rename, or a crash could leave the new name on
    // incomplete content.
    if (!synced || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    const auto slash = path.find_last_of('/');
    // "save/a.txt" gives "save", "/a.txt" gives "/" and "a.txt" gives ".".
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool FileUtils::createDirectory(const std::string& path) const {
    std::error_code ec;
    fs::create_directories(path, ec);
    // The folder is checked instead of the call's result, because create_directories returns false
    // when it already exists.
    return isDirectoryExist(path);
}

bool FileUtils::removeFile(const std::string& path) const {
    purgeCachedEntries();
    std::error_code ec;
    // False also when nothing was there to remove.
    return fs::remove(path, ec);
}

bool FileUtils::renameFile(const std::string& from, const std::string& to) const {
    purgeCachedEntries();
    // An existing file at `to` is replaced, as POSIX rename does.
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace engine
