#pragma once

// A test VFS that makes the disk fail: from the N-th write, sync, truncate or read on (counted over
// every file), each such call answers an I/O error until the fault is cleared, or only the N-th one
// fails (a transient fault). After arming, a plan can narrow the fault: another answer (SQLITE_FULL),
// main database files only (not journals), and writes that grow a file only (a full disk: what
// overwrites bytes already there still succeeds). It sits under the page codec, where a real disk would fail: install()
// registers it as the default VFS over the platform's one and then registers the codec over it.

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <new>

#include "sqlcodec/sqlcodec.h"

namespace ioerror {

enum class Op { Write = 0, Sync = 1, Truncate = 2, Read = 3 };

inline const char* opName(Op op) {
    switch (op) {
        case Op::Write:
            return "write";
        case Op::Sync:
            return "sync";
        case Op::Truncate:
            return "truncate";
        case Op::Read:
            return "read";
    }
    return "?";
}

struct FaultPlan {
    Op op = Op::Write;
    int failAt = 0;           // 0: no fault; else the 1-based number of the call that fails first
    bool persistent = true;   // every later call of that kind fails too, until cleared
    int code = 0;             // the answer of a failing call; 0: the I/O error of its kind
    bool mainDbOnly = false;  // only calls on main database files count and fail (not journals)
    bool growOnly = false;    // only writes past the end of the file count and fail
    std::array<int, 4> counts{};
    int fired = 0;  // calls answered with an error since arming

    void arm(Op kind, int n, bool keepFailing) {
        op = kind;
        failAt = n;
        persistent = keepFailing;
        code = 0;
        mainDbOnly = false;
        growOnly = false;
        counts = {};
        fired = 0;
    }
    void clear() { failAt = 0; }

    // Counts the call; true when it must fail.
    bool shouldFail(Op kind, bool onMainDb) {
        if (mainDbOnly && !onMainDb) return false;
        const int n = ++counts[static_cast<std::size_t>(kind)];
        if (failAt == 0 || kind != op) return false;
        if (n == failAt || (persistent && n > failAt)) {
            ++fired;
            return true;
        }
        return false;
    }
};

inline FaultPlan& plan() {
    static FaultPlan instance;
    return instance;
}

namespace detail {

struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real;
    bool mainDb;
};

inline sqlite3_vfs& vfs() {
    static sqlite3_vfs instance{};
    return instance;
}
inline sqlite3_io_methods& methods() {
    static sqlite3_io_methods instance{};
    return instance;
}
inline sqlite3_vfs* inner() { return static_cast<sqlite3_vfs*>(vfs().pAppData); }
inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->real; }
inline std::size_t headerSize() { return (sizeof(FaultFile) + 7) & ~std::size_t{7}; }

inline int xClose(sqlite3_file* f) {
    sqlite3_file* r = real(f);
    return r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
}
inline bool onMainDb(sqlite3_file* f) { return reinterpret_cast<FaultFile*>(f)->mainDb; }
inline int answer(int ioError) { return plan().code != 0 ? plan().code : ioError; }

inline int xRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    if (plan().shouldFail(Op::Read, onMainDb(f))) return answer(SQLITE_IOERR_READ);
    return real(f)->pMethods->xRead(real(f), b, n, o);
}
inline bool grows(sqlite3_file* f, int n, sqlite3_int64 o) {
    sqlite3_int64 size = 0;
    return real(f)->pMethods->xFileSize(real(f), &size) != SQLITE_OK || o + n > size;
}
inline int xWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if ((!plan().growOnly || grows(f, n, o)) && plan().shouldFail(Op::Write, onMainDb(f)))
        return answer(SQLITE_IOERR_WRITE);
    return real(f)->pMethods->xWrite(real(f), b, n, o);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (plan().shouldFail(Op::Truncate, onMainDb(f))) return answer(SQLITE_IOERR_TRUNCATE);
    return real(f)->pMethods->xTruncate(real(f), size);
}
inline int xSync(sqlite3_file* f, int flags) {
    if (plan().shouldFail(Op::Sync, onMainDb(f))) return answer(SQLITE_IOERR_FSYNC);
    return real(f)->pMethods->xSync(real(f), flags);
}
inline int xFileSize(sqlite3_file* f, sqlite3_int64* s) { return real(f)->pMethods->xFileSize(real(f), s); }
inline int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
inline int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
inline int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

