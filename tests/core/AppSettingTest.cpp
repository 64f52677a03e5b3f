// First-run creation of save.db and request_queue.db.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "game/core/AppSetting.h"
#include "tests/core/SaveDataTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::readFile;
using savetest::SaveStoreTest;

// Compared as a whole vector, so both the exact SQL text and the creation order matter: the two
// tables first, then the two indexes, with the quoted "key" just as SQLite stores it. A change to
// the creation statements has to be repeated here.
const std::vector<std::string> kSaveSchema = {
    "CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)",
    "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)",
    "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\")",
    "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\")",
};

// Adds the queue path and a schema reader to the save-store fixture, so the tests below can
// compare what is on disk for both databases instead of relying on what the store reports.
class AppSettingInit : public SaveStoreTest {
protected:
    static std::string queuePath() { return KvlAPI::getRequestQueueDbPath(); }
    // Reads back the CREATE statements in creation order. Automatic indexes made for UNIQUE
    // columns have a null sql and drop out. The name filter drops SQLite's own tables:
    // AUTOINCREMENT in request_queue makes SQLite add sqlite_sequence, which would otherwise show
    // up as a second entry.
    static std::vector<std::string> schema(const std::string& path) {
        return query(path,
                     "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    }
};

TEST_F(AppSettingInit, AFreshFolderGetsExactlyTheSaveAndQueueSchemas) {
    // Has to exist before initSaveDb runs, because the last check compares the complete list of
    // lines from both creations.
    LogCapture log;
    EXPECT_FALSE(AppSetting::isSaveDbPresent());
    AppSetting::initSaveDb();
    // The save tables reach the file with the launch's first flush; the queue table at once.
    EXPECT_EQ(schema(queuePath()),
              (std::vector<std::string>{"CREATE TABLE request_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT, "
                                        "method TEXT, url TEXT, query TEXT, param TEXT, required_at TEXT)"}));
    EXPECT_FALSE(AppSetting::isSaveDbPresent());
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    EXPECT_TRUE(AppSetting::isSaveDbPresent());
    EXPECT_EQ(schema(savePath()), kSaveSchema);

    // The new-user request that initSaveDb starts may log its transport failure meanwhile.
    std::vector<std::string> lines = log.lines();
    // The request runs on its own timing, so its line may or may not be there. Dropping it by
    // prefix keeps the exact comparison below from depending on the network.
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("http POST /api/user/"); });
    // The order is part of the check: the save database is reported completely before the queue
    // database, each as not found, created, then its path between two rulers.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         savePath() + " not found", "create new save db", "---------- savedata ----------", savePath(),
                         "------------------------------", queuePath() + " not found", "create new log db",
                         "---------- logdata ----------", queuePath(), "------------------------------"}));
}

// Takes the bytes of both files after a complete first start and demands the same bytes after a
// second one, so even a harmless-looking rewrite of a page would fail here.
TEST_F(AppSettingInit, ASecondStartChangesNothing) {
    AppSetting::initSaveDb();
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    closeSaveConnection();
    const std::string save = readFile(savePath());
    const std::string queue = readFile(queuePath());

    // Created after the first start, so the "create new" lines logged there cannot reach the check
    // below.
    LogCapture log;
    AppSetting::initSaveDb();
    EXPECT_FALSE(log.contains("create new"));
    // The banners belong to each start and not to creation, so one of each is expected even though
    // nothing is created.
    EXPECT_EQ(log.count("---------- savedata ----------"), 1u);
    EXPECT_EQ(log.count("---------- logdata ----------"), 1u);
    EXPECT_TRUE(readFile(savePath()) == save);
    EXPECT_TRUE(readFile(queuePath()) == queue);
}

