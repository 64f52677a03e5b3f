#pragma once

#include <string>

// First-run set-up of the two databases the game writes: save.db and request_queue.db.
class AppSetting {
public:
    AppSetting() = delete;

    // Creates the save tables and the request-queue table when their files are missing or empty,
    // and makes the save store ready. Returns 0.
    static int initSaveDb();
    // The master database arrives with the downloaded assets; nothing to create.
    static void initDataDb();

    // A database file counts as present only when it exists with content: an empty file is what
    // a crash between creating save.db and its first flush leaves.
    static bool isDatabasePresent(const std::string& path);
    static bool isSaveDbPresent();
};
