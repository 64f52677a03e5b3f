#pragma once

#include <memory>
#include <string>

// save.db as one file on the wire: the snapshot an upload sends, and the checked replacement of
// save.db by a restored backup.
class SaveDbFile {
public:
    SaveDbFile() = delete;

    // A copy of save.db taken right after a commit of the save store, so an upload sends one
    // consistent state while the game goes on writing save.db. The copy is named "save.db" (the
    // upload's file name) in a folder of its own inside the writable folder; both go when the last
    // reference goes.
    class Snapshot {
    public:
        explicit Snapshot(std::string folder);
        ~Snapshot();
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        const std::string& path() const { return path_; }

    private:
        std::string folder_;
        std::string path_;
    };

    // Commits the save store, then copies save.db. Null (and a log line) when there is no save.db
    // (AppSetting::isDatabasePresent), the save store found it damaged, or the copy fails.
    static std::shared_ptr<Snapshot> takeSnapshot();

    // Replaces save.db with the bytes of a backup, only when they are a save database: written to a
    // temp file beside save.db, which must be long enough to be a database (AppSetting), open with
    // the save key, hold the tables savedata_int and savedata_text and pass SQLite's integrity
    // check; then a stale journal of the old save.db is deleted and the temp file renamed over
    // save.db. Otherwise the temp file is deleted, save.db is left as it was, and the result is false.
    [[nodiscard]] static bool replaceWithBackup(const std::string& bytes);

    // The checks above, on a file.
    static bool isSaveDatabase(const std::string& path, const std::string& key);
};
