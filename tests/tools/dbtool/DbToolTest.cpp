// dbtool as engineers run it: a real process, keys from the environment or a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// The string is exactly 32 bytes, the ten digits and the letters a to v, which is the length
// dbtool accepts without a warning.
const std::string kFixtureKey = "0123456789abcdefghijklmnopqrstuv";

struct Result {
    // A process ended by a signal has no exit code, so run() reports -1, which no test here
    // expects.
    int status = -1;
    std::string out;
    std::string err;
};

// Each run() starts a separate dbtool process, so the tests see only its exit status, its two
// output streams and the files it writes.
class DbTool : public TempDirTest {
protected:
    // Runs dbtool with the arguments; keyEnv, when given, is put into KVLMA_DB_KEY.
    Result run(const std::vector<std::string>& args, const std::string* keyEnv = nullptr) {
        // Output goes to files, since a large dump could fill a pipe and block dbtool while the
        // parent is still waiting for it. Every run truncates the same two files, so Result
        // carries their contents instead of their paths.
        const fs::path outFile = tempPath() / "stdout.txt";
        const fs::path errFile = tempPath() / "stderr.txt";
        const pid_t pid = fork();
        // The redirections and the environment changes happen in the child, so the test process
        // keeps its own streams and variables.
        if (pid == 0) {
            const int outFd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int errFd = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(outFd, 1);
            dup2(errFd, 2);
            // The alarm survives execv, and SIGALRM ends a process by default, so a hang comes
            // back as status -1 after 20 seconds.
            alarm(20);  // a dbtool that hangs fails the test instead of holding it
            // Without a given key the variable is removed, or a key set in the developer's own
            // shell would reach dbtool and the missing-key test would no longer test that.
            if (keyEnv)
                setenv("KVLMA_DB_KEY", keyEnv->c_str(), 1);
            else
                unsetenv("KVLMA_DB_KEY");
            // By convention the first entry is the program itself, and execv needs a null pointer
            // after the last one. The pointers refer to strings owned by args, which live until
            // the process image is replaced.
            std::vector<char*> argv{const_cast<char*>(DBTOOL_PATH)};
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(DBTOOL_PATH, argv.data());
            // This is reached only if execv fails. _exit ends the child at once, without the exit
            // handlers it inherited from the test program, and 127 matches no status expected
            // below.
            _exit(127);
        }
        int status = 0;
        // The output files are read only after the child has ended, when they are complete.
        waitpid(pid, &status, 0);
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, readFile(outFile), readFile(errFile)};
    }

    // copy_file throws if the target exists, so a test can copy a given fixture only once into its
    // directory.
    std::string copyFixture(const std::string& name) {
        const fs::path to = tempPath() / name;
        fs::copy_file(fixturePath("codec/" + name), to);
        return to.string();
    }
};

// Decrypting must give the reference plain file, and encrypting that result must give back the
// reference encrypted file, both byte for byte.
TEST_F(DbTool, DecryptAndEncryptRoundTripTheReferenceFixtures) {
    for (const std::string name : {"aes128_v31_p1024", "aes128_v31_p4096", "aes128_legacy_p4096"}) {
        const std::string encrypted = copyFixture(name + ".db");
        const std::string plain = (tempPath() / (name + ".out.plain.db")).string();
        const Result decrypted = run({"decrypt", encrypted, plain}, &kFixtureKey);
        ASSERT_EQ(decrypted.status, 0) << decrypted.err;
        // Comparing inside EXPECT_TRUE keeps whole binary databases out of the failure message.
        EXPECT_TRUE(readFile(plain) == readFile(fixturePath("codec/" + name + ".plain.db"))) << name;

        if (name.find("legacy") != std::string::npos) continue;  // we write the current layout only
        const fs::path keyFile = tempPath() / "key.txt";
        // The newline after the key must not count as part of it, or the encrypted bytes would
        // differ from the reference made with the bare key.
        writeFile(keyFile, kFixtureKey + "\n");
        const std::string again = (tempPath() / (name + ".again.db")).string();
        // No key is passed in the environment, so the key file is the sole source.
        const Result encryptedAgain = run({"encrypt", "--key-file", keyFile.string(), plain, again});
        ASSERT_EQ(encryptedAgain.status, 0) << encryptedAgain.err;
        EXPECT_TRUE(readFile(again) == readFile(fixturePath("codec/" + name + ".db"))) << name;
    }
}

