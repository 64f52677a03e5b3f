// The save store when its file or its disk fails during play: a damaged save.db is never written
// into again (reads answer the cache), a failed read answers the cache and stops the writes, a
// damaged request queue costs its requests only, and a full disk keeps each failing flush as cheap
// as one flush, is logged at a bounded rate and is reported (and its end too) to whoever listens:
// the runner says it on standard error.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/SaveStateReport.h"
#include "engine/base/Clock.h"
#include "game/core/AppSetting.h"
#include "game/core/SaveKeys.h"
#include "game/online/SaveDbFile.h"
#include "tests/core/IoErrorVfs.h"
#include "tests/core/SaveDataTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SaveDamage.h"

namespace {

using BigInt = SaveDataManager::BigInt;
using kvlma::test::LogCapture;
using kvlma::test::readFile;
using savetest::FreshStore;
using savetest::SaveStoreTest;
using Events = std::vector<std::pair<bool, std::string>>;

constexpr int kFillers = 50;

class SaveFault : public SaveStoreTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(ioerror::install()) << "the codec was registered before the failing disk";
        SaveStoreTest::SetUp();
        AppSetting::initSaveDb();
        SaveDataManager* s = store();
        s->set(SaveKeys::LEVEL, 7);
        s->setGold(BigInt(1234));
        s->set(SaveKeys::TOKEN, "abc-123");
        for (int i = 0; i < kFillers; ++i) s->set("filler_" + std::to_string(i), i);
        ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
        s->setFlushStateListener(
            [this](bool writing, const std::string& reason) { events.emplace_back(writing, reason); });
    }
    void TearDown() override {
        ioerror::plan().clear();
        engine::setClock(nullptr);
    }

    Events events;
};

// ---- a damaged file ----------------------------------------------------------------------------

enum class Meets { Read, Flush };

struct DamageCase {
    const char* name;
    savedamage::Kind damage;
    Meets meets;
};

class SaveDamagedDuringPlay : public SaveFault, public testing::WithParamInterface<DamageCase> {};

TEST_P(SaveDamagedDuringPlay, IsNeverWrittenIntoAndTheCacheAnswers) {
    const DamageCase& c = GetParam();
    SaveDataManager* s = store();
    // The file is damaged behind the running game; the next access opens it afresh.
    closeSaveConnection();
    kvlma::test::writeFile(savePath(), savedamage::damage(readFile(savePath()), c.damage));
    const std::string damaged = readFile(savePath());

    LogCapture log;
    if (c.meets == Meets::Read) {
        // A row that must be fetched from the file: the cached value answers.
        EXPECT_EQ(s->get("filler_3", -1, SaveDataManager::READ_DATABASE), 3);
    } else {
        s->set(SaveKeys::LEVEL, 8);
        EXPECT_EQ(s->confirmSQLite() & 0xff, SQLITE_CORRUPT);
    }
    EXPECT_TRUE(s->isSaveDbDamaged());
    EXPECT_FALSE(s->isWriting());
    EXPECT_TRUE(log.contains("nothing more is written into " + savePath()));

    // The game goes on from the cache; nothing reaches the file any more.
    EXPECT_EQ(s->get("filler_4", -1, SaveDataManager::READ_DATABASE), 4);
    EXPECT_EQ(s->get("never_stored", 5), 5);
    for (int i = 0; i < 3; ++i) {
        s->set(SaveKeys::LEVEL, 9 + i);
        s->setGold(BigInt(99) + i);
        EXPECT_EQ(s->confirmSQLite(), SQLITE_CORRUPT);
    }
    EXPECT_EQ(s->get(SaveKeys::LEVEL, 1), 11);
    EXPECT_EQ(s->getGold(), 101);
    EXPECT_TRUE(readFile(savePath()) == damaged) << "the damaged file was written into";
    EXPECT_EQ(SaveDbFile::takeSnapshot(), nullptr) << "a damaged file must not go out as the backup";

    ASSERT_EQ(events.size(), 1u);
    EXPECT_FALSE(events[0].first);
    EXPECT_TRUE(events[0].second.starts_with("the save file is damaged (")) << events[0].second;
}

