// Backup of save.db to the game server, the last backup's credentials, and the restore that never
// destroys a save.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "game/core/SQLiteManager.h"
#include "game/core/events/SavedataEvents.h"
#include "game/online/SaveDbFile.h"
#include "tests/online/ApiSlowLink.h"
#include "tests/support/ApiTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using apitest::ApiTest;
using apitest::Endpoint;
using kvlma::test::LogCapture;
using kvlma::test::readFile;
using kvlma::test::writeFile;
using namespace std::chrono_literals;

// Drives the backup upload, the last-backup query and the restore against the loopback game
// server, then checks the requests, the result events and the bytes on disk. SetUp signs a user in
// and collects those events in uploads and restores, so a test calls KvlAPI, lets settle() finish
// the work and then reads the vectors. Tests that restore close the save database first, because
// the file under it gets replaced. Faults and the overridden server URL outlast one request, so
// the table-driven loops reset both after each case.
class KvlAPIBackup : public ApiTest {
protected:
    // The handlers append instead of overwriting, so a request that reports twice shows up as a
    // vector of size 2 and not as a plausible last value.
    void SetUp() override {
        ApiTest::SetUp();
        user = signedInUser();
        auto* bus = EventManager::getInstance();
        bus->setEventHandler<FinishUpdateSavedata>([this](std::shared_ptr<EventBase> event) {
            // Copies the event, so its fields stay readable after the bus has let go of the shared
            // pointer.
            uploads.push_back(*std::static_pointer_cast<FinishUpdateSavedata>(event));
        });
        bus->setEventHandler<FinishDownloadSavedata>([this](std::shared_ptr<EventBase> event) {
            restores.push_back(std::static_pointer_cast<FinishDownloadSavedata>(event)->result);
        });
    }

    // The restore runs while no save database is open: the launch offers it before the save store.
    static void closeSave() { SQLiteManager::getInstance()->close(savePath()); }

    // Files the restore or the upload may have left in the writable folder.
    std::vector<std::string> strayFiles() const {
        // The prefix is "save.db." with its final dot, so neither save.db itself nor
        // save.db-journal counts as stray. A test that cares about the journal has to look for it
        // separately.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(tempPath() / "game")) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("save.db.") || name.starts_with(".save-upload")) names.push_back(name);
        }
        return names;
    }

    // A save database of its own at the path, with the key, holding the text key "marker".
    static void makeDatabase(const std::filesystem::path& path, const std::string& key, bool saveTables,
                             const std::string& marker) {
        // The handle is local, so it is gone by the time a caller reads the finished file with
        // readFile().
        SQLite db(path.string(), key);
        if (saveTables) {
            db.prepare("CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)")->exec();
            db.prepare("CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)")->exec();
            auto insert = db.prepare("INSERT INTO savedata_text (key, value) VALUES ('marker', ?)");
            insert->bind_index(1, marker);
            insert->exec();
        } else {
            // Gives a readable database under the given key that lacks both savedata tables, which
            // the restore must refuse just like a damaged file.
            db.prepare("CREATE TABLE other (a TEXT)")->exec();
        }
    }

    gameserver::NewUser user;
    std::vector<FinishUpdateSavedata> uploads;
    // Result codes in order of arrival: 0 when save.db was replaced, 1 when the password was
    // wrong, and 2 for the other failures tried here, from a bad body to an unreachable server.
    std::vector<int> restores;
};

