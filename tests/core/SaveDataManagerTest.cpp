// The save store over a real encrypted save.db in a temp folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/base/Random.h"
#include "game/core/AppSetting.h"
#include "game/core/EventManager.h"
#include "game/core/SaveKeys.h"
#include "tests/core/SaveDataTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using BigInt = SaveDataManager::BigInt;
using kvlma::test::LogCapture;
using savetest::FreshStore;
using savetest::SaveStoreTest;

class SaveData : public SaveStoreTest {
protected:
    // The base set-up must run before initSaveDb, which creates the file in the temp folder with
    // the test key. The flush then shows that the store can write, and a failure ends the set-up.
    void SetUp() override {
        SaveStoreTest::SetUp();
        AppSetting::initSaveDb();
        ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    }
};

TEST_F(SaveData, AFreshSaveAnswersTheCatalogueDefaults) {
    SaveDataManager* s = store();
    EXPECT_EQ(s->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL), 1);
    EXPECT_EQ(s->get(SaveKeys::PLAYER_LEVEL, SaveKeys::DEFAULT_PLAYER_LEVEL), 1);
    EXPECT_EQ(s->getEffectLevel(), 2);
    EXPECT_EQ(s->getAchievementProgress(2), 1);
    EXPECT_EQ(s->getAchievementProgress(3), 0);
    EXPECT_EQ(s->getMaxMissonSinceStart(), 1);
    EXPECT_EQ(s->getToken(), "");
    EXPECT_TRUE(s->isFirstBoot());
    // A missing initial score is an empty optional, so it can be told apart from a stored score of
    // 0.
    EXPECT_FALSE(s->getRankingInitialScore(1).has_value());
    // One second before the epoch stands for a time that was never set.
    EXPECT_EQ(s->getTimePoint(SaveKeys::withId(SaveKeys::TIME_POINT_, 3)).time_since_epoch(), std::chrono::seconds(-1));
    EXPECT_EQ(s->getBackGroundStartTime().time_since_epoch(), std::chrono::seconds(-1));
    // Flushed after all the reads above: had one of them marked its default for writing, a row
    // would turn up in the count.
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    EXPECT_EQ(query(savePath(), "SELECT count(*) FROM savedata_int"), (std::vector<std::string>{"0"}));
}

TEST_F(SaveData, ReadModes) {
    SaveDataManager* s = store();
    // READ_CACHED caches the default of a missing key.
    EXPECT_EQ(s->get("a", 0, SaveDataManager::READ_CACHED), 0);
    // The 0 cached by the line before wins over the new default 5.
    EXPECT_EQ(s->get("a", 5, SaveDataManager::READ_CACHED), 0);
    // READ_CACHED_NO_DEFAULT does not (a hero name read with two language defaults).
    EXPECT_EQ(s->getWithId(SaveKeys::NPC_NAME_, std::string("ヒーロー"), 1, SaveDataManager::READ_CACHED_NO_DEFAULT),
              "ヒーロー");
    // The first default was not kept, so the caller's new one answers. With plain READ_CACHED the
    // name would stay in the first language.
    EXPECT_EQ(s->getWithId(SaveKeys::NPC_NAME_, std::string("Hero"), 1, SaveDataManager::READ_CACHED_NO_DEFAULT),
              "Hero");
    // READ_DATABASE leaves the cache alone on a miss, and sees only flushed values.
    EXPECT_EQ(s->get("b", 3, SaveDataManager::READ_DATABASE), 3);
    // The 3 returned above was not cached, otherwise it would answer here too.
    EXPECT_EQ(s->get("b", 4, SaveDataManager::READ_CACHED), 4);
    // READ_OR_CREATE stores the default at the next flush.
    EXPECT_EQ(s->getLanguageType(9), 9);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    // The only row is the created one. The defaults that were merely cached for a and b are not
    // written.
    EXPECT_EQ(query(savePath(), "SELECT key, value FROM savedata_int ORDER BY key"),
              (std::vector<std::string>{"language_type|9"}));
    // The stored 9 beats the new default.
    EXPECT_EQ(s->getLanguageType(1), 9);

    // A key written behind the cache (another connection) shows through READ_DATABASE only.
    s->set("c", 1);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    // The statement goes past the store's set methods, so the cache still holds 1 while the table
    // holds 2.
    s->getSQLite()->prepare("UPDATE savedata_int SET value = 2 WHERE key = 'c'")->exec();
    EXPECT_EQ(s->get("c", 0, SaveDataManager::READ_CACHED), 1);
    EXPECT_EQ(s->get("c", 0, SaveDataManager::READ_DATABASE), 2);
    // The READ_DATABASE call before this one also refreshed the cache, so a cached read now gives
    // 2.
    EXPECT_EQ(s->get("c", 0, SaveDataManager::READ_CACHED), 2);
}