const DamageCase kDamageCases[] = {
    {"ARowReadMeetsADamagedPage", savedamage::Kind::FlipInPage2, Meets::Read},
    {"AFlushMeetsADamagedPage", savedamage::Kind::ZeroedPage2, Meets::Flush},
    {"AReadMeetsAFileThatIsNoDatabase", savedamage::Kind::FlipInPage1, Meets::Read},
    {"AFlushMeetsATruncatedFile", savedamage::Kind::Truncated, Meets::Flush},
};

INSTANTIATE_TEST_SUITE_P(Core, SaveDamagedDuringPlay, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// ---- a read fault of the disk ------------------------------------------------------------------

// The file is sound but a read fails: the game goes on from the cache, and nothing it holds from
// then on is written back (a level counted up from a default would overwrite the player's own).
TEST_F(SaveFault, AFailedReadAnswersTheCacheAndStopsTheWritesForTheRun) {
    SaveDataManager* s = store();
    closeSaveConnection();
    s->getSQLite();  // opened and keyed before the disk fails

    LogCapture log;
    ioerror::plan().arm(ioerror::Op::Read, 1, true);
    ioerror::plan().mainDbOnly = true;
    EXPECT_EQ(s->get("filler_3", -1, SaveDataManager::READ_DATABASE), 3);  // the cached value
    EXPECT_EQ(s->get("written_elsewhere", 5), 5);                          // the default, not kept
    EXPECT_GT(ioerror::plan().fired, 0);
    ioerror::plan().clear();
    EXPECT_TRUE(log.contains("save data read of filler_3 failed: disk I/O error"));
    EXPECT_FALSE(s->isSaveDbDamaged());
    EXPECT_FALSE(s->isWriting());
    EXPECT_EQ(events, (Events{{false, "a read of the save failed (disk I/O error)"}}));

    // The file is read again once it answers...
    {
        FreshStore other;
        other.set("written_elsewhere", 6);
        ASSERT_EQ(other.confirmSQLite(), SQLITE_OK);
    }
    EXPECT_EQ(s->get("written_elsewhere", 5), 6);
    // ...but not written.
    const std::string before = readFile(savePath());
    s->set(SaveKeys::LEVEL, 8);
    EXPECT_EQ(s->confirmSQLite() & 0xff, SQLITE_IOERR);
    EXPECT_TRUE(readFile(savePath()) == before);
    closeSaveConnection();
    EXPECT_EQ(FreshStore().get(SaveKeys::LEVEL, 1), 7);
    EXPECT_EQ(events.size(), 1u);
}

// ---- the request queue ---------------------------------------------------------------------------

TEST_F(SaveFault, ADamagedRequestQueueCostsTheRequestNotTheGame) {
    SaveDataManager* s = store();
    ASSERT_TRUE(s->pushRequestQueue("Diamond", "post", "http://127.0.0.1/a", {}, {}, "2026-01-01 00:00:00"));
    const std::string path = KvlAPI::getRequestQueueDbPath();
    kvlma::test::writeFile(path, savedamage::damage(readFile(path), savedamage::Kind::FlipInPage1));

    LogCapture log;
    EXPECT_FALSE(s->pushRequestQueue("Diamond", "post", "http://127.0.0.1/b", {}, {}, ""));
    EXPECT_FALSE(s->getFirstRequestQueue().has_value());
    EXPECT_FALSE(s->deleteRequestQueue(1));
    EXPECT_TRUE(log.contains("request queue: a Diamond request was not stored: "));
    EXPECT_TRUE(log.contains("request queue: cannot be read: "));
    EXPECT_TRUE(log.contains("request queue: request 1 was not removed: "));
    EXPECT_TRUE(s->isWriting()) << "the save data goes on being written";
}

// ---- a full disk -------------------------------------------------------------------------------

// Counts the statements SQLite compiles on a connection (a re-compilation after a schema change
// counts too): the authorizer is asked while a statement is prepared, never while it runs.
int countCompiles(void* counter, int action, const char*, const char*, const char*, const char*) {
    if (action == SQLITE_INSERT || action == SQLITE_UPDATE) ++*static_cast<int*>(counter);
    return SQLITE_OK;
}

TEST_F(SaveFault, AFullDiskCostsWhatOneFlushCostsIsToldOnceAndItsEndToo) {
    SaveDataManager* s = store();
    auto clock = std::make_shared<engine::ManualClock>();
    engine::setClock(clock);
    std::ostringstream err;
    reportSaveStateOn(err);  // the runner's listener, in place of the fixture's
    int compiles = 0;
    sqlite3_set_authorizer(s->getSQLite()->handle(), countCompiles, &compiles);

    // The disk fills: what the file holds can be rewritten, but it cannot grow. A new key with a
    // long text needs a new page, so every flush runs all its writes and fails at the commit.
    ioerror::plan().arm(ioerror::Op::Write, 1, true);
    ioerror::plan().code = SQLITE_FULL;
    ioerror::plan().mainDbOnly = true;
    ioerror::plan().growOnly = true;
    s->set("note", std::string(6000, 'n'));

    constexpr int kSeconds = 150;
    constexpr int kFramesPerSecond = 30;
    LogCapture log;
    std::size_t goldLinesInLastFlush = 0;
    int compilesAfterFirstFlush = 0;
    for (int second = 0; second < kSeconds; ++second) {
        for (int frame = 0; frame < kFramesPerSecond; ++frame) {
            s->setGold(BigInt(second * kFramesPerSecond + frame));
            s->set(SaveKeys::STAGE, frame % 11 + 1);
        }
        const std::size_t linesBefore = log.lines().size();
        ASSERT_EQ(s->confirmSQLite(), SQLITE_FULL) << "second " << second;
        std::size_t goldLines = 0;
        const auto lines = log.lines();
        for (std::size_t i = linesBefore; i < lines.size(); ++i) goldLines += lines[i].ends_with(", gold") ? 1 : 0;
        goldLinesInLastFlush = goldLines;
        if (second == 0) compilesAfterFirstFlush = compiles;
        clock->advanceSeconds(1);
    }
    // The keys set during the fault are written once each per flush, plus one second's new sets;
    // the statements were compiled for the first flush and at most once more per flush after it.
    EXPECT_LE(goldLinesInLastFlush, static_cast<std::size_t>(kFramesPerSecond + 1));
    EXPECT_LE(compiles - compilesAfterFirstFlush, 4 * (kSeconds - 1));
    EXPECT_LE(compilesAfterFirstFlush, 4);
    // Logged at once, then about once a minute with the count.
    std::size_t failureLines = 0;
    for (const std::string& line : log.lines()) failureLines += line.starts_with("save data flush failed") ? 1 : 0;
    EXPECT_EQ(failureLines, 3u);
    EXPECT_TRUE(log.contains("save data flush failed: database or disk is full"));
    EXPECT_TRUE(log.contains("save data flush failed again (121 failed flushes in a row): database or disk is full"));
    EXPECT_FALSE(s->isWriting());
    EXPECT_EQ(err.str(), "kvlma: the save is no longer being written: database or disk is full\n");

    // Room again: the next flush writes everything the store holds.
    ioerror::plan().clear();
    s->setGold(BigInt(424242));
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    EXPECT_TRUE(s->isWriting());
    EXPECT_TRUE(log.contains("save data written again after 150 failed flushes"));
    EXPECT_EQ(err.str(),
              "kvlma: the save is no longer being written: database or disk is full\n"
              "kvlma: the save is being written again\n");
    closeSaveConnection();
    FreshStore next;
    EXPECT_EQ(next.getGold(), 424242);
    EXPECT_EQ(next.get("note", std::string()), std::string(6000, 'n'));
    EXPECT_EQ(next.get(SaveKeys::STAGE, 0), (kFramesPerSecond - 1) % 11 + 1);
    EXPECT_EQ(query(savePath(), "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
}

}  // namespace
