// The database wrapper over a real (encrypted) file.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/SQLite.h"
#include "game/core/SQLiteManager.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::TempDirTest;

const std::string kKey = "wrapper-test-key-000000000000001";

// Only SQLiteError is turned into text; another exception type escapes and fails the test. The
// fixed marker makes a missing throw show up as a readable mismatch.
std::string thrownText(const std::function<void()>& f) {
    try {
        f();
    } catch (const SQLiteError& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

class SqliteWrapper : public TempDirTest {
protected:
    // The same name gives the same path within a test, which the tests that open a file twice rely
    // on.
    std::string path(const std::string& name = "w.db") const { return (tempPath() / name).string(); }
};

TEST_F(SqliteWrapper, CellsConvertAsTheCallersExpect) {
    SQLite db(path(), kKey);
    auto stmt =
        db.prepare("SELECT 2.9 AS f, -2.9 AS g, NULL AS n, 7 AS i, 'Héro' AS t, x'00ff' AS b, 1099511627776 AS big");
    // exec() returns true when it has stepped onto a row. The query yields one row, so the second
    // call at the end returns false.
    ASSERT_TRUE(stmt->exec());
    EXPECT_EQ(stmt->count(), 7);
    EXPECT_FLOAT_EQ(stmt->column_float("f"), 2.9f);
    // Reals are cut toward zero, not rounded or floored: 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(stmt->column_int("f"), 2);
    EXPECT_EQ(stmt->column_int("g"), -2);
    EXPECT_EQ(stmt->column_string("n"), "");
    EXPECT_EQ(stmt->column_int("n"), 0);
    // The raw pointer is how a NULL cell can be told from a real empty string or 0, which the
    // typed reads return for it as well.
    EXPECT_EQ(stmt->column("n"), nullptr);
    EXPECT_EQ(stmt->column_int("i"), 7);
    EXPECT_FLOAT_EQ(stmt->column_float("i"), 7.0f);
    EXPECT_EQ(stmt->column_string("t"), "Héro");
    EXPECT_STREQ(static_cast<const char*>(stmt->column("t")), "Héro");
    // The blob starts with a zero byte, so its length has to come from column_bytes; treating it
    // as a C string would give 0.
    EXPECT_EQ(stmt->column_bytes("b"), 2);
    EXPECT_EQ(static_cast<const unsigned char*>(stmt->column("b"))[1], 0xff);
    // The value is 2 to the power 40, whose low 32 bits are all zero.
    EXPECT_EQ(stmt->column_int64("big"), 1099511627776LL);
    EXPECT_EQ(stmt->column_int("big"), 0);  // the low 32 bits, as an int read gives them
    // Keys count from zero, so 3 is the fourth column, i. With seven columns the last valid key is
    // 6, and 7 is the first one refused.
    EXPECT_EQ(*static_cast<const int*>(stmt->getValueByKey(3)), 7);
    EXPECT_TRUE(stmt->isExistColumn("t"));
    EXPECT_FALSE(stmt->isExistKey(7));
    EXPECT_EQ(thrownText([&] { stmt->getValueByKey(7); }), "index 7 is out of range.");
    EXPECT_FALSE(stmt->exec());
}

TEST_F(SqliteWrapper, NoRowMeansNoCellsAndNamedReadsThrow) {
    SQLite db(path(), kKey);
    db.prepare("CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)")->exec();
    auto stmt = db.prepare("SELECT value FROM savedata_int WHERE key = ?");
    // Bind positions count from one, unlike the column keys of getValueByKey.
    stmt->bind_index(1, "gold");
    EXPECT_FALSE(stmt->exec());
    EXPECT_EQ(stmt->count(), 0);
    // The query does name a column "value", but without a row there are no cells, so callers must
    // check exec() before a named read.
    EXPECT_EQ(thrownText([&] { stmt->column_int("value"); }), "value is not exist.");
}

TEST_F(SqliteWrapper, BindsByPositionAndByNameAndCopiesText) {
    SQLite db(path(), kKey);
    db.prepare("CREATE TABLE t (a INTEGER, b REAL, c TEXT, d INTEGER)")->exec();
    auto insert = db.prepare("INSERT INTO t VALUES (@a, @b, @c, @d)");
    insert->bind_name("a", 5u);
    // Names are given without the "@" that the SQL text carries.
    insert->bind_name("b", 1.5f);
    insert->bind_name("c", std::string(64, 'x') + "-temporary");  // freed before exec: must have been copied
    insert->bind_name("d", std::int64_t{1} << 40);
    EXPECT_EQ(thrownText([&] { insert->bind_name("missing", 1); }), "no matching parameter is found: missing");
    // False is the normal result here: an INSERT yields no row, and failures are thrown instead.
    EXPECT_FALSE(insert->exec());
    auto read = db.prepare("SELECT * FROM t");
    ASSERT_TRUE(read->exec());
    EXPECT_EQ(read->column_int("a"), 5);
    EXPECT_FLOAT_EQ(read->column_float("b"), 1.5f);
    EXPECT_EQ(read->column_string("c"), std::string(64, 'x') + "-temporary");
    EXPECT_EQ(read->column_int64("d"), std::int64_t{1} << 40);
}

TEST_F(SqliteWrapper, FailuresAreThrownAsSqliteText) {
    LogCapture log;
    SQLite db(path(), kKey);
    // SQLite resolves table names while compiling, so this already fails in prepare(). The
    // duplicate below compiles and fails only when exec() runs it.
    EXPECT_EQ(thrownText([&] { db.prepare("SELECT * FROM nowhere"); }), "no such table: nowhere");
    EXPECT_TRUE(log.contains("no such table: nowhere"));
    db.prepare("CREATE TABLE u (k TEXT UNIQUE)")->exec();
    db.prepare("INSERT INTO u VALUES ('a')")->exec();
    auto duplicate = db.prepare("INSERT INTO u VALUES ('a')");
    EXPECT_EQ(thrownText([&] { duplicate->exec(); }), "UNIQUE constraint failed: u.k");
    // A failed open closes the handle it got (the sanitizer build checks for the leak).
    EXPECT_EQ(thrownText([&] { SQLite missing((tempPath() / "no/such/folder/x.db").string(), kKey); }),
              "unable to open database file");
}

TEST_F(SqliteWrapper, OpeningAMissingFileSaysSoAndKeepsAJournalOnDisk) {
    LogCapture log;
    SQLite db(path("new.db"), kKey);
    EXPECT_EQ(log.count(path("new.db") + " not found"), 1u);
    auto mode = db.prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode->exec());
    // In this mode SQLite cuts the journal file to zero length at the end of a transaction instead
    // of deleting it.
    EXPECT_EQ(mode->column_string("journal_mode"), "truncate");
}

TEST_F(SqliteWrapper, TransactionFlagFollowsTheCalls) {
    SQLite db(path(), kKey);
    EXPECT_EQ(db.isInTransaction(), 0);
    EXPECT_EQ(db.commit(), SQLITE_ERROR);  // nothing to commit; the flag is cleared all the same
    EXPECT_EQ(db.isInTransaction(), 0);
    EXPECT_EQ(db.begin(), SQLITE_OK);
    EXPECT_EQ(db.begin(), SQLITE_ERROR);  // nested BEGIN is refused, the flag is set anyway
    EXPECT_EQ(db.isInTransaction(), 1);
    // The refused second BEGIN left the first transaction open, so there is still something to
    // roll back.
    EXPECT_EQ(db.rollback(), SQLITE_OK);
    EXPECT_EQ(db.isInTransaction(), 0);

    db.prepare("CREATE TABLE t (x)")->exec();
    // A callback that returns false has its work rolled back without an exception; one that throws
    // is rolled back too, and the exception reaches the caller. Only the row 3 of the last
    // callback is left.
    db.transaction([&] {
        db.prepare("INSERT INTO t VALUES (1)")->exec();
        return false;
    });
    EXPECT_THROW(db.transaction([&]() -> bool {
        db.prepare("INSERT INTO t VALUES (2)")->exec();
        throw SQLiteError("stop");
    }),
                 SQLiteError);
    db.transaction([&] {
        db.prepare("INSERT INTO t VALUES (3)")->exec();
        return true;
    });
    auto rows = db.prepare("SELECT group_concat(x) AS xs FROM t");
    ASSERT_TRUE(rows->exec());
    EXPECT_EQ(rows->column_string("xs"), "3");

    // A COMMIT that fails (a deferred constraint checked there) is no success: rolled back, thrown.
    db.prepare("PRAGMA foreign_keys = ON")->exec();
    db.prepare("CREATE TABLE parent (id INTEGER PRIMARY KEY)")->exec();
    // Deferring the check lets the INSERT succeed, so the callback returns true and the failure
    // appears only at COMMIT.
    db.prepare("CREATE TABLE child (p REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)")->exec();
    EXPECT_THROW(db.transaction([&] {
        db.prepare("INSERT INTO child VALUES (7)")->exec();
        return true;
    }),
                 SQLiteError);
    // SQLite keeps the transaction open after such a failed COMMIT, so an explicit rollback is
    // needed. This asks SQLite itself rather than the wrapper's flag.
    EXPECT_EQ(sqlite3_get_autocommit(db.handle()), 1) << "nothing left open";
    auto children = db.prepare("SELECT count(*) AS n FROM child");
    ASSERT_TRUE(children->exec());
    EXPECT_EQ(children->column_int64("n"), 0);
}

TEST_F(SqliteWrapper, RegistryKeepsOneConnectionPerPathInsideATransaction) {
    SQLiteManager* registry = SQLiteManager::getInstance();
    SQLite* first = registry->open(path(), kKey);
    EXPECT_EQ(first->isInTransaction(), 1);
    // The path alone selects the connection; the key matters only when the file is really opened.
    EXPECT_EQ(registry->open(path(), "some-other-key-that-is-ignored!!"), first);
    EXPECT_EQ(registry->get(path()), first);
    EXPECT_EQ(registry->get(path("other.db")), nullptr);

    first->prepare("CREATE TABLE t (x)")->exec();
    registry->close(path());  // the open transaction is discarded
    EXPECT_EQ(registry->get(path()), nullptr);
    SQLite* again = registry->open(path(), kKey);
    EXPECT_NE(again->prepare("SELECT count(*) AS n FROM sqlite_master")->exec(), false);
    // The CREATE TABLE ran inside the transaction that open() had begun, so discarding it removed
    // the table as well. Work that must survive close() has to be committed first.
    EXPECT_EQ(thrownText([&] { again->prepare("SELECT * FROM t"); }), "no such table: t");
}

}  // namespace