TEST_F(KvlAPIBackup, ABackupRoundTripsThroughTheServer) {
    store()->set("npc_name_0", "Mio");
    store()->set("level", 31);
    LogCapture log;
    KvlAPI::updateBackupSavedata();  // commits first: the name and level are in the backup
    settle();

    const auto upload = only(Endpoint::BackupUpload);
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.path, "/api/backupsavedata");
    EXPECT_EQ(upload.rawQuery, "token=" + user.token);
    ASSERT_EQ(upload.files.size(), 1u);
    EXPECT_EQ(upload.files[0].name, "savedata");
    EXPECT_EQ(upload.files[0].filename, "save.db");
    // Equal only because nothing is set or committed between the upload and this read. Comparing
    // inside EXPECT_TRUE also keeps a mismatch from printing the whole binary file.
    EXPECT_TRUE(upload.files[0].bytes == readFile(savePath()));

    ASSERT_EQ(uploads.size(), 1u);
    const FinishUpdateSavedata& done = uploads[0];
    EXPECT_TRUE(done.isSuccess);
    EXPECT_EQ(done.backupId.size(), 12u);
    EXPECT_EQ(done.backupPass.size(), 5u);
    // "2016/05/01 12:34" has 16 characters: ten for the date, a space and five for the time. The
    // assertion comes first because the next checks index into the string.
    ASSERT_EQ(done.updatedAt.size(), 16u) << done.updatedAt;
    EXPECT_EQ(done.updatedAt[4], '/');
    EXPECT_EQ(done.updatedAt[7], '/');
    EXPECT_TRUE(log.contains("user_id = " + std::to_string(user.id)));
    EXPECT_TRUE(log.contains("backup_id = " + done.backupId));
    EXPECT_TRUE(strayFiles().empty());

    std::vector<std::string> last;
    KvlAPI::getLastUpdateTime([&last](const std::string& id, const std::string& pass, const std::string& time) {
        last = {id, pass, time};
    });
    settle();
    EXPECT_EQ(only(Endpoint::BackupUpdated).rawQuery, "token=" + user.token);
    EXPECT_EQ(last, (std::vector<std::string>{done.backupId, done.backupPass, done.updatedAt}));
    EXPECT_TRUE(log.contains("////////////////////////////////////\n  get updated_at = " + done.updatedAt));

    // A fresh install restores it.
    closeSave();
    // With the local file gone, the name and level read below can only come from the downloaded
    // backup.
    std::filesystem::remove(savePath());
    KvlAPI::loadBackupSavedata(done.backupId, done.backupPass);
    settle();
    const auto download = only(Endpoint::BackupDownload);
    EXPECT_EQ(download.method, "GET");
    EXPECT_EQ(download.rawQuery, "backup_id=" + done.backupId + "&backup_pass=" + done.backupPass);
    EXPECT_EQ(restores, std::vector<int>{0});
    EXPECT_TRUE(readFile(savePath()) == upload.files[0].bytes);
    EXPECT_EQ(committedText("npc_name_0"), "Mio");
    EXPECT_EQ(committedInt("level"), "31");
    EXPECT_TRUE(strayFiles().empty());
}

