// dbtool as engineers run it: a real process, keys from the environment or a file.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using kvlma::test::fixturePath;
using kvlma::test::readFile;
using kvlma::test::TempDirTest;
using kvlma::test::writeFile;
namespace fs = std::filesystem;

const std::string kFixtureKey = "0123456789abcdefghijklmnopqrstuv";

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

class DbTool : public TempDirTest {
protected:
    // Runs dbtool with the arguments; keyEnv, when given, is put into KVLMA_DB_KEY.
    Result run(const std::vector<std::string>& args, const std::string* keyEnv = nullptr) {
        const fs::path outFile = tempPath() / "stdout.txt";
        const fs::path errFile = tempPath() / "stderr.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int outFd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(outFd, 1);
            dup2(errFd, 2);
            if (keyEnv)
                setenv("KVLMA_DB_KEY", keyEnv->c_str(), 1);
            else
                unsetenv("KVLMA_DB_KEY");
            std::vector<char*> argv{const_cast<char*>(DBTOOL_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(DBTOOL_PATH, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outFile), readFile(errFile)};
    }

    std::string copyFixture(const std::string& name) {
        const fs::path to = tempPath() / name;
        fs::copy_file(fixturePath("codec/" + name), to);
        return to.string();
    }
};

TEST_F(DbTool, DecryptAndEncryptRoundTripTheReferenceFixtures) {
    for (const std::string name : {"aes128_v31_p1024", "aes128_v31_p4096", "aes128_legacy_p4096"}) {
        const std::string encrypted = copyFixture(name + ".db");
        const std::string plain = (tempPath() / (name + ".out.plain.db")).string();
        const Result decrypted = run({"decrypt", encrypted, plain}, &kFixtureKey);
        ASSERT_EQ(decrypted.status, 0) << decrypted.err;
        EXPECT_TRUE(readFile(plain) == readFile(fixturePath("codec/" + name + ".plain.db"))) << name;

        if (name.find("legacy") != std::string::npos) continue;  // we write the current layout only
        const fs::path keyFile = tempPath() / "key.txt";
        writeFile(keyFile, kFixtureKey + "\n");
        const std::string again = (tempPath() / (name + ".again.db")).string();
        const Result encryptedAgain = run({"encrypt", "--key-file", keyFile.string(), plain, again});
        ASSERT_EQ(encryptedAgain.status, 0) << encryptedAgain.err;
        EXPECT_TRUE(readFile(again) == readFile(fixturePath("codec/" + name + ".db"))) << name;
    }
}

TEST_F(DbTool, DumpShowsSchemaAndRows) {
    const std::string db = copyFixture("aes128_v31_p1024.db");
    const Result r = run({"dump", db}, &kFixtureKey);
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER);",
                             "INSERT INTO \"savedata_int\" VALUES('gold',1234);",
                             "INSERT INTO \"savedata_text\" VALUES('npc_name_1','Héro');",
                             "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\");"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
    }
}

TEST_F(DbTool, CheckPassesWithTheKeyAndFailsWithoutIt) {
    const std::string db = copyFixture("aes128_v31_p4096.db");
    const Result ok = run({"check", db}, &kFixtureKey);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, "ok\n");

    const std::string wrongKey = "not-the-key-of-this-database-000";
    const Result wrong = run({"check", db}, &wrongKey);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("file is not a database"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find(wrongKey), std::string::npos) << "the key was printed";

    ::setenv("DBTOOL_TEST_OTHER_VARIABLE", kFixtureKey.c_str(), 1);
    EXPECT_EQ(run({"check", "--key-env", "DBTOOL_TEST_OTHER_VARIABLE", db}).status, 0);
    EXPECT_EQ(run({"check", "--plain", copyFixture("aes128_v31_p1024.plain.db")}).status, 0);
}

TEST_F(DbTool, RefusesKeysOnTheCommandLineAndMissingKeys) {
    const std::string db = copyFixture("aes128_v31_p1024.db");
    const Result onLine = run({"check", "--key=" + kFixtureKey, db});
    EXPECT_EQ(onLine.status, 2);
    EXPECT_NE(onLine.err.find("not taken from the command line"), std::string::npos);

    const Result none = run({"check", db});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no key"), std::string::npos);

    EXPECT_EQ(run({"frobnicate", db}, &kFixtureKey).status, 2);
    EXPECT_EQ(run({"encrypt", db}, &kFixtureKey).status, 2);
    // A failed conversion leaves no output behind.
    const std::string out = (tempPath() / "never.db").string();
    const std::string wrongKey = "not-the-key-of-this-database-000";
    EXPECT_EQ(run({"decrypt", db, out}, &wrongKey).status, 1);
    EXPECT_FALSE(fs::exists(out));
}

}  // namespace
