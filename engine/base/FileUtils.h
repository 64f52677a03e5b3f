#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// Files as the game sees them: search paths for assets (the last added is searched first), the
// writable folder for databases and downloads, and plain file operations.
namespace engine {

class FileUtils {
public:
    static FileUtils* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    // Search paths. A relative search path is taken as it is (relative to the working folder).
    // Each path is kept with a trailing separator.
    void addSearchPath(const std::string& path, bool front = true);
    void setSearchPaths(const std::vector<std::string>& paths);
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }

    // The first search path holding the file, then the name itself; "" when nothing exists.
    // An absolute name is returned as it is when it exists.
    // A name found once is remembered (and checked with one look at the file) until the search paths
    // change, FileUtils writes, renames or removes a file, or purgeCachedEntries is called: who puts
    // files into a search folder by other means (an unpacked download) purges.
    std::string fullPathForFilename(const std::string& filename) const;
    void purgeCachedEntries() const;
    bool isFileExistOnSearchPaths(const std::string& filename) const { return !fullPathForFilename(filename).empty(); }

    // The writable folder, always with its trailing separator. It is created when set.
    std::string getWritablePath() const;
    void setWritablePath(const std::string& path);

    // Plain files (paths taken as they are).
    bool isFileExist(const std::string& path) const;
    bool isDirectoryExist(const std::string& path) const;
    // -1 when the file does not exist.
    std::int64_t getFileSize(const std::string& path) const;
    std::optional<std::string> readFile(const std::string& path) const;
    // Resolves through the search paths; "" when missing.
    std::string getStringFromFile(const std::string& filename) const;
    // Truncates and writes.
    [[nodiscard]] bool writeStringToFile(const std::string& data, const std::string& path) const;
    // Writes a temp file beside the target, syncs it and renames it over the target: readers and a
    // crash see the old or the new content, never a part.
    [[nodiscard]] bool writeStringToFileAtomically(const std::string& data, const std::string& path) const;
    [[nodiscard]] bool createDirectory(const std::string& path) const;  // with parents
    [[nodiscard]] bool removeFile(const std::string& path) const;
    [[nodiscard]] bool renameFile(const std::string& from, const std::string& to) const;

private:
    FileUtils();
    static FileUtils* instance_;
    std::vector<std::string> searchPaths_;
    std::string writablePath_;
    mutable std::mutex fullPathsMutex_;
    mutable std::unordered_map<std::string, std::string> fullPaths_;  // name: where it was found
};

}  // namespace engine