// The getter must not replace a value still waiting for its flush with the older one in the file.
// Here the file holds 5 and the cache 9; if the read took the 5, the next flush would lose the 9.
TEST_F(SaveData, ADirtyKeyReadFromTheDatabaseKeepsItsNewerValue) {
    SaveDataManager* s = store();
    s->setPurchasedDiamondCount(5);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    s->setPurchasedDiamondCount(9);  // e.g. a server overwrite before the next flush
    EXPECT_EQ(s->getPurchasedDiamondCount(), 9);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    // The new store has an empty cache and the old connection is closed, so the 9 can only come
    // from the file.
    FreshStore next;
    closeSaveConnection();
    EXPECT_EQ(next.getPurchasedDiamondCount(), 9);
}

// A big value is saved as two integers: the first nine characters of its decimal text and the
// number of characters cut off. Nine digits always fit a 32-bit integer, ten may not. 1234567891
// becomes 123456789 and 1, and is read back as 1234567890.
TEST_F(SaveData, BigValuesKeepTheirLeadingNineCharactersAcrossARestart) {
    struct Case {
        BigInt value;
        std::int32_t mantissa;
        std::int32_t exponent;
        // What a restarted game gets back: the mantissa times ten to the exponent, with zeros for
        // the digits that were cut.
        BigInt reread;
    };
    const BigInt nineDigits = 123456789;
    // The minus sign takes one of the nine characters: -1234567890 keeps -12345678 and drops two
    // digits, so it comes back as -1234567800.
    const std::vector<Case> cases = {
        {nineDigits, 123456789, 0, nineDigits},
        {nineDigits * 10 + 1, 123456789, 1, nineDigits * 10},
        {-(nineDigits * 10), -12345678, 2, BigInt(-12345678) * 100},
        {0, 0, 0, 0},
        {-1234567, -1234567, 0, -1234567},
        {BigInt("1234567890123"), 123456789, 4, BigInt("1234567890000")},
        {BigInt("98765432100000000000000000000000000000001"), 987654321, 32,
         BigInt("987654321") * boost::multiprecision::pow(BigInt(10), 32)},
    };
    SaveDataManager* s = store();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const SaveDataManager::BigRows rows = SaveDataManager::encodeBig(cases[i].value);
        EXPECT_EQ(rows.mantissa, cases[i].mantissa) << i;
        EXPECT_EQ(rows.exponent, cases[i].exponent) << i;
        s->setWithId("big_", cases[i].value, static_cast<int>(i));
    }
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    // The default -5 matches no case, so a value that was not found would show.
    EXPECT_EQ(s->getWithId("big_", BigInt(-5), 1), cases[1].value);  // the running cache keeps every digit
    // The exponent has a row of its own under the key with _mult added; case 2 dropped two digits.
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'big_2_mult'"),
              (std::vector<std::string>{"2"}));

    closeSaveConnection();
    FreshStore next;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(next.getWithId("big_", BigInt(-5), static_cast<int>(i)), cases[i].reread) << i;
    }
}

// Each set lists its key for the next flush, and the flush looks up the value only when it writes.
// Two sets of gold therefore give two writes of 6 and none of 5.
TEST_F(SaveData, FlushWritesEveryListingWithTheLatestValue) {
    SaveDataManager* s = store();
    s->setGold(5);
    s->setGold(6);
    LogCapture log;
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    EXPECT_EQ(log.count("6, gold"), 2u);
    EXPECT_EQ(log.count("5, gold"), 0u);
    // Set without a flush is gone after a restart; flushed values are not.
    s->setGold(7);
    // Closing does not flush, so the 7 is lost with the first store's cache.
    closeSaveConnection();
    FreshStore next;
    EXPECT_EQ(next.getGold(), 6);
}

// The statements alive on the registry's save connection, by their SQL text.
std::map<std::string, std::vector<sqlite3_stmt*>> liveStatements(const std::string& path) {
    std::map<std::string, std::vector<sqlite3_stmt*>> bySql;
    // Uses the connection the store itself writes through, since SQLite lists prepared statements
    // per connection.
    sqlite3* handle = SQLiteManager::getInstance()->get(path)->handle();
    // A null start gives the first statement. The walk lists statements that have been prepared
    // but not finalized, so leaked ones would show up as extra entries under the same text.
    for (sqlite3_stmt* st = sqlite3_next_stmt(handle, nullptr); st != nullptr; st = sqlite3_next_stmt(handle, st))
        bySql[sqlite3_sql(st)].push_back(st);
    return bySql;
}

