// First-run creation of save.db and request_queue.db.
#include <gtest/gtest.h>

#include "game/core/AppSetting.h"
#include "tests/core/SaveDataTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::readFile;
using savetest::SaveStoreTest;

const std::vector<std::string> kSaveSchema = {
    "CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)",
    "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)",
    "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\")",
    "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\")",
};

class AppSettingInit : public SaveStoreTest {
protected:
    static std::string queuePath() { return KvlAPI::getRequestQueueDbPath(); }
    static std::vector<std::string> schema(const std::string& path) {
        return query(path, "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT LIKE 'sqlite_%' ORDER BY rowid");
    }
};

TEST_F(AppSettingInit, AFreshFolderGetsExactlyTheSaveAndQueueSchemas) {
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

    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               savePath() + " not found", "create new save db", "---------- savedata ----------",
                               savePath(), "------------------------------", queuePath() + " not found",
                               "create new log db", "---------- logdata ----------", queuePath(),
                               "------------------------------"}));
}

TEST_F(AppSettingInit, ASecondStartChangesNothing) {
    AppSetting::initSaveDb();
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    closeSaveConnection();
    const std::string save = readFile(savePath());
    const std::string queue = readFile(queuePath());

    LogCapture log;
    AppSetting::initSaveDb();
    EXPECT_FALSE(log.contains("create new"));
    EXPECT_EQ(log.count("---------- savedata ----------"), 1u);
    EXPECT_EQ(log.count("---------- logdata ----------"), 1u);
    EXPECT_TRUE(readFile(savePath()) == save);
    EXPECT_TRUE(readFile(queuePath()) == queue);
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
