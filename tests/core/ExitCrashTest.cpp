// A process that ends while a registered connection holds an uncommitted write: the exit must be
// clean (no crash in the codec after the crypto library shut down) and the file must hold only what
// was committed.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "game/core/SQLite.h"
#include "game/core/SQLiteManager.h"
#include "tests/support/TempDir.h"

namespace {

using kvlma::test::TempDirTest;

const std::string kKey = "test-key-for-the-exit-test-00001";

int countRows(SQLite& db) {
    auto stmt = db.prepare("SELECT count(*) AS n FROM t");
    stmt->exec();
    return stmt->column_int("n");
}

// The child's side, run only when the test above starts it. Its connection is registered in the
// registry and, as a connection kept in a static would be, also closed by an exit handler that was
// registered before the crypto library started: so it rolls back (reading its journal through the
// codec) after the crypto library's own exit handler has run.

TEST(ExitCrashChild, WritesWithoutCommitAndExits) {
    const char* path = std::getenv("KVLMA_EXIT_CHILD_DB");
    if (path == nullptr) GTEST_SKIP() << "started by ExitCrash only";
    const bool newDatabase = std::string(std::getenv("KVLMA_EXIT_CHILD_NEW")) == "1";
    const bool bigWrite = std::string(std::getenv("KVLMA_EXIT_CHILD_BIG")) == "1";
    std::atexit([] { SQLiteManager::getInstance()->close(std::getenv("KVLMA_EXIT_CHILD_DB")); });
    SQLite* db = SQLiteManager::getInstance()->open(path, kKey);
    if (newDatabase) db->prepare("CREATE TABLE t (v TEXT)")->exec();
    if (bigWrite) {
        sqlite3_exec(db->handle(), "PRAGMA cache_size = 10", nullptr, nullptr, nullptr);
        db->prepare(
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
              " INSERT INTO t SELECT hex(randomblob(100)) FROM n")
            ->exec();
    } else {
        db->prepare("INSERT INTO t VALUES ('uncommitted')")->exec();
    }
    std::exit(0);  // the normal end of a process: exit handlers and static destructors run
}

struct ExitCase {
    const char* name;
    bool newDatabase;  // the uncommitted write is the file's very first transaction
    bool bigWrite;     // the write spills pages into the file before the exit
};

class ExitCrash : public TempDirTest, public testing::WithParamInterface<ExitCase> {};

TEST_P(ExitCrash, UncommittedWriteAtExitEndsCleanlyAndIsDiscarded) {
    const ExitCase& c = GetParam();
    const std::string path = (tempPath() / "save.db").string();
    if (!c.newDatabase) {
        SQLite db(path, kKey);
        ASSERT_EQ(db.prepare("CREATE TABLE t (v TEXT)")->exec(), false);
        ASSERT_EQ(db.prepare("INSERT INTO t VALUES ('committed')")->exec(), false);
    }

    // A fresh process (not a fork of this one), so the crypto library starts there as in the game.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        setenv("KVLMA_EXIT_CHILD_DB", path.c_str(), 1);
        setenv("KVLMA_EXIT_CHILD_NEW", c.newDatabase ? "1" : "0", 1);
        setenv("KVLMA_EXIT_CHILD_BIG", c.bigWrite ? "1" : "0", 1);
        execl(self.c_str(), self.c_str(), "--gtest_filter=ExitCrashChild.*", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);

    SQLite db(path, kKey);
    auto check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check->exec());
    EXPECT_EQ(check->column_string("integrity_check"), "ok");
    if (c.newDatabase) {
        EXPECT_THROW(db.prepare("SELECT count(*) FROM t"), SQLiteError);  // the table was never committed
    } else {
        EXPECT_EQ(countRows(db), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Core, ExitCrash,
                         testing::Values(ExitCase{"SmallWrite", false, false}, ExitCase{"BigWrite", false, true},
                                         ExitCase{"NewDatabase", true, false},
                                         ExitCase{"NewDatabaseBigWrite", true, true}),
                         [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.name); });

}  // namespace
