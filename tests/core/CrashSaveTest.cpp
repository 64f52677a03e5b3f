// The save file survives the process being killed at any moment: a child process flushes the save
// store in a loop and is killed with SIGKILL at random moments; after each kill the file must open,
// pass the integrity check and hold exactly the last flush that committed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "game/core/AppSetting.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/online/KvlAPI.h"
#include "tests/support/TempDir.h"

namespace {

using BigInt = SaveDataManager::BigInt;

const std::string kKey = "crash-test-save-key-000000000001";
constexpr int kKills = 200;
constexpr int kKeysPerKind = 30;

// What the child tells the parent, one record per write (atomic on a pipe).
struct Message {
    char tag;        // 'B' a flush begins, 'C' it committed, 'E' it failed
    std::int32_t n;  // the flush number
};

BigInt bigOf(std::int64_t n) { return BigInt(n) * boost::multiprecision::pow(BigInt(10), 12); }

[[noreturn]] void runChild(int pipeOut) {
    engine::setLogSink([](const std::string&) {});
    SaveDataManager* store = SaveDataManager::getInstance();
    store->setDatabaseKey(kKey);
    AppSetting::initSaveDb();
    for (int n = store->get("flush_no", 0) + 1;; ++n) {
        for (int k = 0; k < kKeysPerKind; ++k) {
            store->set("int_" + std::to_string(k), n);
            store->set("text_" + std::to_string(k), "flush " + std::to_string(n));
            store->set("big_" + std::to_string(k), bigOf(n));
        }
        store->set("flush_no", n);
        Message begin{'B', n};
        if (write(pipeOut, &begin, sizeof begin) != sizeof begin) _exit(4);
        const int rc = store->confirmSQLite();
        Message end{rc == SQLITE_OK ? 'C' : 'E', n};
        if (write(pipeOut, &end, sizeof end) != sizeof end) _exit(4);
        if (rc != SQLITE_OK) _exit(3);
    }
}

// The flush the file holds after recovery (0 for a save that was never flushed), checked to be one
// whole flush: every key of it carries the same number.
int flushInFile(const std::string& path) {
    SQLite db(path, kKey);
    auto check = db.prepare("PRAGMA integrity_check");
    EXPECT_TRUE(check->exec());
    EXPECT_EQ(check->column_string("integrity_check"), "ok");

    auto tables = db.prepare("SELECT count(*) AS n FROM sqlite_master WHERE name = 'savedata_int'");
    tables->exec();
    if (tables->column_int("n") == 0) return 0;

    auto flushNo = db.prepare("SELECT value FROM savedata_int WHERE key = 'flush_no'");
    if (!flushNo->exec()) return 0;
    const int n = flushNo->column_int("value");

    auto ints = db.prepare("SELECT count(*) AS n FROM savedata_int WHERE key LIKE 'int_%' AND value = ?");
    ints->bind_index(1, n);
    ints->exec();
    EXPECT_EQ(ints->column_int("n"), kKeysPerKind) << "flush " << n << " is not whole";

    auto texts = db.prepare("SELECT count(*) AS n FROM savedata_text WHERE key LIKE 'text_%' AND value = ?");
    texts->bind_index(1, "flush " + std::to_string(n));
    texts->exec();
    EXPECT_EQ(texts->column_int("n"), kKeysPerKind) << "flush " << n << " is not whole";

    for (int k = 0; k < kKeysPerKind; ++k) {
        auto big = db.prepare(
            "SELECT (SELECT value FROM savedata_int WHERE key = ?1) AS m, "
            "(SELECT value FROM savedata_int WHERE key = ?1 || '_mult') AS e");
        big->bind_index(1, "big_" + std::to_string(k));
        big->exec();
        EXPECT_EQ(SaveDataManager::decodeBig(big->column_int("m"), big->column_int("e")), bigOf(n)) << k;
    }
    return n;
}

class CrashSave : public kvlma::test::TempDirTest {};

TEST_F(CrashSave, EveryKillLeavesTheLastCommittedFlush) {
    engine::FileUtils::getInstance()->setWritablePath(tempDir());
    const std::string path = KvlAPI::getSaveDbPath();
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> delayMicros(0, 25'000);

    int inFile = 0;         // the flush the file held after the previous kill
    int killsInCommit = 0;  // kills that landed between a flush's start and its commit
    for (int kill = 0; kill < kKills; ++kill) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            runChild(fds[1]);
        }
        close(fds[1]);
        Message last{'-', inFile};
        int committed = inFile;
        auto take = [&](const Message& m) {
            last = m;
            if (m.tag == 'C') committed = m.n;
        };
        // Every other kill waits until the child is flushing, so that on a loaded machine, where
        // opening the database can take longer than the longest delay, kills still land inside
        // flushes; the others may land anywhere, opening and hot-journal recovery included.
        Message m{};
        if (kill % 2 == 1 && read(fds[0], &m, sizeof m) == sizeof m) {
            ASSERT_NE(m.tag, 'E') << "flush " << m.n << " failed";
            take(m);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself, status " << status;

        while (read(fds[0], &m, sizeof m) == sizeof m) {
            ASSERT_NE(m.tag, 'E') << "flush " << m.n << " failed";
            take(m);
        }
        close(fds[0]);

        const int now = flushInFile(path);
        if (last.tag == 'B') {
            // Killed during the flush: it either committed whole or not at all.
            EXPECT_TRUE(now == committed || now == last.n) << "kill " << kill << ": file holds " << now;
            ++killsInCommit;
        } else {
            EXPECT_EQ(now, committed) << "kill " << kill;
        }
        if (::testing::Test::HasFailure()) return;
        inFile = now;
    }
    EXPECT_GT(inFile, 0);
    EXPECT_GT(killsInCommit, kKills / 10) << "too few kills landed in the middle of a flush";
    RecordProperty("kills_in_commit", killsInCommit);
    RecordProperty("last_flush", inFile);
}

}  // namespace
