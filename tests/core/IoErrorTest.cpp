// The save store and the request queue on a failing disk: the N-th write, sync or truncate fails
// (N = 1, 2, 3, ... until the operation runs through without reaching N). Each time the failure is
// reported, the file holds the last committed state whole, nothing the caller still holds is lost
// (the next flush after the fault clears writes every key), and the database passes integrity_check.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "game/core/AppSetting.h"
#include "tests/core/IoErrorVfs.h"
#include "tests/core/SaveDataTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using ioerror::Op;
using savetest::FreshStore;
using savetest::SaveStoreTest;
using BigInt = SaveDataManager::BigInt;

struct FaultCase {
    const char* name;
    Op op;
    bool persistent;
};

const FaultCase kCases[] = {
    {"WriteFailsFromN", Op::Write, true},       {"WriteFailsOnceAtN", Op::Write, false},
    {"SyncFailsFromN", Op::Sync, true},         {"SyncFailsOnceAtN", Op::Sync, false},
    {"TruncateFailsFromN", Op::Truncate, true}, {"TruncateFailsOnceAtN", Op::Truncate, false},
};

// The suite's query helper, for the free functions below.
struct Db : SaveStoreTest {
    using SaveStoreTest::query;
};

constexpr int kMaxN = 400;  // far more calls than one flush makes; reaching it is a test failure

class IoError : public SaveStoreTest, public testing::WithParamInterface<FaultCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(ioerror::install()) << "the codec was registered before the failing disk";
        SaveStoreTest::SetUp();
    }
    void TearDown() override { ioerror::plan().clear(); }

    // A fresh writable folder with save.db and request_queue.db created and committed.
    void freshFolder(int n) {
        const std::filesystem::path folder = tempPath() / ("n" + std::to_string(n));
        std::filesystem::create_directories(folder);
        engine::FileUtils::getInstance()->setWritablePath(folder.string() + "/");
        AppSetting::initSaveDb();
        ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    }

    static std::string integrity(const std::string& path) {
        const auto rows = query(path, "PRAGMA integrity_check");
        return rows.empty() ? "no answer" : rows.front();
    }
};

// ---- the save store's flush ------------------------------------------------------------------

// A generation of values for every key: generation 0 is committed before the fault, 1 is the flush
// that meets it. Generation 1 also adds keys the file has never held.
struct SaveValues {
    static std::string intKey(int i) { return "int_key_" + std::to_string(i); }
    static std::string textKey(int i) { return "text_key_" + std::to_string(i); }
    static std::string bigKey(int i) { return "big_key_" + std::to_string(i); }
    static int keys(int generation) { return generation == 0 ? 60 : 90; }

    static int intValue(int i, int generation) { return i * 1000 + generation; }
    static std::string textValue(int i, int generation) {
        return "generation " + std::to_string(generation) + " of text " + std::to_string(i) + std::string(120, 'x');
    }
    static BigInt bigValue(int i, int generation) {
        return BigInt("123456789000000000000") * (i + 1) + generation * 1000000000000LL;  // 9 leading digits kept
    }

    static void set(SaveDataManager& s, int generation) {
        for (int i = 0; i < keys(generation); ++i) {
            s.set(intKey(i), intValue(i, generation));
            s.set(textKey(i), textValue(i, generation));
            s.set(bigKey(i), bigValue(i, generation));
        }
    }

    // The two rows a big value is stored as: its first nine digits and the count of dropped ones.
    static std::pair<std::string, std::string> bigRows(int i, int generation) {
        const std::string digits = bigValue(i, generation).str();
        return {digits.substr(0, 9), std::to_string(digits.size() - 9)};
    }

    // Which generation the file holds, read by a connection of its own as the next launch would
    // (it rolls back a hot journal left by a failed commit): 0 or 1 when whole, -1 when mixed.
    static int generationOnDisk(const std::string& path) {
        std::map<std::string, std::string> ints, texts;
        for (const std::string& row : Db::query(path, "SELECT key || '=' || value FROM savedata_int"))
            ints[row.substr(0, row.find('='))] = row.substr(row.find('=') + 1);
        for (const std::string& row : Db::query(path, "SELECT key || '=' || value FROM savedata_text"))
            texts[row.substr(0, row.find('='))] = row.substr(row.find('=') + 1);
        auto holds = [&](int g) {
            for (int i = 0; i < keys(1); ++i) {
                const bool present = i < keys(g);
                const auto intRow = ints.find(intKey(i));
                const auto textRow = texts.find(textKey(i));
                const auto mantissa = ints.find(bigKey(i));
                const auto exponent = ints.find(bigKey(i) + "_mult");
                if (!present) {
                    if (intRow != ints.end() || textRow != texts.end() || mantissa != ints.end()) return false;
                    continue;
                }
                if (intRow == ints.end() || intRow->second != std::to_string(intValue(i, g))) return false;
                if (textRow == texts.end() || textRow->second != textValue(i, g)) return false;
                const auto [m, e] = bigRows(i, g);
                if (mantissa == ints.end() || exponent == ints.end() || mantissa->second != m || exponent->second != e)
                    return false;
            }
            return true;
        };
        if (holds(0)) return 0;
        if (holds(1)) return 1;
        return -1;
    }
};

