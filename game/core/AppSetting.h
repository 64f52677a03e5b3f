#pragma once

#include <cstdint>
#include <string>

// First-run set-up of the two databases the game writes, save.db and request_queue.db, and the
// launch's check of save.db.
class AppSetting {
public:
    AppSetting() = delete;

    // Creates the save tables and the request-queue table when their files are absent (see
    // isDatabasePresent), and makes the save store ready. A file too short to be a database is set
    // aside first (setAside), never written over. Returns 0.
    static int initSaveDb();
    // The master database arrives with the downloaded assets; nothing to create.
    static void initDataDb();

    // The one rule for "is there a database file": it exists and holds at least one page of the
    // smallest page size SQLite writes. An empty file is what a first start killed before its first
    // flush leaves; a shorter one is no database at all. Both count as absent.
    static constexpr std::int64_t kSmallestDatabaseSize = 512;
    static bool isDatabasePresent(const std::string& path);
    static bool isSaveDbPresent();

    // What is wrong with a save database: empty when it opens with the key, holds the tables
    // savedata_int and savedata_text and passes SQLite's check (the quick one, or the full
    // integrity check that also compares the indexes with their tables); otherwise SQLite's answer.
    static std::string saveDbProblem(const std::string& path, const std::string& key, bool fullCheck);

    // The launch's check of save.db, before anything reads it.
    enum class SaveDbState {
        Absent,    // no save.db, or one that is empty: the launch goes on as on a fresh install
        Sound,     // save.db passes the quick check
        SetAside,  // save.db was damaged (or too short) and has been renamed to setAsidePath
        Damaged,   // save.db was damaged but could not be renamed: the save store will not write it
    };
    struct SaveDbCheck {
        SaveDbState state = SaveDbState::Absent;
        std::string problem;       // what the check found, when not sound
        std::string setAsidePath;  // SetAside: where the damaged file is kept now
    };
    static SaveDbCheck checkSaveDb();

    // Renames a damaged database file (and a journal beside it) to "<name>.damaged-<UTC time>" in
    // the same folder, adding "-2", "-3", ... when that name is taken; the file is kept byte for byte.
    // Returns the new path, or an empty text (and a log line) when it cannot be renamed.
    static std::string setAside(const std::string& path);
};