TEST_F(DbTool, DumpShowsSchemaAndRows) {
    const std::string db = copyFixture("aes128_v31_p1024.db");
    const Result r = run({"dump", db}, &kFixtureKey);
    ASSERT_EQ(r.status, 0) << r.err;
    // Each line is looked for on its own, so the order of the dump is left open. The accented name
    // also shows that non-ASCII text comes through unescaped.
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

    // This key is 32 bytes long too, so it is refused for its content and not for its length.
    const std::string wrongKey = "not-the-key-of-this-database-000";
    const Result wrong = run({"check", db}, &wrongKey);
    EXPECT_EQ(wrong.status, 1);
    EXPECT_NE(wrong.err.find("file is not a database"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find(wrongKey), std::string::npos) << "the key was printed";

    ::setenv("DBTOOL_TEST_OTHER_VARIABLE", kFixtureKey.c_str(), 1);
    // run() unsets KVLMA_DB_KEY here, so success proves that the key came from the variable named
    // by --key-env, which the child inherits.
    EXPECT_EQ(run({"check", "--key-env", "DBTOOL_TEST_OTHER_VARIABLE", db}).status, 0);
    EXPECT_EQ(run({"check", "--plain", copyFixture("aes128_v31_p1024.plain.db")}).status, 0);
}

TEST_F(DbTool, RefusesKeysOnTheCommandLineAndMissingKeys) {
    const std::string db = copyFixture("aes128_v31_p1024.db");
    // Status 2 marks a command line that dbtool will not accept, while 1 marks a well-formed
    // command that failed, such as the check without a key below.
    const Result onLine = run({"check", "--key=" + kFixtureKey, db});
    EXPECT_EQ(onLine.status, 2);
    EXPECT_NE(onLine.err.find("not taken from the command line"), std::string::npos);

    const Result none = run({"check", db});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no key"), std::string::npos);

    // A valid key is supplied in both calls, so the unknown command and the missing output path
    // are the only reasons left for status 2.
    EXPECT_EQ(run({"frobnicate", db}, &kFixtureKey).status, 2);
    EXPECT_EQ(run({"encrypt", db}, &kFixtureKey).status, 2);
    // A failed conversion leaves no output behind.
    const std::string out = (tempPath() / "never.db").string();
    const std::string wrongKey = "not-the-key-of-this-database-000";
    EXPECT_EQ(run({"decrypt", db, out}, &wrongKey).status, 1);
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(DbTool, CheckAndDumpReportWhatIsNotWholePagesOfADatabase) {
    const std::string encrypted = readFile(fixturePath("codec/aes128_v31_p1024.db"));
    const std::string plain = readFile(fixturePath("codec/aes128_v31_p1024.plain.db"));
    struct Case {
        const char* name;
        std::string bytes;
        // True runs the case with the fixture key, false with --plain.
        bool keyed;
    };
    // Both kinds of database are cut by 100 bytes or lengthened by the 8 bytes of "trailing", so
    // neither ends on a page boundary. SQLite by itself opens a zero-length file as an empty
    // database, so the empty cases need an explicit refusal.
    const Case cases[] = {
        {"empty", "", true},
        {"one byte", "S", true},
        {"partial last page", encrypted.substr(0, encrypted.size() - 100), true},
        {"trailing bytes", encrypted + "trailing", true},
        {"empty, plain", "", false},
        {"one byte, plain", "S", false},
        {"partial last page, plain", plain.substr(0, plain.size() - 100), false},
        {"trailing bytes, plain", plain + "trailing", false},
    };
    for (const Case& c : cases) {
        const fs::path file = tempPath() / "shaped.db";
        writeFile(file, c.bytes);
        for (const std::string command : {"check", "dump"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            const Result r =
                c.keyed ? run({command, file.string()}, &kFixtureKey) : run({command, "--plain", file.string()});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("file is not a database"), std::string::npos) << r.err;
            // Dump must notice the bad size before it prints anything, or a partial dump could be
            // taken for a whole one.
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST_F(DbTool, DumpAndCheckRefuseWhatIsNotARegularFile) {
    const fs::path fifo = tempPath() / "pipe.db";
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // The file type therefore has to be checked without such an open, or the alarm ends the run.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = tempPath() / "folder.db";
    fs::create_directory(folder);
    for (const fs::path& path : {fifo, folder}) {
        for (const std::string command : {"dump", "check"}) {
            SCOPED_TRACE(path.filename().string() + ", " + command);
            const Result r = run({command, path.string()}, &kFixtureKey);
            EXPECT_EQ(r.status, 1) << "-1: it hung";
            EXPECT_NE(r.err.find("not a regular file"), std::string::npos) << r.err;
        }
    }
}

TEST_F(DbTool, AWrongKeyAndADamagedFileAreToldApart) {
    const std::string wrongKey = "not-the-key-of-this-database-000";
    std::string damaged = readFile(fixturePath("codec/aes128_v31_p4096.db"));
    // Pages count from 1, so with 4096-byte pages the second starts at offset 4096. XOR with a
    // nonzero value changes each of the 16 bytes, while page 1 stays intact and can still confirm
    // the key.
    for (std::size_t i = 4096; i < 4096 + 16; ++i)
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);  // page 2's header
    struct Case {
        const char* name;
        std::string bytes;
        const std::string* key;  // null: --plain
        const char* told;
        const char* notTold;
    };
    // Every case names a phrase that must appear and one that must not, so a message that hedges
    // between two causes fails where the cause can be known.
    const Case cases[] = {
        {"wrong key", readFile(fixturePath("codec/aes128_v31_p4096.db")), &wrongKey, "wrong key", "damaged"},
        {"damaged second page", damaged, &kFixtureKey, "damaged file (the key is right)", "wrong key"},
        // With the old layout the codec cannot tell them apart, and says so.
        {"wrong key, old layout", readFile(fixturePath("codec/aes128_legacy_p4096.db")), &wrongKey,
         "a wrong key, or a damaged file", "the key is right"},
        {"a key for a plain database", readFile(fixturePath("codec/aes128_v31_p1024.plain.db")), &kFixtureKey,
         "use --plain", "wrong key"},
        {"--plain for an encrypted database", readFile(fixturePath("codec/aes128_v31_p1024.db")), nullptr,
         "if it is encrypted, give its key", "wrong key"},
    };
    for (const Case& c : cases) {
        const fs::path file = tempPath() / "told.db";
        writeFile(file, c.bytes);
        for (const std::string command : {"check", "dump"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + command);
            const Result r = c.key ? run({command, file.string()}, c.key) : run({command, "--plain", file.string()});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find(c.told), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(c.notTold), std::string::npos) << r.err;
            // This is checked in every case, though only two of them use the wrong key.
            EXPECT_EQ(r.err.find(wrongKey), std::string::npos) << "the key was printed";
        }
    }
}

// An odd key length is only a warning: the status stays 0 and stdout holds just "ok", with the
// warning on stderr.
TEST_F(DbTool, AKeyThatIsNot32BytesLongIsWarnedAbout) {
    struct Case {
        const char* name;
        const char* fixture;
        std::string key;
        const char* warning;  // null: none
    };
    // The longer key has 32 + 5 = 37 bytes. It opens the same fixture as the exact key because its
    // first 32 bytes are identical.
    const Case cases[] = {
        {"32 bytes", "aes128_v31_p1024.db", kFixtureKey, nullptr},
        {"3 bytes", "aes128_v31_p1024_shortkey.db", "abc", "the key is 3 bytes long, not 32"},
        {"longer", "aes128_v31_p1024.db", kFixtureKey + "-tail", "only its first 32 bytes count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string db = (tempPath() / c.fixture).string();
        // The first and third cases share a fixture, and copying it a second time would throw.
        if (!fs::exists(db)) copyFixture(c.fixture);
        const Result r = run({"check", db}, &c.key);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "ok\n");
        if (c.warning == nullptr) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find(c.key), std::string::npos) << "the key was printed";
        }
    }
}

}  // namespace
