// Transactions bigger than SQLite's page cache: SQLite writes (spills) pages to the file before the
// commit, in any order, and on a new database before page 1 has ever been written.
#include <gtest/gtest.h>

#include <string>

#include "tests/sqlcodec/CodecTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using codectest::Db;
using kvlma::test::TempDirTest;

const std::string kKey = "test-key-for-the-codec-suite-001";

// About 4,000 pages of rows written by one transaction through a cache of 20 pages.
const char* kBigTransaction =
    "PRAGMA cache_size = 20;"
    "BEGIN;"
    "CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, body TEXT);"
    "CREATE INDEX IF NOT EXISTS t_body ON t (body);"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000)"
    "  INSERT INTO t (body) SELECT printf('%05d-', i) || hex(randomblob(200)) FROM n;"
    "COMMIT;";

struct SpillCase {
    const char* name;
    int pageSize;
    bool existingDatabase;  // the file already holds a committed table (so the journal has work)
};

class CodecSpill : public TempDirTest, public testing::WithParamInterface<SpillCase> {};

TEST_P(CodecSpill, BigTransactionCommitsAndReopens) {
    const SpillCase& c = GetParam();
    const auto path = tempPath() / "big.db";
    {
        Db db(path, kKey);
        ASSERT_EQ(db.exec("PRAGMA page_size = " + std::to_string(c.pageSize)), "");
        if (c.existingDatabase) {
            ASSERT_EQ(db.exec("CREATE TABLE keep (v TEXT); INSERT INTO keep VALUES ('before');"), "");
        }
        ASSERT_EQ(db.exec(kBigTransaction), "");
    }
    Db reopened(path, kKey);
    EXPECT_EQ(reopened.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(reopened.rows("SELECT count(*), min(substr(body, 1, 5)), max(substr(body, 1, 5)) FROM t"),
              std::vector<std::string>{"6000|00001|06000"});
    if (c.existingDatabase) {
        EXPECT_EQ(reopened.rows("SELECT v FROM keep"), std::vector<std::string>{"before"});
    }
}

class CodecSpillRollback : public TempDirTest {};

// A big transaction that is rolled back takes its spilled pages back out of the file: the rollback
// reads the (encrypted) journal images over them.
TEST_F(CodecSpillRollback, SpilledPagesOfARolledBackTransactionLeaveNoTrace) {
    const auto path = tempPath() / "big.db";
    {
        Db db(path, kKey);
        ASSERT_EQ(db.exec("PRAGMA page_size = 1024; CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT);"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                          "  INSERT INTO t (body) SELECT 'old-' || i FROM n;"),
                  "");
        ASSERT_EQ(db.exec("PRAGMA cache_size = 20; BEGIN; UPDATE t SET body = 'new-' || id;"
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                          "  INSERT INTO t (body) SELECT hex(randomblob(200)) FROM n;"
                          "ROLLBACK;"),
                  "");
    }
    Db reopened(path, kKey);
    EXPECT_EQ(reopened.rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    EXPECT_EQ(reopened.rows("SELECT count(*), min(body), max(body) FROM t"),
              std::vector<std::string>{"500|old-1|old-99"});
}

INSTANTIATE_TEST_SUITE_P(Codec, CodecSpill,
                         testing::Values(SpillCase{"NewDb1024", 1024, false}, SpillCase{"NewDb4096", 4096, false},
                                         SpillCase{"ExistingDb1024", 1024, true},
                                         SpillCase{"ExistingDb4096", 4096, true}),
                         [](const testing::TestParamInfo<SpillCase>& info) { return std::string(info.param.name); });

}  // namespace