TEST_F(SaveData, TheFlushPreparesItsStatementsOncePerConnection) {
    // These must match the store's SQL character for character, because the statements are looked
    // up by their text.
    const std::string writes[] = {"INSERT OR IGNORE INTO savedata_int (key, value) VALUES (?, ?)",
                                  "UPDATE savedata_int SET value = ? WHERE key = ?",
                                  "INSERT OR IGNORE INTO savedata_text (key, value) VALUES (?, ?)",
                                  "UPDATE savedata_text SET value = ? WHERE key = ?"};
    SaveDataManager* s = store();
    // Makes 30 integers, 30 texts and one big value dirty. Integers are round * 100 + i, so
    // count_29 is 229 after round 2 and count_0 is 400 after round 4.
    auto dirty = [s](int round) {
        for (int i = 0; i < 30; ++i) {
            s->set("count_" + std::to_string(i), round * 100 + i);
            s->set("name_" + std::to_string(i), "round " + std::to_string(round));
        }
        s->set("big", BigInt(round) * BigInt("1000000000000"));
    };
    dirty(1);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    const auto first = liveStatements(savePath());
    for (const std::string& sql : writes) {
        ASSERT_EQ(first.count(sql), 1u) << sql;
        EXPECT_EQ(first.at(sql).size(), 1u) << sql;  // one statement for 30 keys, not one per key
    }
    dirty(2);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    const auto second = liveStatements(savePath());
    // Compares the handles themselves, not just their number: the second flush must reuse the
    // statements of the first.
    for (const std::string& sql : writes) EXPECT_EQ(second.at(sql), first.at(sql)) << sql;  // kept across flushes
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'count_29'"),
              (std::vector<std::string>{"229"}));
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_text WHERE key = 'name_0'"),
              (std::vector<std::string>{"round 2"}));

    // A new connection prepares a set of its own, once.
    closeSaveConnection();
    // The cached statements belonged to the closed connection, so the store must notice the change
    // and prepare new ones. Two flushes follow, to show that the new set is reused as well.
    dirty(3);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    dirty(4);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    const auto third = liveStatements(savePath());
    // Only the number is compared, as the earlier handles ended with their connection.
    for (const std::string& sql : writes) EXPECT_EQ(third.at(sql).size(), 1u) << sql;
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'count_0'"),
              (std::vector<std::string>{"400"}));
}

// Each setter keeps the larger of the old and the new value. The pairs run through member
// pointers: 5 is set, 3 is ignored, 7 raises it again.
TEST_F(SaveData, MaxSettersOnlyRaise) {
    SaveDataManager* s = store();
    struct Case {
        void (SaveDataManager::*set)(int);
        int (SaveDataManager::*get)();
    };
    for (const Case& c :
         {Case{&SaveDataManager::setMaxPlayerLvSinceStart, &SaveDataManager::getMaxPlayerLvSinceStart},
          Case{&SaveDataManager::setMaxTotalAtkLvSinceStart, &SaveDataManager::getMaxTotalAtkLvSinceStart},
          Case{&SaveDataManager::setMaxTotalArmorLvSinceStart, &SaveDataManager::getMaxTotalArmorLvSinceStart},
          Case{&SaveDataManager::setMaxMissonSinceStart, &SaveDataManager::getMaxMissonSinceStart}}) {
        (s->*c.set)(5);
        (s->*c.set)(3);
        EXPECT_EQ((s->*c.get)(), 5);
        (s->*c.set)(7);
        EXPECT_EQ((s->*c.get)(), 7);
    }
    // The big-number variant has another signature, so it is checked outside the table of cases.
    s->setMaxGoldSinceStart(BigInt("1000000000000"));
    s->setMaxGoldSinceStart(BigInt(999));
    EXPECT_EQ(s->getMaxGoldSinceStart(), BigInt("1000000000000"));
    s->setMaxMissonSinceStart(9);
    s->setMaxMissonSinceStart(12);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    // The earlier 7, 9 and 12 were all set before this flush, and the row must hold the last
    // maximum.
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'max_misson_num'"),
              (std::vector<std::string>{"12"}));
}

