// The codec as a VFS shim: every call goes to the platform VFS, and the reads and writes of keyed
// database files and of their rollback journals pass through the page cipher on the way.

#include <cstring>
#include <mutex>
#include <new>
#include <string_view>
#include <vector>

#include "sqlcodec/PageCipher.h"
#include "sqlcodec/sqlcodec.h"

namespace {

using sqlcodec::Key;

// Private file-control opcode that carries the key to the main database file.
constexpr int kFcntlSetKey = 0x4b564c01;

struct KeyArg {
    const void* key;
    int length;
};

struct CodecFile;

// The key state of one open database file.
struct DatabaseCodec {
    bool enabled = false;
    Key key{};
    std::size_t pageSize = 0;  // 0 while unknown (empty file, or a key that does not fit)
};

// What a journal file knows of the record it is in the middle of: rollback-journal records are a
// 4-byte page number, the page image and a 4-byte checksum, each moved by a call of its own.
struct JournalTracker {
    enum class Step { Idle, AfterPageNumber, AfterImage };
    Step step = Step::Idle;
    std::uint32_t pageNumber = 0;
    sqlite3_int64 expectedOffset = 0;  // where the image (or the checksum) must start

    // Fed with every 4-byte access; answers nothing.
    void sawFourBytes(const unsigned char* data, sqlite3_int64 offset) {
        if (step == Step::AfterImage && offset == expectedOffset) {
            step = Step::Idle;  // the record's checksum
            return;
        }
        pageNumber = (std::uint32_t{data[0]} << 24) | (std::uint32_t{data[1]} << 16) | (std::uint32_t{data[2]} << 8) |
                     std::uint32_t{data[3]};
        expectedOffset = offset + 4;
        step = Step::AfterPageNumber;
    }

    // True when an access of amount bytes at offset is the page image of the current record.
    bool isImage(int amount, sqlite3_int64 offset, std::size_t pageSize) const {
        if (step != Step::AfterPageNumber || pageSize == 0 || static_cast<std::size_t>(amount) != pageSize ||
            offset != expectedOffset || pageNumber == 0)
            return false;
        // The page holding the lock bytes is never journaled; its number marks a super-journal name.
        return pageNumber != static_cast<std::uint32_t>(0x40000000 / pageSize) + 1;
    }

    void sawImage(sqlite3_int64 offset, std::size_t pageSize) {
        step = Step::AfterImage;
        expectedOffset = offset + static_cast<sqlite3_int64>(pageSize);
    }