namespace {

// The reference databases of the page codec, read through the wrapper.
TEST_F(SqliteWrapper, EveryCodecFixtureOpensThroughTheWrapper) {
    for (const std::string name :
         {"aes128_v31_p1024", "aes128_v31_p4096", "aes128_legacy_p1024", "aes128_legacy_p4096"}) {
        const std::string copy = path(name + ".db");
        // Each test run opens a copy, so the shared reference file is not touched by the
        // connection.
        std::filesystem::copy_file(kvlma::test::fixturePath("codec/" + name + ".db"), copy);
        SQLite db(copy, "0123456789abcdefghijklmnopqrstuv");
        auto ints = db.prepare("SELECT value FROM savedata_int WHERE key = ?");
        ints->bind_index(1, "gold");
        ASSERT_TRUE(ints->exec()) << name;
        EXPECT_EQ(ints->column_int("value"), 1234) << name;
        auto texts = db.prepare("SELECT key, value FROM savedata_text ORDER BY key");
        ASSERT_TRUE(texts->exec());
        EXPECT_EQ(texts->column_string("value"), "Héro") << name;
        // A further exec() moves the same statement to the next row, and ORDER BY fixes which text
        // comes first.
        ASSERT_TRUE(texts->exec());
        EXPECT_EQ(texts->column_string("value"), "abc-123") << name;
    }
    // This reopens a copy made by the loop above. A wrong key does not fail in the constructor but
    // at the first prepare() that needs the schema.
    SQLite wrong(path("aes128_v31_p1024.db"), kKey);
    EXPECT_EQ(thrownText([&] { wrong.prepare("SELECT * FROM savedata_int"); }), "file is not a database");
}

}  // namespace