inline int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<FaultFile*>(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + headerSize());
    f->real->pMethods = nullptr;
    f->mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const int rc = inner()->xOpen(inner(), name, f->real, flags, outFlags);
    if (rc == SQLITE_OK) f->base.pMethods = &methods();
    return rc;
}
inline int xDelete(sqlite3_vfs*, const char* name, int syncDir) { return inner()->xDelete(inner(), name, syncDir); }
inline int xAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return inner()->xAccess(inner(), name, flags, out);
}
inline int xFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return inner()->xFullPathname(inner(), name, n, out);
}
inline int xRandomness(sqlite3_vfs*, int n, char* out) { return inner()->xRandomness(inner(), n, out); }
inline int xSleep(sqlite3_vfs*, int us) { return inner()->xSleep(inner(), us); }
inline int xCurrentTime(sqlite3_vfs*, double* out) { return inner()->xCurrentTime(inner(), out); }
inline int xGetLastError(sqlite3_vfs*, int n, char* out) {
    return inner()->xGetLastError ? inner()->xGetLastError(inner(), n, out) : 0;
}
inline int xCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return inner()->xCurrentTimeInt64(inner(), out); }

}  // namespace detail

// Call once per process, before anything else touches SQLite. False when the codec was already
// registered over another VFS (then the faults would not sit under it).
inline bool install() {
    using namespace detail;
    if (vfs().zName == nullptr) {
        sqlite3_vfs* platform = sqlite3_vfs_find("unix");
        if (platform == nullptr) return false;
        sqlite3_io_methods& m = methods();
        m.iVersion = 1;
        m.xClose = xClose;
        m.xRead = xRead;
        m.xWrite = xWrite;
        m.xTruncate = xTruncate;
        m.xSync = xSync;
        m.xFileSize = xFileSize;
        m.xLock = xLock;
        m.xUnlock = xUnlock;
        m.xCheckReservedLock = xCheckReservedLock;
        m.xFileControl = xFileControl;
        m.xSectorSize = xSectorSize;
        m.xDeviceCharacteristics = xDeviceCharacteristics;

        sqlite3_vfs& v = vfs();
        v.iVersion = 2;
        v.szOsFile = static_cast<int>(headerSize() + static_cast<std::size_t>(platform->szOsFile));
        v.mxPathname = platform->mxPathname;
        v.zName = "ioerror";
        v.pAppData = platform;
        v.xOpen = xOpen;
        v.xDelete = xDelete;
        v.xAccess = xAccess;
        v.xFullPathname = xFullPathname;
        v.xRandomness = xRandomness;
        v.xSleep = xSleep;
        v.xCurrentTime = xCurrentTime;
        v.xGetLastError = xGetLastError;
        v.xCurrentTimeInt64 = xCurrentTimeInt64;
        if (sqlite3_vfs_register(&v, 1) != SQLITE_OK) return false;
    }
    if (sqlcodec_register() != SQLITE_OK) return false;
    sqlite3_vfs* codec = sqlite3_vfs_find(SQLCODEC_VFS_NAME);
    return codec != nullptr && codec->pAppData == &vfs() && sqlite3_vfs_find(nullptr) == codec;
}

// The codec registers itself once per process, on the first SQLite use of any test: a binary with
// these tests puts the fault VFS in place as it loads, before every test (unarmed, it passes each
// call through).
inline const bool installedAtLoad = install();

}  // namespace ioerror