    void sawOther() { step = Step::Idle; }
};

enum class FileKind { MainDb, MainJournal, Other };

struct CodecFile {
    sqlite3_file base;  // must stay first: SQLite sees this
    sqlite3_file* real = nullptr;
    FileKind kind = FileKind::Other;
    DatabaseCodec codec;            // MainDb
    CodecFile* database = nullptr;  // MainJournal: the database it belongs to
    JournalTracker writes;
    JournalTracker reads;
    std::vector<unsigned char> cipherBuffer;
    std::vector<unsigned char> plainBuffer;
};

sqlite3_io_methods codecMethods;

int realRead(CodecFile* f, void* buffer, int amount, sqlite3_int64 offset) {
    return f->real->pMethods->xRead(f->real, buffer, amount, offset);
}

int realWrite(CodecFile* f, const void* buffer, int amount, sqlite3_int64 offset) {
    return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}

sqlite3_int64 realSize(CodecFile* f) {
    sqlite3_int64 size = 0;
    if (f->real->pMethods->xFileSize(f->real, &size) != SQLITE_OK) return -1;
    return size;
}

// What the page size is read from: the encrypted page-1 header's first bytes.
constexpr int kHeaderBytes = 32;

// Finds the page size of a keyed database from its first bytes; stays 0 for an empty file and for
// a key that does not open it.
void learnPageSize(CodecFile* f) {
    if (!f->codec.enabled || f->codec.pageSize != 0) return;
    unsigned char head[kHeaderBytes];
    if (realSize(f) < kHeaderBytes) return;
    if (realRead(f, head, sizeof head, 0) != SQLITE_OK) return;
    f->codec.pageSize = sqlcodec::pageSizeOfEncrypted(f->codec.key, head);
}

std::size_t databasePageSize(CodecFile* db) {
    learnPageSize(db);
    return db->codec.pageSize;
}

bool isPageSize(int amount) { return amount >= 512 && amount <= 65536 && (amount & (amount - 1)) == 0; }

// ---- the database file ----------------------------------------------------------------------

int readDatabase(CodecFile* f, void* buffer, int amount, sqlite3_int64 offset) {
    const std::size_t ps = databasePageSize(f);
    auto* out = static_cast<unsigned char*>(buffer);
    if (ps == 0) {
        // Keyed, but the key does not open the file (or it is a plain file): show SQLite nothing
        // it could take for a database.
        const sqlite3_int64 size = realSize(f);
        std::memset(out, 0, static_cast<std::size_t>(amount));
        return size >= offset + amount ? SQLITE_OK : SQLITE_IOERR_SHORT_READ;
    }
    f->cipherBuffer.resize(ps);
    f->plainBuffer.resize(ps);
    bool shortRead = false;
    sqlite3_int64 position = offset;
    const sqlite3_int64 end = offset + amount;
    const auto pageBytes = static_cast<sqlite3_int64>(ps);
    while (position < end) {
        const sqlite3_int64 pageIndex = position / pageBytes;
        const sqlite3_int64 pageStart = pageIndex * pageBytes;
        const sqlite3_int64 from = position - pageStart;
        const sqlite3_int64 to = (end < pageStart + pageBytes ? end : pageStart + pageBytes) - pageStart;
        unsigned char* slice = out + (position - offset);
        int rc = realRead(f, f->cipherBuffer.data(), static_cast<int>(ps), pageStart);
        if (rc == SQLITE_IOERR_SHORT_READ) {
            shortRead = true;
            const sqlite3_int64 size = realSize(f);
            if (size <= pageStart) {  // nothing of this page is in the file
                std::memset(slice, 0, static_cast<std::size_t>(to - from));
                position = pageStart + to;
                continue;
            }
        } else if (rc != SQLITE_OK) {
            return rc;
        }
        const auto page = static_cast<std::uint32_t>(pageIndex + 1);
        // A page 1 that does not decrypt under this key reaches SQLite as the garbage it is, and SQLite
        // answers "file is not a database": no result to act on here.
        if (from == 0 && to == pageBytes) {
            static_cast<void>(sqlcodec::decryptPage(f->codec.key, page, f->cipherBuffer.data(), slice, ps));
        } else {
            static_cast<void>(
                sqlcodec::decryptPage(f->codec.key, page, f->cipherBuffer.data(), f->plainBuffer.data(), ps));
            std::memcpy(slice, f->plainBuffer.data() + from, static_cast<std::size_t>(to - from));
        }
        position = pageStart + to;
    }
    return shortRead ? SQLITE_IOERR_SHORT_READ : SQLITE_OK;
}

int writeDatabase(CodecFile* f, const void* buffer, int amount, sqlite3_int64 offset) {
    // Page 1 carries the page size; a new database (or a changed page size) learns it here.
    if (offset == 0 && isPageSize(amount)) f->codec.pageSize = static_cast<std::size_t>(amount);
    std::size_t ps = databasePageSize(f);
    // A transaction bigger than the page cache spills pages before its commit, and on a new
    // database that is before page 1 has ever been written. SQLite writes whole pages only, so
    // while the file holds no header yet the write's size is the page size.
    if (ps == 0 && isPageSize(amount) && offset % amount == 0 && realSize(f) < kHeaderBytes) {
        f->codec.pageSize = static_cast<std::size_t>(amount);
        ps = f->codec.pageSize;
    }
    const auto pageBytes = static_cast<sqlite3_int64>(ps);
    if (ps == 0 || amount % static_cast<int>(ps) != 0 || offset % pageBytes != 0) return SQLITE_IOERR_WRITE;
    f->cipherBuffer.resize(ps);
    const auto* in = static_cast<const unsigned char*>(buffer);
    for (int done = 0; done < amount; done += static_cast<int>(ps)) {
        const sqlite3_int64 at = offset + done;
        const auto page = static_cast<std::uint32_t>(at / pageBytes + 1);
        if (!sqlcodec::encryptPage(f->codec.key, page, in + done, f->cipherBuffer.data(), ps))
            return SQLITE_IOERR_WRITE;
        const int rc = realWrite(f, f->cipherBuffer.data(), static_cast<int>(ps), at);
        if (rc != SQLITE_OK) return rc;
    }
    return SQLITE_OK;
}

// ---- the rollback journal -------------------------------------------------------------------

bool journalEncrypted(CodecFile* f) { return f->database != nullptr && f->database->codec.enabled; }

int readJournal(CodecFile* f, void* buffer, int amount, sqlite3_int64 offset) {
    const int rc = realRead(f, buffer, amount, offset);
    if (!journalEncrypted(f)) return rc;
    auto* data = static_cast<unsigned char*>(buffer);
    if (amount == 4) {
        if (rc == SQLITE_OK)
            f->reads.sawFourBytes(data, offset);
        else
            f->reads.sawOther();
        return rc;
    }
    if (!isPageSize(amount) || !f->reads.isImage(amount, offset, static_cast<std::size_t>(amount))) {
        f->reads.sawOther();
        return rc;
    }
    f->reads.sawImage(offset, static_cast<std::size_t>(amount));
    if (rc != SQLITE_OK) return rc;
    // Rolling back pages under a key that does not open the database would write garbage over it
    // and then drop the journal: refuse, so the journal stays for the right key.
    const std::size_t ps = databasePageSize(f->database);
    if (ps != static_cast<std::size_t>(amount)) return SQLITE_IOERR_READ;
    f->plainBuffer.resize(ps);
    // The page size above was learnt through this key, so the pages of its journal decrypt under it.
    static_cast<void>(
        sqlcodec::decryptPage(f->database->codec.key, f->reads.pageNumber, data, f->plainBuffer.data(), ps));
    std::memcpy(data, f->plainBuffer.data(), ps);
    return rc;
}

int writeJournal(CodecFile* f, const void* buffer, int amount, sqlite3_int64 offset) {
    if (!journalEncrypted(f)) return realWrite(f, buffer, amount, offset);
    const auto* data = static_cast<const unsigned char*>(buffer);
    if (amount == 4) {
        f->writes.sawFourBytes(data, offset);
        return realWrite(f, buffer, amount, offset);
    }
    if (!isPageSize(amount) || !f->writes.isImage(amount, offset, static_cast<std::size_t>(amount))) {
        f->writes.sawOther();
        return realWrite(f, buffer, amount, offset);
    }
    // A page image never reaches the disk in plain.
    const std::size_t ps = databasePageSize(f->database);
    if (ps != static_cast<std::size_t>(amount)) {
        f->writes.sawOther();
        return SQLITE_IOERR_WRITE;
    }
    f->cipherBuffer.resize(ps);
    if (!sqlcodec::encryptPage(f->database->codec.key, f->writes.pageNumber, data, f->cipherBuffer.data(), ps)) {
        f->writes.sawOther();
        return SQLITE_IOERR_WRITE;
    }
    f->writes.sawImage(offset, ps);
    return realWrite(f, f->cipherBuffer.data(), amount, offset);
}

// ---- io methods -----------------------------------------------------------------------------

CodecFile* codecFile(sqlite3_file* file) { return reinterpret_cast<CodecFile*>(file); }

int codecClose(sqlite3_file* file) {
    CodecFile* f = codecFile(file);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    f->~CodecFile();
    return rc;
}

int codecRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    CodecFile* f = codecFile(file);
    if (f->kind == FileKind::MainDb && f->codec.enabled) return readDatabase(f, buffer, amount, offset);
    if (f->kind == FileKind::MainJournal) return readJournal(f, buffer, amount, offset);
    return realRead(f, buffer, amount, offset);
}

