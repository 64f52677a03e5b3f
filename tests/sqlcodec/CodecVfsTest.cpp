// The codec as SQLite uses it: keys, plain twins, journals, recovery and the refused modes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sqlcodec/PageCipher.h"
#include "tests/sqlcodec/CodecTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using codectest::Db;
using kvlma::test::readFile;
using kvlma::test::TempDirTest;
namespace fs = std::filesystem;

// Runs SQLite on top of the codec and then looks at the files it leaves on disk. Most tests start
// from buildEncrypted, which fills a database with kBuildSql and closes it, and then read the raw
// bytes, decrypt them with decryptFile or reopen the file through Db. Connections on the "unix"
// VFS go around the codec and serve as the independent judge of plain files. For recovery,
// makeCrashImage copies a database and its journal out of an open transaction, and the copies are
// then opened with a wrong key and the right one, in that order.
const std::string kKey = "test-key-for-the-codec-suite-001";
// kBuildSql spells this text out in its savedata_text rows, and later statements repeat it. Change
// them together: if they drift apart, the checks that the marker is absent from a file pass
// without testing anything.
const std::string kMarker = "PLAINTEXT-MARKER";

// The same work, for the encrypted database and for its plain twin.
const char* kBuildSql =
    "CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER);"
    "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT);"
    "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\");"
    "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\");"
    "BEGIN;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
    "  INSERT INTO savedata_int SELECT 'key_' || i, i * 7 FROM n;"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
    "  INSERT INTO savedata_text SELECT 'name_' || i, 'PLAINTEXT-MARKER ' || i FROM n;"
    "COMMIT;";

// Goes straight to decryptPage without SQLite, so it judges the bytes on disk alone. encrypted
// must be a whole number of pages of pageSize; a page that fails is named in the message and the
// rest are still decrypted.
std::string decryptFile(const std::string& encrypted, const std::string& passphrase, std::size_t pageSize) {
    const sqlcodec::Key key = sqlcodec::deriveKey(passphrase);
    std::string out(encrypted.size(), '\0');
    for (std::size_t p = 0; p * pageSize < encrypted.size(); ++p) {
        EXPECT_TRUE(sqlcodec::decryptPage(key, static_cast<std::uint32_t>(p + 1),
                                          reinterpret_cast<const std::uint8_t*>(encrypted.data()) + p * pageSize,
                                          reinterpret_cast<std::uint8_t*>(out.data()) + p * pageSize, pageSize))
            << "page " << p + 1;
    }
    return out;
}

class CodecVfs : public TempDirTest {
protected:
    // The connection closes on return, so callers get a finished file that nobody holds open. Use
    // a new name for a second database in the same test, because the CREATE TABLE statements fail
    // on an existing one.
    fs::path buildEncrypted(const std::string& name = "enc.db", int pageSize = 1024) {
        const fs::path path = tempPath() / name;
        Db db(path, kKey);
        // The page size has to be set before the first table is created; after that the file keeps
        // the size it has.
        EXPECT_EQ(db.exec("PRAGMA page_size = " + std::to_string(pageSize) + ";" + kBuildSql), "");
        return path;
    }
};

