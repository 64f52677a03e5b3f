/*
 * Exercises save-data backup over HTTP: a user uploads bytes with a token, receives an id and
 * password, and restores the bytes with those two alone. Some tests also reach into the running
 * server, to set its clock or to store a backup with known credentials, and one stops it to search
 * its files for the password. The last test calls the hashing, sealing and random-text functions
 * directly, without a server.
 */
#include <fstream>
#include <iterator>

#include "tests/tools/gameserver/ServerFixture.h"
#include "tools/gameserver/Secrets.h"

namespace gameserver::test {
namespace {

class Backup : public ServerTest {
protected:
    // The save travels as a file part named "savedata", apart from the token. The raw result is
    // returned so that callers can read either the JSON data or the refusal reason.
    httplib::Result upload(const NewUser& user, const std::string& bytes) {
        return post("/api/backupsavedata", {{"token", user.token}}, {}, {{"savedata", "save.db", bytes}});
    }
    // No token is sent, so the id and password must be enough to find and open the backup.
    httplib::Result restore(const std::string& id, const std::string& pass) {
        return get("/api/backupsavedata", {{"backup_id", id}, {"backup_pass", pass}});
    }
    static std::string saveBytes(char seed) {
        // The explicit length of 16 keeps the zero byte after the 15 visible characters, which a
        // plain C string would drop.
        std::string bytes("SQLite format 3\0", 16);
        // Seed 1 gives 1, 132, 7 and so on. As 131 is odd, every byte value turns up, zeros and
        // line breaks included, so handling the body as text would show. Different small seeds
        // differ at each of these 4096 positions.
        for (int i = 0; i < 4096; ++i) bytes.push_back(static_cast<char>((i * 131 + seed) & 0xff));
        return bytes;
    }
};

TEST_F(Backup, UploadIssuesCredentialsThatRestoreTheSameBytes) {
    const NewUser user = newUser();
    server_->setClock(1462106096);  // 2016-05-01 12:34:56 UTC
    EXPECT_EQ(get("/api/backupsavedata/updated", {{"token", user.token}})->body,
              R"({"status":"ng","data":"nothing_savedata"})");

    const std::string bytes = saveBytes(1);
    auto uploaded = json(upload(user, bytes));
    ASSERT_STREQ(uploaded["status"].GetString(), "ok");
    const std::string id = uploaded["data"]["backup_id"].GetString();
    const std::string pass = uploaded["data"]["backup_pass"].GetString();
    EXPECT_EQ(id.size(), 12u);
    EXPECT_EQ(pass.size(), 5u);
    EXPECT_EQ(std::string(uploaded["data"]["user_id"].GetString()), std::to_string(user.id));
    EXPECT_STREQ(uploaded["data"]["updated_at"].GetString(), "2016-05-01 12:34:56");

    // The whole body is compared, so field order and spacing count too. The password is shown
    // again here, which requires the server to keep a copy that the user's token can open.
    EXPECT_EQ(get("/api/backupsavedata/updated", {{"token", user.token}})->body,
              R"({"status":"ok","data":{"updated_at":"2016-05-01 12:34:56","backup_id":")" + id +
                  R"(","backup_pass":")" + pass + R"("}})");

    auto restored = restore(id, pass);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->status, 200);
    EXPECT_EQ(restored->get_header_value("Content-Type"), "application/octet-stream");
    EXPECT_EQ(restored->body, bytes);

    // A later upload replaces the bytes and keeps the credentials.
    server_->advanceClock(60);
    // The new seed makes the bytes differ, so a restore that still returned the first upload would
    // fail.
    const std::string newer = saveBytes(2);
    auto again = json(upload(user, newer));
    EXPECT_EQ(id, again["data"]["backup_id"].GetString());
    EXPECT_EQ(pass, again["data"]["backup_pass"].GetString());
    EXPECT_STREQ(again["data"]["updated_at"].GetString(), "2016-05-01 12:35:56");
    EXPECT_EQ(restore(id, pass)->body, newer);
}