// Page 1 with file format 2 in its header would switch the database to WAL for good; without
// shared memory it could then never be opened again, so such a write fails and SQLite rolls back.
bool switchesToWal(const void* buffer, int amount, sqlite3_int64 offset) {
    const auto* header = static_cast<const unsigned char*>(buffer);
    return offset == 0 && amount >= 20 && (header[18] == 2 || header[19] == 2);
}

int codecWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    CodecFile* f = codecFile(file);
    if (f->kind == FileKind::MainDb && switchesToWal(buffer, amount, offset)) return SQLITE_IOERR_WRITE;
    if (f->kind == FileKind::MainDb && f->codec.enabled) return writeDatabase(f, buffer, amount, offset);
    if (f->kind == FileKind::MainJournal) return writeJournal(f, buffer, amount, offset);
    return realWrite(f, buffer, amount, offset);
}

int codecTruncate(sqlite3_file* file, sqlite3_int64 size) {
    CodecFile* f = codecFile(file);
    if (f->kind == FileKind::MainJournal) {
        f->reads.sawOther();
        f->writes.sawOther();
    }
    return f->real->pMethods->xTruncate(f->real, size);
}

int codecSync(sqlite3_file* file, int flags) {
    CodecFile* f = codecFile(file);
    return f->real->pMethods->xSync(f->real, flags);
}

