/*
 * Decides at launch whether the game's own database files can be used, and creates what is absent.
 * checkSaveDb judges save.db by its size and then by SQLite's check, and moves a bad file away
 * through setAside. initSaveDb then finds no file under the old name and builds a new one. Both
 * rest on the same size limit. A bad file is renamed and not deleted, so its data can still be
 * examined or restored.
 */
#include "game/core/AppSetting.h"
#include "game/core/GameHooks.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "game/core/DatabasePaths.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"

namespace fs = std::filesystem;

namespace {

// Run in this order by initSaveDb: the indexes name the tables that the first two statements
// create.
const char* kSaveSchema[] = {
    "CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)",
    "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)",
    "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\")",
    "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\")",
};

// With AUTOINCREMENT SQLite does not reuse the id of a deleted row, so ids keep the order in which
// requests were added.
const char* kRequestQueueSchema =
    "CREATE TABLE request_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, method TEXT, url TEXT, query TEXT, "
    "param TEXT, required_at TEXT)";

std::int64_t fileSize(const std::string& path) { return engine::FileUtils::getInstance()->getFileSize(path); }

// A file that is there but too short to be a database is kept aside, so that a new one can be made.
void setAsideWhenTooShort(const std::string& path) {
    const std::int64_t size = fileSize(path);
    // With the limit of 512, a file of 300 bytes is moved away. An empty or absent one holds
    // nothing worth keeping, and one of 512 bytes or more is left for SQLite to judge.
    if (size <= 0 || size >= AppSetting::kSmallestDatabaseSize) return;
    engine::log("%s is too short to be a database (%lld bytes)", path.c_str(), static_cast<long long>(size));
    AppSetting::setAside(path);
}

// Whole seconds in UTC, 15 characters of fixed width, so names sort by time. Two calls within one
// second give the same text, which is why setAside also numbers its names.
std::string utcStamp() {
    const std::time_t seconds = static_cast<std::time_t>(engine::nowNanos() / 1'000'000'000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

bool exists(const std::string& path) {
    // The link itself is examined, not its target, so a dangling link also counts as a taken name.
    std::error_code ignored;
    return fs::symlink_status(path, ignored).type() != fs::file_type::not_found;
}

}  // namespace

bool AppSetting::isDatabasePresent(const std::string& path) { return fileSize(path) >= kSmallestDatabaseSize; }

bool AppSetting::isSaveDbPresent() { return isDatabasePresent(DatabasePaths::save()); }

int AppSetting::initSaveDb() {
    SaveDataManager* store = SaveDataManager::getInstance();

    const std::string savePath = DatabasePaths::save();
    if (!isDatabasePresent(savePath)) {
        setAsideWhenTooShort(savePath);
        // The tables reach the file with the store's first flush, which the launch runs next.
        SQLite* db = SQLiteManager::getInstance()->open(savePath, store->getDatabaseKey());
        for (const char* sql : kSaveSchema) db->prepare(sql)->exec();
        engine::log("create new save db");
    }
    // Comes after the tables have been created, so the store is not declared ready without them.
    store->setSaveDbReady();
    engine::log("---------- savedata ----------");
    engine::log("%s", savePath.c_str());
    engine::log("------------------------------");

    const std::string queuePath = DatabasePaths::requestQueue();
    if (!isDatabasePresent(queuePath)) {
        setAsideWhenTooShort(queuePath);
        auto db = store->getLogSQLite();
        db->prepare(kRequestQueueSchema)->exec();
        // Unlike the save tables, which wait for the store's flush, this table is committed here.
        // A failed commit leaves the function with an exception.
        if (db->commit() != SQLITE_OK) throw SQLiteError(db->errorMessage());
        engine::log("create new log db");
    }
    engine::log("---------- logdata ----------");
    engine::log("%s", queuePath.c_str());
    engine::log("------------------------------");

    // Runs last, when both databases have been prepared; an unset hook is skipped.
    if (const auto& newUser = GameHooks::requestNewUser()) newUser();
    return 0;
}

void AppSetting::initDataDb() {}

std::string AppSetting::saveDbProblem(const std::string& path, const std::string& key, bool fullCheck) {
    try {
        SQLite db(path, key);
        auto tables = db.prepare(
            "SELECT count(*) AS n FROM sqlite_master WHERE type = 'table' AND name IN ('savedata_int', "
            "'savedata_text')");
        tables->exec();
        // Both names must be found: a file with only one of the two tables counts 1 and is
        // refused.
        if (tables->column_int("n") != 2) return "the save tables are missing";
        // The check reads every page of the file; a truncated file can still show its first page.
        const char* pragma = fullCheck ? "integrity_check" : "quick_check";
        auto check = db.prepare(std::string("PRAGMA ") + pragma);
        if (!check->exec()) return "the check gave no answer";
        const std::string answer = check->column_string(pragma);
        return answer == "ok" ? std::string() : answer;
    } catch (const SQLiteError& failure) {
        // A file that cannot be opened or queried, for instance with the wrong key, ends up here;
        // the message becomes the answer.
        return failure.what();
    }
}

AppSetting::SaveDbCheck AppSetting::checkSaveDb() {
    const std::string path = DatabasePaths::save();
    const std::int64_t size = fileSize(path);
    // The default result is Absent.
    if (size <= 0) return {};

    SaveDbCheck check;
    if (size < kSmallestDatabaseSize)
        check.problem = "the file is too short to be a database (" + std::to_string(size) + " bytes)";
    else
        check.problem = saveDbProblem(path, SaveDataManager::getInstance()->getDatabaseKey(), false);
    if (check.problem.empty()) {
        check.state = SaveDbState::Sound;
        return check;
    }
    // Opening it rolled back a first flush that was cut short: the file is the empty one again.
    if (fileSize(path) == 0) return {};

    engine::log("save data check failed: %s", check.problem.c_str());
    check.setAsidePath = setAside(path);
    // An empty path means that the rename failed. The file then still has its old name, so the
    // store is told about the damage to keep it from writing there.
    if (check.setAsidePath.empty()) {
        check.state = SaveDbState::Damaged;
        SaveDataManager::getInstance()->setSaveDbDamaged(check.problem);
        return check;
    }
    engine::log("the damaged save data is kept as %s", check.setAsidePath.c_str());
    check.state = SaveDbState::SetAside;
    return check;
}

std::string AppSetting::setAside(const std::string& path) {
    // A connection still open on the file would go on writing into it under its new name.
    SQLiteManager::getInstance()->close(path);

    const std::string base = path + ".damaged-" + utcStamp();
    std::string kept = base;
    // A name is free only when its journal name is free too, because both files move. If the base
    // and "-2" are taken, "-3" is used; std::rename could otherwise replace an older kept file.
    for (int n = 2; exists(kept) || exists(kept + "-journal"); ++n) kept = base + "-" + std::to_string(n);
    if (std::rename(path.c_str(), kept.c_str()) != 0) {
        engine::log("cannot set %s aside: %s", path.c_str(), std::generic_category().message(errno).c_str());
        return "";
    }
    // Its journal goes with it: rolled into a new file of the old name, it would damage that one.
    const std::string journal = path + "-journal";
    // A journal that cannot be moved is only logged: the database itself has already moved, and
    // its new path is still returned.
    if (exists(journal) && std::rename(journal.c_str(), (kept + "-journal").c_str()) != 0)
        engine::log("cannot set %s aside: %s", journal.c_str(), std::generic_category().message(errno).c_str());
    return kept;
}