// Every failing case must leave the file byte for byte as it was. The restore at the end is the
// counterpart: it shows that the same call does replace the file once the backup is sound, so the
// refusals are not merely a restore that never works.
TEST_F(KvlAPIBackup, ARestoreThatIsNoSaveDatabaseLeavesSaveDbUntouched) {
    // Backups the server may hold or an answer may carry instead of one.
    const auto otherKey = tempPath() / "other-key.db";
    // The two bad databases each break one condition: this one has the right tables under a
    // different key, the next has the right key but no save tables.
    makeDatabase(otherKey, "another-key-000000000000000000001", true, "x");
    const auto noTables = tempPath() / "no-tables.db";
    makeDatabase(noTables, apitest::kKey, false, "");
    const auto good = tempPath() / "good.db";
    makeDatabase(good, apitest::kKey, true, "restored");
    const std::string goodBytes = readFile(good);

    store()->set("npc_name_0", "Original");
    store()->confirmSQLite();
    closeSave();
    // Read after closeSave(), so the bytes are the file's final state and no open connection can
    // change them during the loop.
    const std::string original = readFile(savePath());

    struct Case {
        const char* name;
        std::function<void()> prepare;
        int result;
    };
    auto seed = [this](const std::string& bytes) {
        server->store().storeBackup(user.id, user.token, bytes, "ABCDEFGHIJKL", "abcde");
    };
    // In the case with a NUL, the explicit length 5 keeps the bytes after it. A reader that
    // stopped at the NUL would see "7", which is valid JSON, and could mistake the backup for an
    // answer from the server instead of reporting 2.
    const Case cases[] = {
        {"wrong password", [&] { seed(goodBytes); }, 1},
        {"html page",
         [&] { server->setFault(Endpoint::BackupDownload, apitest::bodyFault(gameserver::BodyFault::Html)); }, 2},
        {"empty body",
         [&] { server->setFault(Endpoint::BackupDownload, apitest::bodyFault(gameserver::BodyFault::Empty)); }, 2},
        {"binary bytes",
         [&] { server->setFault(Endpoint::BackupDownload, apitest::bodyFault(gameserver::BodyFault::Binary)); }, 2},
        {"truncated file",
         [&] {
             // Seeds first so that the credentials match a stored backup and there is a body to
             // cut short.
             seed(goodBytes);
             server->setFault(Endpoint::BackupDownload, apitest::bodyFault(gameserver::BodyFault::Truncated));
         },
         2},
        {"JSON then a NUL", [&] { seed(std::string("7\0\1\2\3", 5)); }, 2},
        {"another key", [&] { seed(readFile(otherKey)); }, 2},
        {"no save tables", [&] { seed(readFile(noTables)); }, 2},
        {"server error", [&] { server->setFault(Endpoint::BackupDownload, apitest::statusFault(500)); }, 2},
        {"unreachable", [&] { kvlma::settings::overrideGameServerUrl("http://127.0.0.1:1/"); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restores.clear();
        c.prepare();
        LogCapture log;
        // The case name selects the password here and the log check below, so renaming "wrong
        // password" or "server error" changes what is tested.
        KvlAPI::loadBackupSavedata("ABCDEFGHIJKL", std::string(c.name) == "wrong password" ? "zzzzz" : "abcde");
        settle();
        EXPECT_EQ(restores, std::vector<int>{c.result});
        EXPECT_TRUE(readFile(savePath()) == original);
        // The message is evaluated only when the check fails, so front() is not called on an empty
        // vector.
        EXPECT_TRUE(strayFiles().empty()) << strayFiles().front();
        if (std::string(c.name) == "server error") {
            EXPECT_EQ(log.count("load backup savedata failed!!"), 1u);
        }
        // A fault left in place would answer the next case, and the unreachable address would make
        // the final restore fail.
        server->clearFaults();
        kvlma::settings::overrideGameServerUrl(server->baseUrl());
    }

    // And the sound backup replaces it, deleting the old file's stale journal.
    writeFile(savePath() + "-journal", std::string(4096, '\x5a'));
    seed(goodBytes);
    restores.clear();
    KvlAPI::loadBackupSavedata("ABCDEFGHIJKL", "abcde");
    settle();
    EXPECT_EQ(restores, std::vector<int>{0});
    EXPECT_FALSE(std::filesystem::exists(savePath() + "-journal"));
    EXPECT_EQ(committedText("marker"), "restored");
    EXPECT_TRUE(SaveDbFile::isSaveDatabase(savePath(), apitest::kKey));
}

TEST_F(KvlAPIBackup, EveryUploadEndsInExactlyOneEvent) {
    // Without the shorter timeout the stalled case would wait for the server's 20 seconds and miss
    // the 10 second limit below.
    apitest::shortenRequestTimeout();
    struct Case {
        const char* name;
        std::optional<gameserver::Fault> fault;
        bool unreachable;
        bool success;
        std::string updatedAt;
        // Text the log must contain, or nullptr to leave the log unchecked, as for the HTML page.
        const char* logged;
    };
    // Success depends on the status, not on the time: an "ok" without updated_at still succeeds
    // with an empty updatedAt. When present, "2016-05-01 12:34:56" loses its seconds and its
    // dashes become slashes.
    const Case cases[] = {
        {"ok",
         apitest::customFault(R"({"status":"ok","data":{"user_id":"1","backup_id":"ABCDEFGHIJKL",)"
                              R"("backup_pass":"abcde","updated_at":"2016-05-01 12:34:56"}})"),
         false, true, "2016/05/01 12:34", "backup_id = ABCDEFGHIJKL"},
        {"ok without a time",
         apitest::customFault(R"({"status":"ok","data":{"user_id":"1","backup_id":"B","backup_pass":"p"}})"), false,
         true, "", "user_id = 1"},
        {"refused", apitest::customFault(R"({"status":"ng","data":"invalid_savedata"})"), false, false, "",
         "failed!!! cause => ng"},
        {"html page", apitest::bodyFault(gameserver::BodyFault::Html), false, false, "", nullptr},
        {"server error", apitest::statusFault(500), false, false, "", "update backup savedata!!"},
        {"stalled", apitest::stallFault(20s), false, false, "", "update backup savedata!!"},
        {"unreachable", std::nullopt, true, false, "", "update backup savedata!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uploads.clear();
        if (c.fault) server->setFault(Endpoint::BackupUpload, *c.fault);
        if (c.unreachable) kvlma::settings::overrideGameServerUrl("http://127.0.0.1:1/");
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        KvlAPI::updateBackupSavedata();
        settle();
        // The limit is half the stall of 20 seconds, so passing it means the client gave up by
        // itself.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        // Catches a missing event as well as a doubled one, and guards the uploads[0] reads that
        // follow.
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].isSuccess, c.success);
        EXPECT_EQ(uploads[0].updatedAt, c.updatedAt);
        // A failed upload must hand over no credentials, so a listener has nothing it could show
        // as a usable backup.
        if (!c.success) {
            EXPECT_EQ(uploads[0].backupId, "");
            EXPECT_EQ(uploads[0].backupPass, "");
        }
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged));
        }
        EXPECT_TRUE(strayFiles().empty());
        server->clearFaults();
        kvlma::settings::overrideGameServerUrl(server->baseUrl());
    }
}