int codecFileSize(sqlite3_file* file, sqlite3_int64* size) {
    CodecFile* f = codecFile(file);
    return f->real->pMethods->xFileSize(f->real, size);
}

int codecLock(sqlite3_file* file, int level) {
    CodecFile* f = codecFile(file);
    return f->real->pMethods->xLock(f->real, level);
}

int codecUnlock(sqlite3_file* file, int level) {
    CodecFile* f = codecFile(file);
    return f->real->pMethods->xUnlock(f->real, level);
}

int codecCheckReservedLock(sqlite3_file* file, int* out) {
    CodecFile* f = codecFile(file);
    return f->real->pMethods->xCheckReservedLock(f->real, out);
}

int setKey(CodecFile* f, const KeyArg& arg) {
    if (f->kind != FileKind::MainDb) return SQLITE_ERROR;
    if (arg.key == nullptr || arg.length <= 0) {
        f->codec = DatabaseCodec{};
        return SQLITE_OK;
    }
    f->codec.enabled = true;
    f->codec.key =
        sqlcodec::deriveKey(std::string_view(static_cast<const char*>(arg.key), static_cast<std::size_t>(arg.length)));
    f->codec.pageSize = 0;
    // Learn the page size now: a hot journal is read before page 1, and its images need it.
    learnPageSize(f);
    return SQLITE_OK;
}

int codecFileControl(sqlite3_file* file, int op, void* arg) {
    CodecFile* f = codecFile(file);
    if (op == kFcntlSetKey) return setKey(f, *static_cast<const KeyArg*>(arg));
    if (op == SQLITE_FCNTL_MMAP_SIZE) return SQLITE_NOTFOUND;  // reads must come through xRead
    const int rc = f->real->pMethods->xFileControl(f->real, op, arg);
    if (op == SQLITE_FCNTL_VFSNAME && rc == SQLITE_OK && arg != nullptr) {
        char* inner = *static_cast<char**>(arg);
        *static_cast<char**>(arg) = sqlite3_mprintf("%s/%z", SQLCODEC_VFS_NAME, inner);
    }
    return rc;
}

int codecSectorSize(sqlite3_file* file) {
    CodecFile* f = codecFile(file);
    return f->real->pMethods->xSectorSize(f->real);
}

int codecDeviceCharacteristics(sqlite3_file* file) {
    CodecFile* f = codecFile(file);
    // Batch-atomic writes would skip the rollback journal; every write must stay a whole page.
    return f->real->pMethods->xDeviceCharacteristics(f->real) & ~SQLITE_IOCAP_BATCH_ATOMIC;
}

// ---- the vfs --------------------------------------------------------------------------------

sqlite3_vfs codecVfs;

int codecOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    file->pMethods = nullptr;
    if (flags & SQLITE_OPEN_WAL) return SQLITE_CANTOPEN;  // no shared memory: no WAL
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* f = new (file) CodecFile();
    f->base.pMethods = nullptr;
    f->real =
        reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + ((sizeof(CodecFile) + 7) & ~std::size_t{7}));
    f->real->pMethods = nullptr;
    const int rc = inner->xOpen(inner, name, f->real, flags, outFlags);
    if (rc != SQLITE_OK) {
        f->~CodecFile();
        file->pMethods = nullptr;
        return rc;
    }
    if (flags & SQLITE_OPEN_MAIN_DB) {
        f->kind = FileKind::MainDb;
    } else if ((flags & SQLITE_OPEN_MAIN_JOURNAL) && name != nullptr) {
        f->kind = FileKind::MainJournal;
        sqlite3_file* db = sqlite3_database_file_object(name);
        if (db != nullptr && db->pMethods == &codecMethods) f->database = codecFile(db);
    }
    f->base.pMethods = &codecMethods;
    return SQLITE_OK;
}

int codecDelete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xDelete(inner, name, syncDir);
}

int codecAccess(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xAccess(inner, name, flags, out);
}

int codecFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xFullPathname(inner, name, size, out);
}

void* codecDlOpen(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xDlOpen(inner, name);
}

void codecDlError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    inner->xDlError(inner, size, out);
}

void (*codecDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xDlSym(inner, handle, symbol);
}

void codecDlClose(sqlite3_vfs* vfs, void* handle) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    inner->xDlClose(inner, handle);
}

int codecRandomness(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xRandomness(inner, size, out);
}

int codecSleep(sqlite3_vfs* vfs, int micro) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xSleep(inner, micro);
}

