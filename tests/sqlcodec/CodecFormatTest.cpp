// The page format against its known answers and the reference fixtures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sqlcodec/PageCipher.h"
#include "tests/sqlcodec/CodecTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

using codectest::Db;
using codectest::kFixtureKey;
using kvlma::test::fixturePath;
using kvlma::test::readFile;
using kvlma::test::TempDirTest;

// Checks the page cipher against fixed values and stored database files, first by direct calls and
// then through SQLite. encryptFile turns a plain database image into an encrypted one page by
// page, and the tests compare the outcome with known hex strings or with a reference file. The
// kFixtures table drives the same pairs of encrypted file and plain twin in both directions,
// encrypting and decrypting. The last tests open temporary copies through Db, so that keying,
// reading and rewriting run inside SQLite itself.
std::string hex(const std::uint8_t* data, std::size_t n) {
    std::string out;
    char buf[3];
    for (std::size_t i = 0; i < n; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", data[i]);
        out += buf;
    }
    return out;
}

// The range isn't checked here: from + n must not exceed bytes.size().
std::string hex(const std::string& bytes, std::size_t from, std::size_t n) {
    return hex(reinterpret_cast<const std::uint8_t*>(bytes.data()) + from, n);
}

// The pointer borrows from s, so with a temporary, as in bytes(readFile(copy)), it is good only
// until the end of the full expression.
const auto* bytes(const std::string& s) { return reinterpret_cast<const std::uint8_t*>(s.data()); }

// plain must be a whole number of pages, since encryptPage is handed a full pageSize for the last
// one too. A failed page is reported with EXPECT_TRUE and the loop goes on, because the ASSERT
// macros can't be used in a function that returns a value.
std::string encryptFile(const std::string& plain, std::size_t pageSize, sqlcodec::Page1Layout layout,
                        const std::string& passphrase = kFixtureKey) {
    const sqlcodec::Key key = sqlcodec::deriveKey(passphrase);
    std::string out(plain.size(), '\0');
    // p counts from 0 but SQLite numbers pages from 1: with 1024-byte pages, p = 2 covers bytes
    // 2048 to 3071 and is encrypted as page 3.
    for (std::size_t p = 0; p * pageSize < plain.size(); ++p) {
        EXPECT_TRUE(sqlcodec::encryptPage(key, static_cast<std::uint32_t>(p + 1), bytes(plain) + p * pageSize,
                                          reinterpret_cast<std::uint8_t*>(out.data()) + p * pageSize, pageSize,
                                          layout));
    }
    return out;
}

TEST(CodecKnownAnswers, KeysAndInitialVector) {
    struct Case {
        const char* passphrase;
        const char* key;
    };
    // One passphrase of exactly 32 bytes and one of 3, so that full-length and short input are
    // both pinned. Either way the key is 16 bytes.
    for (const Case& c : {Case{"0123456789abcdefghijklmnopqrstuv", "41a1b4f77a3c16a72593ea387070fd8b"},
                          Case{"abc", "bae21ad7ae2ac32a392167c5aa215542"}}) {
        const sqlcodec::Key key = sqlcodec::deriveKey(c.passphrase);
        EXPECT_EQ(hex(key.data(), key.size()), c.key) << c.passphrase;
    }
    // pageIv takes just the page number, so this vector is the same whatever the key.
    const sqlcodec::Block iv = sqlcodec::pageIv(1);
    EXPECT_EQ(hex(iv.data(), iv.size()), "20d7420f9c37a35dca6fe92a1c6999a9");
    // Only the first 32 bytes of a passphrase count.
    EXPECT_EQ(sqlcodec::deriveKey(std::string(kFixtureKey) + "tail"), sqlcodec::deriveKey(kFixtureKey));
}

TEST(CodecKnownAnswers, CurrentLayoutPageOne) {
    struct Case {
        const char* plainFixture;
        std::size_t pageSize;
        const char* bytes16to23;
    };
    // Bytes 16 to 23 are SQLite header fields that stay readable in the encrypted page. They begin
    // with the big-endian page size: 0x0400 is 1024 and 0x1000 is 4096. The first eight bytes of
    // the file are expected to be equal for both sizes.
    for (const Case& c : {Case{"codec/aes128_v31_p1024.plain.db", 1024, "0400010100402020"},
                          Case{"codec/aes128_v31_p4096.plain.db", 4096, "1000010100402020"}}) {
        const std::string encrypted =
            encryptFile(readFile(fixturePath(c.plainFixture)), c.pageSize, sqlcodec::Page1Layout::Current);
        EXPECT_EQ(hex(encrypted, 0, 8), "ffd67e402eda088b") << c.plainFixture;
        EXPECT_EQ(hex(encrypted, 16, 8), c.bytes16to23) << c.plainFixture;
    }
}

// name is a stem: aes128_v31_p1024 leads to codec/aes128_v31_p1024.db and its twin
// codec/aes128_v31_p1024.plain.db. The layout is needed for encrypting only, as decryptPage isn't
// told it.
struct FixtureCase {
    const char* name;
    std::size_t pageSize;
    sqlcodec::Page1Layout layout;
};

const FixtureCase kFixtures[] = {
    {"aes128_v31_p1024", 1024, sqlcodec::Page1Layout::Current},
    {"aes128_v31_p4096", 4096, sqlcodec::Page1Layout::Current},
    {"aes128_legacy_p1024", 1024, sqlcodec::Page1Layout::Old},
    {"aes128_legacy_p4096", 4096, sqlcodec::Page1Layout::Old},
};

