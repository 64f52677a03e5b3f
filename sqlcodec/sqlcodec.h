#pragma once

// The AES-128 page codec of our encrypted SQLite databases, as a VFS over the system's SQLite.
//
// Call sqlcodec_register() once before opening a database: it installs the codec as the default
// VFS (wrapping the platform's one). Then give a connection its key with sqlite3_key right after
// sqlite3_open_v2 and before anything reads the database. An empty key means a plain database.
// A wrong key is not detected by the key call: the first read fails with "file is not a database".
//
// The codec encrypts every page of the database file and the page images of its rollback journal.
// It offers no shared memory and no memory mapping, so WAL journaling is refused; use the DELETE,
// TRUNCATE or PERSIST journal modes.

#include <sqlite3.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLCODEC_VFS_NAME "sqlcodec"

// A failure of these leaves a database unencrypted or unreadable: their results must be looked at.
#ifdef __cplusplus
#define SQLCODEC_NODISCARD [[nodiscard]]
#else
#define SQLCODEC_NODISCARD __attribute__((warn_unused_result))
#endif

// Registers the codec VFS as the default one. Safe to call many times and from several threads.
// Returns SQLITE_OK, or SQLite's error code when registration failed.
SQLCODEC_NODISCARD int sqlcodec_register(void);

// Sets the key of the main database of db (sqlite3_key) or of the named attached database
// (sqlite3_key_v2; a null name means "main"). The database must have been opened through the codec
// VFS. Returns SQLITE_OK, SQLITE_MISUSE for a null connection or a negative length, and
// SQLITE_ERROR when the database does not use the codec.
SQLCODEC_NODISCARD int sqlite3_key(sqlite3* db, const void* pKey, int nKey);
SQLCODEC_NODISCARD int sqlite3_key_v2(sqlite3* db, const char* zDbName, const void* pKey, int nKey);

#ifdef __cplusplus
}
#endif