int codecCurrentTime(sqlite3_vfs* vfs, double* out) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xCurrentTime(inner, out);
}

int codecGetLastError(sqlite3_vfs* vfs, int size, char* out) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xGetLastError ? inner->xGetLastError(inner, size, out) : 0;
}

int codecCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xCurrentTimeInt64(inner, out);
}

int codecSetSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xSetSystemCall(inner, name, call);
}

sqlite3_syscall_ptr codecGetSystemCall(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xGetSystemCall(inner, name);
}

const char* codecNextSystemCall(sqlite3_vfs* vfs, const char* name) {
    sqlite3_vfs* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    return inner->xNextSystemCall(inner, name);
}

int registerOnce() {
    if (sqlite3_vfs_find(SQLCODEC_VFS_NAME) != nullptr) return SQLITE_OK;
    sqlite3_vfs* inner = sqlite3_vfs_find(nullptr);
    if (inner == nullptr) return SQLITE_ERROR;

    codecMethods = sqlite3_io_methods{};
    codecMethods.iVersion = 1;  // no shared memory, no memory mapping
    codecMethods.xClose = codecClose;
    codecMethods.xRead = codecRead;
    codecMethods.xWrite = codecWrite;
    codecMethods.xTruncate = codecTruncate;
    codecMethods.xSync = codecSync;
    codecMethods.xFileSize = codecFileSize;
    codecMethods.xLock = codecLock;
    codecMethods.xUnlock = codecUnlock;
    codecMethods.xCheckReservedLock = codecCheckReservedLock;
    codecMethods.xFileControl = codecFileControl;
    codecMethods.xSectorSize = codecSectorSize;
    codecMethods.xDeviceCharacteristics = codecDeviceCharacteristics;

    codecVfs = sqlite3_vfs{};
    codecVfs.iVersion = inner->iVersion < 3 ? inner->iVersion : 3;
    codecVfs.szOsFile =
        static_cast<int>(((sizeof(CodecFile) + 7) & ~std::size_t{7}) + static_cast<std::size_t>(inner->szOsFile));
    codecVfs.mxPathname = inner->mxPathname;
    codecVfs.zName = SQLCODEC_VFS_NAME;
    codecVfs.pAppData = inner;
    codecVfs.xOpen = codecOpen;
    codecVfs.xDelete = codecDelete;
    codecVfs.xAccess = codecAccess;
    codecVfs.xFullPathname = codecFullPathname;
    codecVfs.xDlOpen = inner->xDlOpen ? codecDlOpen : nullptr;
    codecVfs.xDlError = inner->xDlError ? codecDlError : nullptr;
    codecVfs.xDlSym = inner->xDlSym ? codecDlSym : nullptr;
    codecVfs.xDlClose = inner->xDlClose ? codecDlClose : nullptr;
    codecVfs.xRandomness = codecRandomness;
    codecVfs.xSleep = codecSleep;
    codecVfs.xCurrentTime = codecCurrentTime;
    codecVfs.xGetLastError = codecGetLastError;
    if (codecVfs.iVersion >= 2) codecVfs.xCurrentTimeInt64 = codecCurrentTimeInt64;
    if (codecVfs.iVersion >= 3) {
        codecVfs.xSetSystemCall = inner->xSetSystemCall ? codecSetSystemCall : nullptr;
        codecVfs.xGetSystemCall = inner->xGetSystemCall ? codecGetSystemCall : nullptr;
        codecVfs.xNextSystemCall = inner->xNextSystemCall ? codecNextSystemCall : nullptr;
    }
    return sqlite3_vfs_register(&codecVfs, 1);
}

}  // namespace

extern "C" int sqlcodec_register(void) {
    static std::once_flag once;
    static int result = SQLITE_ERROR;
    std::call_once(once, [] { result = registerOnce(); });
    return result;
}

extern "C" int sqlite3_key_v2(sqlite3* db, const char* zDbName, const void* pKey, int nKey) {
    if (db == nullptr || nKey < 0) return SQLITE_MISUSE;
    KeyArg arg{pKey, nKey};
    const int rc = sqlite3_file_control(db, zDbName != nullptr ? zDbName : "main", kFcntlSetKey, &arg);
    return rc == SQLITE_OK ? SQLITE_OK : SQLITE_ERROR;
}

extern "C" int sqlite3_key(sqlite3* db, const void* pKey, int nKey) { return sqlite3_key_v2(db, nullptr, pKey, nKey); }
