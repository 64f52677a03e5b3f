#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/zip/ZipArchive.h"
#include "tests/support/TempDir.h"

namespace {

using engine::ZipArchive;
using engine::ZipEntry;
using kvlma::test::fixturePath;
using kvlma::test::readFile;
using kvlma::test::writeFile;

std::string dataBin() {
    std::string bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

class ZipTest : public kvlma::test::TempDirTest {};

TEST_F(ZipTest, ListsEntriesInArchiveOrderAndReadsThem) {
    std::string error;
    const auto zip = ZipArchive::open(fixturePath("engine/sample_archive.zip").string(), &error);
    ASSERT_TRUE(zip) << error;

    const auto& entries = zip->entries();
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::string> names = {"lumaform/", "lumaform/ui/readme.txt", "lumaform/ui/data.bin", "empty.txt"};
    const std::vector<std::uint64_t> sizes = {0, 23, 10240, 0};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].index, i);
        EXPECT_EQ(entries[i].name, names[i]);
        EXPECT_EQ(entries[i].size, sizes[i]) << names[i];
        EXPECT_EQ(entries[i].isDirectory, i == 0) << names[i];
    }
    EXPECT_LT(entries[2].compressedSize, entries[2].size);  // deflated

    EXPECT_EQ(zip->read(0), std::string());
    EXPECT_EQ(zip->read(1), "hello from the archive\n");
    EXPECT_EQ(zip->read("lumaform/ui/data.bin"), dataBin());
    EXPECT_EQ(zip->read("empty.txt"), std::string());

    EXPECT_FALSE(zip->read("lumaform/ui/other.txt", &error));
    EXPECT_NE(error.find("no entry \"lumaform/ui/other.txt\""), std::string::npos) << error;
    EXPECT_FALSE(zip->read(4, &error));
    EXPECT_NE(error.find("no entry 4"), std::string::npos) << error;
}

TEST_F(ZipTest, MissingOrBrokenArchivesGiveErrors) {
    std::string error;
    EXPECT_FALSE(ZipArchive::open((tempPath() / "absent.zip").string(), &error));
    EXPECT_NE(error.find("absent.zip: cannot open the archive"), std::string::npos) << error;

    writeFile(tempPath() / "text.zip", "this is not an archive at all, only some text");
    EXPECT_FALSE(ZipArchive::open((tempPath() / "text.zip").string(), &error));
    EXPECT_NE(error.find("text.zip: cannot open the archive"), std::string::npos) << error;

    // Damage the deflated bytes of data.bin: the archive opens, the entry does not read.
    std::string bytes = readFile(fixturePath("engine/sample_archive.zip"));
    const auto header = bytes.find("lumaform/ui/data.bin");
    ASSERT_NE(header, std::string::npos);
    const std::size_t payload = header + std::string("lumaform/ui/data.bin").size();
    for (std::size_t i = payload + 10; i < payload + 60; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    writeFile(tempPath() / "damaged.zip", bytes);
    const auto zip = ZipArchive::open((tempPath() / "damaged.zip").string(), &error);
    ASSERT_TRUE(zip) << error;
    EXPECT_EQ(zip->read("lumaform/ui/readme.txt"), "hello from the archive\n");
    EXPECT_FALSE(zip->read("lumaform/ui/data.bin", &error));
    EXPECT_NE(error.find("cannot read \"lumaform/ui/data.bin\""), std::string::npos) << error;
}

TEST(ZipEntryNames, UnsafeNamesAreRecognised) {
    struct Case {
        std::string name;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"lumaform/ui/ui.plist", true},
        {"lumaform/", true},
        {"a..b/c", true},
        {"..hidden", true},
        {"", false},
        {"/etc/passwd", false},
        {"../save.db", false},
        {"lumaform/../../x", false},
        {"lumaform/..", false},
        {"a\\..\\b", false},
    };
    for (const auto& c : cases) {
        ZipEntry e;
        e.name = c.name;
        EXPECT_EQ(e.hasSafeName(), c.safe) << c.name;
    }
}

}  // namespace