TEST_P(IoError, SaveFlushReportsTheFaultLosesNoKeyAndLeavesASoundFile) {
    const FaultCase& c = GetParam();
    kvlma::test::LogCapture quiet;
    int n = 1;
    for (; n <= kMaxN; ++n) {
        SCOPED_TRACE(std::string(ioerror::opName(c.op)) + " number " + std::to_string(n));
        freshFolder(n);
        if (HasFatalFailure()) return;
        FreshStore s;
        SaveValues::set(s, 0);
        ASSERT_EQ(s.confirmSQLite(), SQLITE_OK);

        SaveValues::set(s, 1);
        ioerror::plan().arm(c.op, n, c.persistent);
        const int rc = s.confirmSQLite();
        const bool fired = ioerror::plan().fired > 0;
        ioerror::plan().clear();
        if (!fired) {
            EXPECT_EQ(rc, SQLITE_OK);
            break;  // the flush made fewer than n such calls: every n has been tried
        }

        if (rc == SQLITE_OK) {
            // A fault SQLite could absorb (a failed truncate of a journal after the commit, say)
            // must still leave the new generation durable.
            EXPECT_EQ(SaveValues::generationOnDisk(savePath()), 1);
        } else {
            // Reported: the file holds one whole generation.
            const int onDisk = SaveValues::generationOnDisk(savePath());
            EXPECT_TRUE(onDisk == 0 || onDisk == 1) << "the file mixes the two generations";
            EXPECT_EQ(integrity(savePath()), "ok");
            // The next flush writes every key the store still holds dirty.
            ASSERT_EQ(s.confirmSQLite(), SQLITE_OK);
            EXPECT_EQ(SaveValues::generationOnDisk(savePath()), 1);
        }
        EXPECT_EQ(integrity(savePath()), "ok");
        SQLiteManager::getInstance()->close(savePath());
        if (HasFailure()) return;
    }
    EXPECT_LE(n, kMaxN);
    EXPECT_GT(n, 1) << "the flush made no " << ioerror::opName(c.op) << " at all";
}

// ---- the request queue -----------------------------------------------------------------------

std::vector<std::string> queueIds(const std::string& path) {
    return Db::query(path, "SELECT id || ':' || kind || ':' || length(query) FROM request_queue ORDER BY id");
}

TEST_P(IoError, QueuePushAndDeleteReportTheFaultAndKeepTheQueueWhole) {
    const FaultCase& c = GetParam();
    kvlma::test::LogCapture quiet;
    const RequestQueueMap query{{"token", "abc"}, {"note", std::string(300, 'q')}};
    bool pushDone = false;
    bool deleteDone = false;
    for (int n = 1; n <= kMaxN && !(pushDone && deleteDone); ++n) {
        SCOPED_TRACE(std::string(ioerror::opName(c.op)) + " number " + std::to_string(n));
        freshFolder(n);
        if (HasFatalFailure()) return;
        SaveDataManager* s = store();
        const std::string path = KvlAPI::getRequestQueueDbPath();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(s->pushRequestQueue("Diamond", "post", "http://127.0.0.1/" + std::to_string(i), query, {},
                                            "2026-01-01 00:00:00"));
        const std::vector<std::string> before = queueIds(path);
        ASSERT_EQ(before.size(), 5u);

        // Push: reported and absent, or done.
        if (!pushDone) {
            ioerror::plan().arm(c.op, n, c.persistent);
            const bool failed =
                !s->pushRequestQueue("UserUpdate", "post", "http://127.0.0.1/new", query, {}, "2026-01-01 00:00:01");
            const bool fired = ioerror::plan().fired > 0;
            ioerror::plan().clear();
            auto after = queueIds(path);
            if (!fired) pushDone = true;
            if (failed) {
                EXPECT_TRUE(fired);
                EXPECT_EQ(after, before) << "a push reported as failed left a row behind";
                EXPECT_EQ(integrity(path), "ok");
                EXPECT_TRUE(s->pushRequestQueue("UserUpdate", "post", "http://127.0.0.1/new", query, {},
                                                "2026-01-01 00:00:01"));
                after = queueIds(path);
            }
            EXPECT_EQ(after.size(), 6u);
            EXPECT_EQ(integrity(path), "ok");
        }

        // Delete of the oldest: reported and still there, or gone.
        if (!deleteDone) {
            const auto first = s->getFirstRequestQueue();
            ASSERT_TRUE(first.has_value());
            const std::int64_t id = std::stoll(std::get<0>(*first).at("id"));
            const std::vector<std::string> queued = queueIds(path);
            ioerror::plan().arm(c.op, n, c.persistent);
            const bool failed = !s->deleteRequestQueue(id);
            const bool fired = ioerror::plan().fired > 0;
            ioerror::plan().clear();
            auto after = queueIds(path);
            if (!fired) deleteDone = true;
            if (failed) {
                EXPECT_TRUE(fired);
                EXPECT_EQ(after, queued) << "a delete reported as failed removed the row";
                EXPECT_EQ(integrity(path), "ok");
                EXPECT_TRUE(s->deleteRequestQueue(id));
                after = queueIds(path);
            }
            EXPECT_EQ(after, std::vector<std::string>(queued.begin() + 1, queued.end()));
            EXPECT_EQ(integrity(path), "ok");
        }
        if (HasFailure()) return;
    }
    EXPECT_TRUE(pushDone && deleteDone);
}

INSTANTIATE_TEST_SUITE_P(Core, IoError, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
