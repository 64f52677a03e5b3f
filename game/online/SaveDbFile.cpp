/*
 * Moves save.db out of and into the game as one whole file. For an upload, the store is committed
 * and the file checked, then copied into a folder that the returned Snapshot owns and deletes. For
 * a restore, the bytes go to a temp file beside save.db, are checked there with the save key and
 * are renamed into place last. A failure before that rename leaves save.db itself alone, so the
 * order of the steps matters.
 */
#include "game/online/SaveDbFile.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/base/Log.h"
#include "game/core/AppSetting.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/online/KvlAPI.h"

namespace fs = std::filesystem;

namespace {

// "/a/b/save.db" gives "/a/b", "/save.db" gives "/" and a bare "save.db" gives ".".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes the folder entry, which syncing the file alone does not cover. Best effort: a folder
// that cannot be opened is passed over.
void syncFolder(const std::string& folder) {
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// write() may take fewer bytes than offered: if it takes 4 of 10, the next round starts at offset
// 4. An interrupted call is repeated, and a result of 0 counts as failure so the loop cannot spin.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void removeQuietly(const std::string& path) {
    std::error_code ignored;
    fs::remove(path, ignored);
}

}  // namespace

// ---- the upload snapshot ---------------------------------------------------------------------

SaveDbFile::Snapshot::Snapshot(std::string folder) : folder_(std::move(folder)), path_(folder_ + "/save.db") {}

SaveDbFile::Snapshot::~Snapshot() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::shared_ptr<SaveDbFile::Snapshot> SaveDbFile::takeSnapshot() {
    // Only the game thread writes save.db, and this runs there: right after the commit the file
    // holds exactly the committed state, with nothing half written.
    SaveDataManager* store = SaveDataManager::getInstance();
    store->confirmSQLite();
    const std::string savePath = KvlAPI::getSaveDbPath();
    std::error_code error;
    if (!fs::is_regular_file(savePath, error) || !AppSetting::isDatabasePresent(savePath)) {
        engine::log("no save data to upload");
        return nullptr;
    }
    // A damaged file sent as a backup would take the place of the player's last good one.
    if (store->isSaveDbDamaged()) {
        engine::log("the save data is damaged: not uploaded");
        return nullptr;
    }
    std::string folder = folderOf(savePath) + "/.save-upload-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so folder holds the real, unique name
    // afterwards.
    if (::mkdtemp(folder.data()) == nullptr) {
        engine::log("cannot make a folder for the save data upload");
        return nullptr;
    }
    // From here the snapshot owns the folder, so the return after a failed copy removes it too.
    auto snapshot = std::make_shared<Snapshot>(folder);
    if (!fs::copy_file(savePath, snapshot->path(), error)) {
        engine::log("cannot copy the save data for the upload: %s", error.message().c_str());
        return nullptr;
    }
    return snapshot;
}

// ---- the restore -----------------------------------------------------------------------------

bool SaveDbFile::isSaveDatabase(const std::string& path, const std::string& key) {
    return AppSetting::isDatabasePresent(path) && AppSetting::saveDbProblem(path, key, true).empty();
}

bool SaveDbFile::replaceWithBackup(const std::string& bytes) {
    if (bytes.empty()) {
        engine::log("the backup is empty");
        return false;
    }
    const std::string savePath = KvlAPI::getSaveDbPath();
    // The temp file shares save.db's folder, which keeps the rename within one file system, where
    // it replaces the old file in a single step.
    std::string temp = savePath + ".restore-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        engine::log("cannot write the backup: %s", std::strerror(errno));
        return false;
    }
    ::fchmod(fd, 0644);
    // The data must reach the disk before the rename, or a power loss could leave save.db naming
    // an incomplete file. The close is a statement of its own so that it also runs after a failed
    // write.
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;

    auto discard = [&temp] {
        removeQuietly(temp);
        removeQuietly(temp + "-journal");
    };
    if (!written || !closed) {
        engine::log("cannot write the backup");
        discard();
        return false;
    }
    if (!isSaveDatabase(temp, SaveDataManager::getInstance()->getDatabaseKey())) {
        engine::log("the backup is not a save database");
        discard();
        return false;
    }
    // The check opened the temp file as a database; a journal under the temp name would be left
    // behind by the rename.
    removeQuietly(temp + "-journal");
    // A journal left by the old save.db would be rolled back into the restored file at its first
    // open: it goes first.
    const std::string journal = savePath + "-journal";
    std::error_code error;
    if (fs::exists(journal, error) && !fs::remove(journal, error)) {
        engine::log("cannot remove %s", journal.c_str());
        discard();
        return false;
    }
    if (std::rename(temp.c_str(), savePath.c_str()) != 0) {
        engine::log("cannot replace the save data: %s", std::strerror(errno));
        discard();
        return false;
    }
    syncFolder(folderOf(savePath));
    return true;
}