TEST_F(Backup, WrongOrMissingCredentialsAreRefusedAsJson) {
    const NewUser user = newUser();
    auto uploaded = json(upload(user, saveBytes(3)));
    const std::string id = uploaded["data"]["backup_id"].GetString();
    const std::string pass = uploaded["data"]["backup_pass"].GetString();
    // Issued credentials vary, so the wrong value is swapped for another if it happens to equal
    // the real one.
    const std::string wrongPass = pass == "aaaaa" ? "bbbbb" : "aaaaa";
    const std::string wrongId = id == "AAAAAAAAAAAA" ? "BBBBBBBBBBBB" : "AAAAAAAAAAAA";

    // A wrong id, a wrong password, an empty one and missing fields all get the same answer, which
    // does not tell the caller what was wrong.
    const std::vector<Pairs> refused = {
        {{"backup_id", id}, {"backup_pass", wrongPass}},
        {{"backup_id", wrongId}, {"backup_pass", pass}},
        {{"backup_id", id}, {"backup_pass", ""}},
        {{"backup_id", id}},
        {},
    };
    for (const auto& query : refused) {
        SCOPED_TRACE(withQuery("", query));
        auto result = get("/api/backupsavedata", query);
        ASSERT_TRUE(result);
        // A refusal is still HTTP 200, so a client has to look at the status field in the body.
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, R"({"status":"ng","data":"invalid_backup"})");
    }
    // An empty file is no backup.
    EXPECT_EQ(reason(upload(user, "")), "invalid_savedata");
}

TEST_F(Backup, SeededCredentialsWorkAndThePasswordIsNeverStoredInTheClear) {
    const NewUser user = newUser();
    const std::string bytes = saveBytes(4);
    // Passing the id and password in replaces the issued ones, which gives the test a fixed text
    // to search for on disk.
    const auto seeded = server_->store().storeBackup(user.id, user.token, bytes, "ABCDEFGHJKLM", "qz7x4");
    EXPECT_EQ(seeded.backupId, "ABCDEFGHJKLM");
    EXPECT_EQ(restore("ABCDEFGHJKLM", "qz7x4")->body, bytes);
    // Letter case counts in the password.
    EXPECT_EQ(reason(restore("ABCDEFGHJKLM", "QZ7X4")), "invalid_backup");

    // Only the owner's token opens the kept copy of the password.
    const NewUser stranger = newUser();
    EXPECT_FALSE(server_->store().backupOf(user.id, stranger.token));
    EXPECT_EQ(server_->store().backupOf(user.id, user.token)->backupPass, "qz7x4");

    // The server is stopped first, so the files are searched after it has finished with them.
    server_->stop();
    for (const auto& entry : std::filesystem::directory_iterator(folder() / "data")) {
        // Files are read as raw bytes, so the password would be found inside a binary database as
        // well.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored.find("qz7x4"), std::string::npos) << entry.path();
    }
}

TEST(Secrets, HashesSealsAndRandomTextBehave) {
    const std::string salt = secrets::randomBytes(16);
    const std::string hash = secrets::hashPassword("ab3de", salt);
    EXPECT_TRUE(secrets::passwordMatches("ab3de", salt, hash));
    EXPECT_FALSE(secrets::passwordMatches("ab3dE", salt, hash));
    EXPECT_NE(secrets::hashPassword("ab3de", secrets::randomBytes(16)), hash);  // the salt matters

    // Unlike the hash, a sealed text can be recovered, but only with the token that sealed it.
    const std::string sealed = secrets::seal("ab3de", "token-1");
    EXPECT_EQ(secrets::open(sealed, "token-1"), "ab3de");
    EXPECT_FALSE(secrets::open(sealed, "token-2"));
    std::string altered = sealed;
    // One flipped bit must make open() return nothing, not a slightly different password.
    altered[14] ^= 1;
    EXPECT_FALSE(secrets::open(altered, "token-1"));

    // With two letters drawn evenly, the chance that 200 draws miss one of them is 2 in 2^200, so
    // the last two checks do not fail by bad luck.
    const std::string text = secrets::randomText("ab", 200);
    EXPECT_EQ(text.size(), 200u);
    EXPECT_EQ(text.find_first_not_of("ab"), std::string::npos);
    EXPECT_NE(text.find('a'), std::string::npos);
    EXPECT_NE(text.find('b'), std::string::npos);
}

}  // namespace
}  // namespace gameserver::test