// A save.db or request_queue.db that is empty or too short to be a database counts as absent: a new
// one is made, and a short file with something in it is kept aside as it was.
TEST_F(AppSettingInit, EmptyAndShortFilesCountAsAbsentAndShortOnesAreKept) {
    // The sizes cover the empty file, a single byte, and 511, one byte below 512, the smallest
    // page SQLite allows.
    for (const std::size_t size : {0u, 1u, 100u, 511u}) {
        SCOPED_TRACE(size);
        // Each size gets its own folder, because the scan at the end of the loop would otherwise
        // count files kept from an earlier size.
        const std::filesystem::path folder = tempPath() / ("size" + std::to_string(size));
        std::filesystem::create_directories(folder);
        // Both database paths follow the writable path, so this comes before the files are
        // written. The path needs its closing slash added by hand.
        engine::FileUtils::getInstance()->setWritablePath(folder.string() + "/");
        const std::string bytes(size, 'x');
        kvlma::test::writeFile(savePath(), bytes);
        kvlma::test::writeFile(queuePath(), bytes);
        EXPECT_FALSE(AppSetting::isSaveDbPresent());

        LogCapture log;
        AppSetting::initSaveDb();
        ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
        EXPECT_TRUE(AppSetting::isSaveDbPresent());
        EXPECT_EQ(schema(savePath()), kSaveSchema);
        EXPECT_EQ(schema(queuePath()).size(), 1u);
        // A matching schema does not prove that the replacement can be written to, so one value
        // goes through the store, is flushed and is read back from the file as text.
        store()->set("level", 4);
        ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
        EXPECT_EQ(query(savePath(), "SELECT value FROM savedata_int WHERE key = 'level'"),
                  (std::vector<std::string>{"4"}));

        std::vector<std::string> kept;
        // A kept file is named after the original with ".damaged-" and a suffix appended. Cutting
        // at that marker turns such a name back into "save.db", and the content must still be the
        // original bytes.
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.find(".damaged-") == std::string::npos) continue;
            kept.push_back(name.substr(0, name.find(".damaged-")));
            EXPECT_TRUE(readFile(entry.path()) == bytes) << name;
        }
        // Directory iteration has no fixed order, so the names are sorted before they are compared
        // with the alphabetical list.
        std::sort(kept.begin(), kept.end());
        const std::vector<std::string> expected = {"request_queue.db", "save.db"};
        // With size 0 there is nothing to preserve and no file is set aside; the other three sizes
        // must leave both originals.
        EXPECT_EQ(kept, size == 0 ? std::vector<std::string>{} : expected);
    }
}

TEST_F(AppSettingInit, EmptyFilesCountAsMissing) {
    kvlma::test::writeFile(savePath(), "");
    kvlma::test::writeFile(queuePath(), "");
    EXPECT_FALSE(AppSetting::isSaveDbPresent());
    LogCapture log;
    AppSetting::initSaveDb();
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    EXPECT_TRUE(log.contains("create new save db"));
    EXPECT_TRUE(log.contains("create new log db"));
    EXPECT_EQ(schema(savePath()), kSaveSchema);
    EXPECT_EQ(schema(queuePath()).size(), 1u);
}

}  // namespace

#include "sqlcodec/PageCipher.h"

namespace {

// What the store writes is our page format: decrypted page by page it is a database that stock
// SQLite reads.
TEST_F(AppSettingInit, TheSavedFileDecryptsToADatabaseStockSqliteReads) {
    AppSetting::initSaveDb();
    // A big number is stored as leading digits plus a power of ten. 1234567890123 becomes
    // 123456789 under "gold" and 4 under "gold_mult", which stands for 1234567890000; the last
    // four digits are dropped.
    store()->set("gold", SaveDataManager::BigInt("1234567890123"));
    store()->set("token", "abc-123");
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    closeSaveConnection();

    const std::string encrypted = readFile(savePath());
    ASSERT_NE(encrypted.compare(0, 15, "SQLite format 3"), 0);
    const sqlcodec::Key key = sqlcodec::deriveKey(savetest::kTestKey);
    // The page size is worked out from the start of the encrypted file. A result of 0 would keep
    // the loop below from advancing, hence the assertion.
    const std::size_t pageSize =
        sqlcodec::pageSizeOfEncrypted(key, reinterpret_cast<const std::uint8_t*>(encrypted.data()));
    ASSERT_GT(pageSize, 0u);
    std::string plain(encrypted.size(), '\0');
    // Pages are numbered from 1 while p counts from 0, so the page at offset 0 is decrypted as
    // page 1. Each call handles a full pageSize bytes, which relies on the file being a whole
    // number of pages.
    for (std::size_t p = 0; p * pageSize < encrypted.size(); ++p) {
        ASSERT_TRUE(sqlcodec::decryptPage(key, static_cast<std::uint32_t>(p + 1),
                                          reinterpret_cast<const std::uint8_t*>(encrypted.data()) + p * pageSize,
                                          reinterpret_cast<std::uint8_t*>(plain.data()) + p * pageSize, pageSize));
    }
    const auto plainPath = tempPath() / "plain.db";
    kvlma::test::writeFile(plainPath, plain);

    sqlite3* stock = nullptr;
    // Naming the "unix" VFS bypasses whichever VFS is registered as the default, so the plain copy
    // is read by SQLite's ordinary file layer.
    ASSERT_EQ(sqlite3_open_v2(plainPath.c_str(), &stock, SQLITE_OPEN_READONLY, "unix"), SQLITE_OK);
    std::vector<std::string> rows;
    sqlite3_exec(
        stock, "SELECT key || '=' || value FROM savedata_int UNION ALL SELECT key || '=' || value FROM savedata_text",
        [](void* out, int, char** values, char**) {
            // Called once per row with the single joined column. Returning 0 lets the query go on;
            // any other value would abort it.
            static_cast<std::vector<std::string>*>(out)->push_back(values[0]);
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(stock);
    EXPECT_EQ(rows, (std::vector<std::string>{"gold=123456789", "gold_mult=4", "token=abc-123"}));
}

}  // namespace