TEST(CodecFixtures, ReEncryptingEachPlainTwinReproducesItsFixture) {
    for (const FixtureCase& c : kFixtures) {
        const std::string plain = readFile(fixturePath(std::string("codec/") + c.name + ".plain.db"));
        const std::string reference = readFile(fixturePath(std::string("codec/") + c.name + ".db"));
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing two binary files.
        EXPECT_TRUE(encryptFile(plain, c.pageSize, c.layout) == reference) << c.name;
        // What we write for an old file: the same pages, page 1 in the current layout.
        const std::string converted = encryptFile(plain, c.pageSize, sqlcodec::Page1Layout::Current);
        // substr(c.pageSize) drops page 1, the one page whose bytes depend on the layout.
        EXPECT_TRUE(converted.substr(c.pageSize) == reference.substr(c.pageSize)) << c.name;
        EXPECT_TRUE(sqlcodec::isCurrentLayoutPage1(bytes(converted))) << c.name;
    }
}

TEST(CodecFixtures, DecryptingEachFixtureGivesItsPlainTwin) {
    const sqlcodec::Key key = sqlcodec::deriveKey(kFixtureKey);
    for (const FixtureCase& c : kFixtures) {
        const std::string reference = readFile(fixturePath(std::string("codec/") + c.name + ".db"));
        const std::string plain = readFile(fixturePath(std::string("codec/") + c.name + ".plain.db"));
        // The page size has to come out of the key and the start of the file alone, for old and
        // current layouts alike.
        EXPECT_EQ(sqlcodec::pageSizeOfEncrypted(key, bytes(reference)), c.pageSize) << c.name;
        std::string out(reference.size(), '\0');
        for (std::size_t p = 0; p * c.pageSize < reference.size(); ++p) {
            EXPECT_TRUE(sqlcodec::decryptPage(key, static_cast<std::uint32_t>(p + 1), bytes(reference) + p * c.pageSize,
                                              reinterpret_cast<std::uint8_t*>(out.data()) + p * c.pageSize,
                                              c.pageSize));
        }
        EXPECT_TRUE(out == plain) << c.name;
    }
}

class CodecFixtureOpen : public TempDirTest {};

TEST_F(CodecFixtureOpen, EveryFixtureOpensAndShowsItsRows) {
    for (const FixtureCase& c : kFixtures) {
        // Db opens its file for writing, so the tests work on copies and leave the fixtures
        // untouched. The stem in the name keeps the copies apart, as copy_file fails when the
        // target exists.
        const auto copy = tempPath() / (std::string(c.name) + ".db");
        std::filesystem::copy_file(fixturePath(std::string("codec/") + c.name + ".db"), copy);
        Db db(copy, kFixtureKey);
        ASSERT_EQ(db.openRc, SQLITE_OK);
        ASSERT_EQ(db.keyRc, SQLITE_OK);
        EXPECT_EQ(db.rows("SELECT key, value FROM savedata_int ORDER BY key"),
                  (std::vector<std::string>{"gold|1234", "isFirstBoot|1", "level|7"}))
            << c.name;
        EXPECT_EQ(db.rows("SELECT key, value FROM savedata_text ORDER BY key"),
                  (std::vector<std::string>{"npc_name_1|Héro", "token|abc-123"}))
            << c.name;
        EXPECT_EQ(db.rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"})) << c.name;
    }
}

TEST_F(CodecFixtureOpen, ShortPassphraseFixtureHoldsTheRequestQueue) {
    const auto copy = tempPath() / "short.db";
    std::filesystem::copy_file(fixturePath("codec/aes128_v31_p1024_shortkey.db"), copy);
    Db db(copy, "abc");
    EXPECT_EQ(db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name = 'request_queue'"),
              (std::vector<std::string>{"request_queue"}));
    EXPECT_EQ(db.rows("PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
    // A key that doesn't fit shows up at the first read, which rows() turns into a single error
    // row.
    Db wrong(copy, kFixtureKey);
    EXPECT_EQ(wrong.rows("SELECT count(*) FROM sqlite_master"),
              (std::vector<std::string>{"error: file is not a database"}));
}

TEST_F(CodecFixtureOpen, AnOldLayoutFileTurnsCurrentAtItsNextWrite) {
    const auto copy = tempPath() / "old.db";
    std::filesystem::copy_file(fixturePath("codec/aes128_legacy_p1024.db"), copy);
    EXPECT_FALSE(sqlcodec::isCurrentLayoutPage1(bytes(readFile(copy))));
    {
        Db db(copy, kFixtureKey);
        // A commit also updates the change counter in SQLite's header, so page 1 is rewritten
        // although the changed row lives on another page. That rewrite is what brings the file to
        // the current layout.
        ASSERT_EQ(db.exec("UPDATE savedata_int SET value = 1235 WHERE key = 'gold'"), "");
    }
    // Read once the inner scope has closed the writing connection.
    const std::string after = readFile(copy);
    EXPECT_TRUE(sqlcodec::isCurrentLayoutPage1(bytes(after)));
    EXPECT_EQ(hex(after, 0, 8), "ffd67e402eda088b");
    Db db(copy, kFixtureKey);
    EXPECT_EQ(db.rows("SELECT value FROM savedata_int WHERE key = 'gold'"), (std::vector<std::string>{"1235"}));
}

}  // namespace