TEST_F(SaveData, RankingPurchasesAndVideoExemption) {
    SaveDataManager* s = store();
    // Without an initial score there is nothing to measure from, so the answer is 0 whatever the
    // current value.
    EXPECT_EQ(s->getRankingScore(1, 500), 0);
    s->setRankingInitialScore(1, 120);
    // The score counts from the initial value: 500 - 120.
    EXPECT_EQ(s->getRankingScore(1, 500), 380);
    EXPECT_EQ(s->getRankingInitialScore(1), 120);

    // Product ids start with the package id, so they are built from the settings instead of being
    // spelled out.
    const std::string pack = kvlma::settings::packageId() + ".diamond";
    s->addPurchasedNum(pack + "2");
    s->addPurchasedNum(pack + "2");
    EXPECT_EQ(s->getPurchasedNum(pack + "2"), 2);
    EXPECT_FALSE(s->isExemptedFromVideo());  // pack 2 does not count
    // One purchase of pack 7 is enough, although two of pack 2 were not.
    s->addPurchasedNum(pack + "7");
    EXPECT_TRUE(s->isExemptedFromVideo());
}

TEST_F(SaveData, ArtifactSeedIsAFreshDrawStoredEveryTime) {
    // Fixes the next two draws. The second does not fit a signed 32-bit integer, which tests how
    // the seed is stored.
    engine::setRandomSequence({7, 0xFFFFFFF0u});
    SaveDataManager* s = store();
    EXPECT_EQ(s->getArtifactSeed(), 7u);
    // A getter that changes state: each call draws again and replaces the stored seed instead of
    // returning the earlier one.
    EXPECT_EQ(s->getArtifactSeed(), 0xFFFFFFF0u);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    closeSaveConnection();
    FreshStore next;
    // Read as a signed int the seed is -16; the cast brings back 4294967280.
    EXPECT_EQ(static_cast<unsigned int>(next.get(SaveKeys::ARTIFACT_SEED, 0)), 0xFFFFFFF0u);
    // The fixed sequence lives outside the store, so it has to be taken off before other tests
    // draw.
    engine::setRandomSource({});
}

// None of these setters is followed by confirmSQLite. The query uses its own connection and sees
// committed data only, so a value found there was flushed by the setter.
TEST_F(SaveData, BootStageAndRelicsAreFlushedAtOnce) {
    SaveDataManager* s = store();
    s->setIsFirstBoot();
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'isFirstBoot'"),
              (std::vector<std::string>{"1"}));
    EXPECT_FALSE(s->isFirstBoot());
    s->setPrestiged();
    EXPECT_TRUE(s->isPrestiged());
    s->setRelicCount(BigInt(42));
    // One key holds the boot stage: setIsFirstBoot stored 1 and setPrestiged raised it to 2. The
    // rows are sorted by key, so the stage comes before the relics.
    EXPECT_EQ(
        query(savePath(), "SELECT value FROM savedata_int WHERE key IN ('isFirstBoot', 'relic_count') ORDER BY key"),
        (std::vector<std::string>{"2", "42"}));
}