TEST_F(CodecVfs, OurFileDecryptsToItsHandBuiltPlainTwinThatStockSqliteReads) {
    const fs::path encrypted = buildEncrypted();
    const fs::path twin = tempPath() / "twin.db";
    {
        Db plain(twin, "", "unix");
        // The twin needs the same page size and the same statements in the same order, or SQLite
        // would lay out its pages differently and the byte comparison below would fail.
        ASSERT_EQ(plain.exec(std::string("PRAGMA page_size = 1024;") + kBuildSql), "");
    }
    const std::string cipherText = readFile(encrypted);
    EXPECT_EQ(cipherText.find(kMarker), std::string::npos);
    // 15 characters are compared, the header text without its closing zero byte.
    EXPECT_NE(cipherText.compare(0, 15, "SQLite format 3"), 0);

    const std::string plainText = decryptFile(cipherText, kKey, 1024);
    EXPECT_TRUE(plainText == readFile(twin)) << "decrypted file differs from the plain twin";

    const fs::path decrypted = tempPath() / "decrypted.db";
    kvlma::test::writeFile(decrypted, plainText);
    Db stock(decrypted, "", "unix");
    // The values are i * 7 for i from 1 to 300, so the sum is 7 * 45150 = 316050.
    EXPECT_EQ(stock.rows("SELECT count(*), sum(value) FROM savedata_int"), (std::vector<std::string>{"300|316050"}));
    EXPECT_EQ(stock.rows("SELECT value FROM savedata_text WHERE key = 'name_60'"),
              (std::vector<std::string>{"PLAINTEXT-MARKER 60"}));
    EXPECT_EQ(stock.rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
}

TEST_F(CodecVfs, KeysThatDoNotFitSayFileIsNotADatabase) {
    const fs::path encrypted = buildEncrypted();
    const fs::path plain = tempPath() / "plain.db";
    {
        Db db(plain, "");
        ASSERT_EQ(db.exec("CREATE TABLE t (x); INSERT INTO t VALUES (1);"), "");
    }
    const std::vector<std::string> notADb{"error: file is not a database"};
    struct Case {
        fs::path path;
        std::string key;
    };
    // The three ways to mismatch: a wrong key, no key on an encrypted file, and a key on a plain
    // file.
    for (const Case& c :
         {Case{encrypted, "another-key-of-thirty-two-chars!"}, Case{encrypted, ""}, Case{plain, kKey}}) {
        Db db(c.path, c.key);
        EXPECT_EQ(db.keyRc, SQLITE_OK);  // the key call itself always succeeds
        EXPECT_EQ(db.rows("SELECT count(*) FROM sqlite_master"), notADb) << c.path << " / " << c.key;
    }
    // The failed attempts must have left the encrypted file usable with its own key.
    Db right(encrypted, kKey);
    EXPECT_EQ(right.rows("SELECT count(*) FROM savedata_int"), (std::vector<std::string>{"300"}));
}

TEST_F(CodecVfs, AnEmptyKeyMeansAPlainFile) {
    const fs::path path = tempPath() / "plain.db";
    {
        Db db(path, "");
        // Db skips sqlite3_key when its key is empty, so the call with length 0 is made here by
        // hand.
        ASSERT_EQ(sqlite3_key(db.db, "", 0), SQLITE_OK);
        ASSERT_EQ(db.exec("CREATE TABLE t (x TEXT); INSERT INTO t VALUES ('PLAINTEXT-MARKER');"), "");
    }
    const std::string bytes = readFile(path);
    // The explicit length 16 keeps the zero byte that ends the header text; without it the string
    // would stop after 15 characters.
    EXPECT_EQ(bytes.compare(0, 16, std::string("SQLite format 3\0", 16)), 0);
    EXPECT_NE(bytes.find(kMarker), std::string::npos);
    Db stock(path, "", "unix");
    EXPECT_EQ(stock.rows("SELECT x FROM t"), (std::vector<std::string>{kMarker}));
}

TEST_F(CodecVfs, KeyCallsRejectMisuse) {
    Db db(tempPath() / "x.db", "");
    EXPECT_EQ(sqlite3_key(nullptr, "k", 1), SQLITE_MISUSE);
    EXPECT_EQ(sqlite3_key(db.db, "k", -1), SQLITE_MISUSE);
    EXPECT_EQ(sqlite3_key_v2(db.db, "nosuchschema", "k", 1), SQLITE_ERROR);
    Db stock(tempPath() / "y.db", "", "unix");
    EXPECT_EQ(sqlite3_key(stock.db, "k", 1), SQLITE_ERROR);  // not a codec file
}

// Holds a transaction open with changes already spilled into the database file, as a crash in
// the middle of a commit leaves it, and copies the database and its journal away at that moment.
struct CrashImage {
    std::string before;  // the database file before the transaction
    fs::path db;         // the copy of the half-written database
    fs::path journal;    // its hot journal
};

// The order matters: the file is read before the writer starts, and both copies are taken while
// its transaction is open. When the writer closes, SQLite rolls the source back, but the copies
// stay as they were.
CrashImage makeCrashImage(const fs::path& source, const fs::path& imageDb) {
    CrashImage image;
    image.before = readFile(source);
    Db writer(source, kKey);
    // DELETE mode gives a real journal file to copy, and a cache of two pages forces changed pages
    // into the database before any commit.
    EXPECT_EQ(writer.exec("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 2;"), "");
    // There is no COMMIT. The updates overwrite existing pages, whose old images go to the
    // journal, while the 500 new rows make the file grow, so recovery has to both restore pages
    // and cut the file back.
    EXPECT_EQ(writer.exec("BEGIN;"
                          "UPDATE savedata_text SET value = 'CHANGED ' || value;"
                          "UPDATE savedata_int SET value = value + 1;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                          "  INSERT INTO savedata_int SELECT 'more_' || i, i FROM n;"),
              "");
    const fs::path journal = source.string() + "-journal";
    EXPECT_TRUE(fs::exists(journal));
    image.db = imageDb;
    // SQLite looks for the journal under the database's name plus "-journal", so the copy must
    // follow that rule or it would not be found.
    image.journal = imageDb.string() + "-journal";
    fs::copy_file(source, image.db);
    fs::copy_file(journal, image.journal);
    // Without a spill the copy would equal the original and the recovery test would prove nothing.
    EXPECT_TRUE(readFile(image.db) != image.before) << "the transaction did not spill into the file";
    EXPECT_EQ(readFile(image.journal).find(kMarker), std::string::npos) << "journal holds plain page images";
    return image;  // the writer closes without committing
}

TEST_F(CodecVfs, HotJournalRecoveryRestoresTheFileByteForByte) {
    // At 512 bytes a journal header is exactly one page long, which must not pass for a page image.
    for (const int pageSize : {512, 1024, 4096}) {
        SCOPED_TRACE(pageSize);
        const std::string name = "p" + std::to_string(pageSize);
        // buildEncrypted has closed its connection by the time makeCrashImage opens the same file.
        const CrashImage image =
            makeCrashImage(buildEncrypted(name + ".db", pageSize), tempPath() / (name + "-crashed.db"));
        const std::string crashed = readFile(image.db);
        {
            // A wrong key must not roll back (it would write garbage and drop the journal).
            Db wrong(image.db, "another-key-of-thirty-two-chars!");
            // rfind with position 0 tests for a prefix, so any SQLite error will do here.
            EXPECT_EQ(wrong.rows("SELECT count(*) FROM savedata_int").front().rfind("error: ", 0), 0u);
        }
        // At most the file was cut back to its size before the transaction; no page was written.
        EXPECT_TRUE(fs::exists(image.journal));
        const std::string afterWrongKey = readFile(image.db);
        EXPECT_EQ(afterWrongKey.size(), image.before.size());
        // What remains must be the start of the crashed file, byte for byte, so no journal image
        // was written over it.
        EXPECT_TRUE(crashed.compare(0, afterWrongKey.size(), afterWrongKey) == 0);

        Db db(image.db, kKey);
        // Recovery runs at this first read, not when the file is opened. The 500 added rows are
        // gone and the sum is back to 316050.
        EXPECT_EQ(db.rows("SELECT count(*), sum(value) FROM savedata_int"), (std::vector<std::string>{"300|316050"}));
        EXPECT_EQ(db.rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
        // In DELETE mode SQLite removes the journal once the rollback is complete.
        EXPECT_FALSE(fs::exists(image.journal));
        EXPECT_TRUE(readFile(image.db) == image.before) << "recovered file is not the file before the commit";
    }
}

TEST_F(CodecVfs, WalAndMemoryMappingAreRefused) {
    const fs::path path = buildEncrypted();
    {
        Db db(path, kKey);
        EXPECT_EQ(db.rows("PRAGMA journal_mode = WAL"), (std::vector<std::string>{"delete"}));
        // Exclusive locking would let SQLite keep the WAL index in memory; the switch still fails.
        EXPECT_NE(db.exec("PRAGMA locking_mode = EXCLUSIVE; PRAGMA journal_mode = WAL;"
                          "INSERT INTO savedata_text VALUES ('wal', 'PLAINTEXT-MARKER wal');"),
                  "");
        EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    }
    {
        Db db(path, kKey);
        // The result is ignored because only the effect counts: the update below must read back
        // correctly and still reach the disk encrypted.
        db.exec("PRAGMA mmap_size = 268435456;");
        ASSERT_EQ(db.exec("UPDATE savedata_text SET value = 'PLAINTEXT-MARKER mmap' WHERE key = 'name_1'"), "");
        EXPECT_EQ(db.rows("SELECT value FROM savedata_text WHERE key = 'name_1'"),
                  (std::vector<std::string>{"PLAINTEXT-MARKER mmap"}));
    }
    // Covers the rows from kBuildSql as well as the value just updated.
    EXPECT_EQ(readFile(path).find(kMarker), std::string::npos);
    Db db(path, kKey);
    EXPECT_EQ(db.rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
}

}  // namespace