// An empty result is an answer and reaches the callback, while a refusal or error leaves it
// uncalled. A caller therefore cannot count on being called back.
TEST_F(KvlAPIBackup, TheLastBackupQueryAnswersNothingSavedataOrStaysSilent) {
    std::vector<std::vector<std::string>> calls;
    auto query = [&calls] {
        KvlAPI::getLastUpdateTime([&calls](const std::string& id, const std::string& pass, const std::string& time) {
            calls.push_back({id, pass, time});
        });
    };
    query();  // the server holds no backup of this user
    settle();
    EXPECT_EQ(calls, (std::vector<std::vector<std::string>>{{"", "", "nothing_savedata"}}));

    LogCapture log;
    // The second answer carries the same nothing_savedata text but no status, and the text alone
    // must not count as "no backup". Just one of the three answers writes the error line.
    for (const auto& fault : {apitest::customFault(R"({"status":"ng","data":"invalid_token"})"),
                              apitest::customFault(R"({"data":"nothing_savedata"})"), apitest::statusFault(500)}) {
        server->setFault(Endpoint::BackupUpdated, fault);
        query();
        settle();
    }
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(log.count("error : getLastUpdateTime"), 1u);
}

// The game commits about once a second; the upload reads its file on another thread meanwhile, as
// slowly as the uplink takes it. The backup must still be one consistent database: the state of the
// commit it was taken after.
TEST_F(KvlAPIBackup, ABackupTakenWhileTheGameCommitsRestoresToASoundDatabase) {
    constexpr int kKeys = 20000;  // about 7 MB: more than the socket buffers take at once
    const std::string filler(300, 'f');
    // Each value is 300 filler characters plus the round number. All rows start with "0", so any
    // row written by a later commit differs from it and can be counted at the end.
    for (int i = 0; i < kKeys; ++i) store()->set("filler_" + std::to_string(i), filler + "0");
    store()->set("round", 0);
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);

    {
        // 16384 bytes every 2 ms is 8,192,000 bytes a second, so about 7 MB keeps the upload
        // running for most of a second while the loop commits. The link has to outlive the upload,
        // which is why settle() runs inside this block and the URL is reset after it.
        apitest::SlowLink link(server->port(), 16 * 1024, 2ms);  // about 8 MB/s
        kvlma::settings::overrideGameServerUrl(link.baseUrl());
        KvlAPI::updateBackupSavedata();
        int round = 0;
        // The cap of 100 rounds ends the loop even if the upload never finishes.
        while (mlt::Http::inFlight() > 0 && round < 100) {
            ++round;
            store()->set("round", round);
            // Each round rewrites a third of the rows: round 1 takes 1, 4, 7 and so on, round 2
            // takes 2, 5, 8, round 3 takes 0, 3, 6. Three rounds touch the whole table, so a copy
            // mixing commits would hold changed rows.
            for (int i = round % 3; i < kKeys; i += 3)
                store()->set("filler_" + std::to_string(i), filler + std::to_string(round));
            ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
        }
        settle();
        // With fewer commits during the upload, the checks below would prove nothing about reading
        // while writing.
        ASSERT_GT(round, 1) << "the game committed while the upload ran";
    }
    kvlma::settings::overrideGameServerUrl(server->baseUrl());
    ASSERT_EQ(uploads.size(), 1u);
    ASSERT_TRUE(uploads[0].isSuccess);

    closeSave();
    std::filesystem::remove(savePath());
    KvlAPI::loadBackupSavedata(uploads[0].backupId, uploads[0].backupPass);
    settle();
    ASSERT_EQ(restores, std::vector<int>{0});
    SQLite db(savePath(), apitest::kKey);
    // The integrity check finds torn or missing pages, but a well-formed mix of commits could pass
    // it. The round value and the count of changed rows cover that: both must show the state from
    // before the loop.
    auto check = db.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check->exec());
    EXPECT_EQ(check->column_string("integrity_check"), "ok");
    EXPECT_EQ(committedInt("round"), "0");
    auto changed = db.prepare("SELECT count(*) AS n FROM savedata_text WHERE key LIKE 'filler_%' AND value != ?");
    changed->bind_index(1, filler + "0");
    ASSERT_TRUE(changed->exec());
    EXPECT_EQ(changed->column_int("n"), 0) << "rows of later commits in the backup";
}

}  // namespace