TEST_F(SaveData, TimesPast2038SurviveARestart) {
    using namespace std::chrono;
    // A signed 32-bit count of seconds ends at 2147483647, in January 2038. This value is beyond
    // it and would come back wrong if it were narrowed anywhere on the way.
    const SaveDataManager::TimePoint in2040{seconds(2'208'988'800LL)};  // 2040-01-01
    SaveDataManager* s = store();
    s->setTimePoint(SaveKeys::withId(SaveKeys::TIME_POINT_, 5), in2040 + milliseconds(900));  // truncated
    s->setTotalPlayingTime(duration<double>(12.9));
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'time_point_5'"),
              (std::vector<std::string>{"2208988800"}));
    closeSaveConnection();
    FreshStore next;
    EXPECT_EQ(next.getTimePoint(SaveKeys::withId(SaveKeys::TIME_POINT_, 5)), in2040);
    // The playing time is kept in whole seconds, so 12.9 comes back as 12.
    EXPECT_EQ(next.getTotalPlayingTime(), seconds(12));
}

TEST_F(SaveData, AchievementWritesTellTheBus) {
    // The bus must exist before a handler can be set and before the store sends its notices.
    EventManager::initialize();
    int notices = 0;
    EventManager::getInstance()->setEventHandler<AchievementNoticeUpdateEvent>([&](auto) { ++notices; });
    store()->setAchievementProgress(5, BigInt(10));
    store()->setAchievementAcquired(5, 2);
    // One notice for the progress and one for the acquired step.
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(store()->getAchievementProgress(5), 10);
    EXPECT_EQ(store()->getAchievementAcquired(5), 2);
    // The handler refers to the local counter, so the bus is shut down before the counter goes out
    // of scope.
    EventManager::finalize();
}

// A flush is one transaction: either all waiting keys reach the file or none does. A key counts as
// written only after the commit, so a later flush can try again with the values from the cache.
TEST_F(SaveData, AFailedFlushIsReportedAndRetried) {
    SaveDataManager* s = store();
    s->set("kept_int", 1);
    s->set("kept_text", "x");
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);

    // A write step fails: the int written before it must not reach the file.
    s->set("kept_int", 2);
    s->set("kept_text", "y");
    // Dropped on the store's own connection, so the integer write still works and the text write
    // after it fails.
    s->getSQLite()->prepare("DROP TABLE savedata_text")->exec();
    {
        LogCapture log;
        EXPECT_NE(s->confirmSQLite(), SQLITE_OK);
        EXPECT_TRUE(log.contains("no such table: savedata_text"));
    }
    // Read over another connection: still the old 1, so the integer written before the failure was
    // undone.
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'kept_int'"),
              (std::vector<std::string>{"1"}));
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);  // the drop was rolled back with the failed flush
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'kept_int'"),
              (std::vector<std::string>{"2"}));
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_text WHERE key = 'kept_text'"),
              (std::vector<std::string>{"y"}));

    // The commit fails (another reader holds the file): the keys stay dirty.
    s->set("kept_int", 3);
    {
        SQLite reader(savePath(), savetest::kTestKey);
        reader.begin();
        // Beginning a transaction does not lock the file yet; the first read does. The reader
        // keeps its shared lock until its transaction ends, so the store can run its writes but
        // cannot commit them.
        reader.prepare("SELECT count(*) FROM savedata_int")->exec();
        LogCapture log;
        EXPECT_EQ(s->confirmSQLite(), SQLITE_BUSY);
        EXPECT_TRUE(log.contains("save data flush failed: database is locked"));
    }
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'kept_int'"),
              (std::vector<std::string>{"2"}));
    // The reader is gone and kept_int was not set again, so the 3 can only come from the keys left
    // waiting by the failed commit.
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'kept_int'"),
              (std::vector<std::string>{"3"}));
}

// Before the save database exists nothing may create it.
class SaveDataBeforeTheDatabase : public SaveStoreTest {};

TEST_F(SaveDataBeforeTheDatabase, ReadsAnswerDefaultsAndFlushesWriteNothing) {
    SaveDataManager* s = store();
    EXPECT_FALSE(s->isSaveDbReady());
    EXPECT_EQ(s->getLanguageType(9), 9);  // READ_OR_CREATE stores nothing yet
    EXPECT_EQ(s->get(SaveKeys::SE_VOLUME, SaveKeys::DEFAULT_VOLUME), 100);
    EXPECT_EQ(s->get("x", 0), 0);
    // Before the database exists even a plain read keeps no default, otherwise the 0 from the line
    // before would answer.
    EXPECT_EQ(s->get("x", 4), 4);  // the default was not cached
    // With no database, a flush has nothing to do and counts as a success, not an error.
    EXPECT_EQ(s->confirmSQLite(), SQLITE_OK);
    EXPECT_FALSE(std::filesystem::exists(savePath()));
    // The registry must not have opened a connection either, as opening one could create the file.
    EXPECT_EQ(SQLiteManager::getInstance()->get(savePath()), nullptr);

    AppSetting::initSaveDb();
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    // The 9 answered earlier was neither cached nor queued, so the first read with a database
    // creates the key with its own default, and 1 is what gets stored.
    EXPECT_EQ(s->getLanguageType(1), 1);
    ASSERT_EQ(s->confirmSQLite(), SQLITE_OK);
    EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'language_type'"),
              (std::vector<std::string>{"1"}));
}

TEST_F(SaveDataBeforeTheDatabase, AnExistingSaveFileIsFoundWithoutCreation) {
    AppSetting::initSaveDb();
    store()->set("level", 12);
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    closeSaveConnection();
    // This store never saw the set-up and the registry's connection is closed, so it has to
    // recognise the save by the file on disk.
    FreshStore next;
    EXPECT_TRUE(next.isSaveDbReady());
    EXPECT_EQ(next.get(SaveKeys::LEVEL, 1), 12);
}

}  // namespace
