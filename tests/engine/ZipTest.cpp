/*
 * Reads ZIP archives through ZipArchive and checks listing, whole reads, streaming and the errors
 * for bad input. One archive is a fixture file with known entries; others are written with libzip
 * by makeZip or made by changing bytes of a finished archive, so that the headers stay readable
 * while the data or the stated size is wrong. Failures are checked twice over, by the empty or
 * false result and by the text left in error.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/zip/ZipArchive.h"
#include "tests/support/TempDir.h"

namespace {

using engine::ZipArchive;
using engine::ZipEntry;
using kvlma::test::fixturePath;
using kvlma::test::readFile;
using kvlma::test::writeFile;

// Rebuilds the content of the fixture's data.bin: 40 rounds of the 256 byte values, 10240 bytes.
// It holds every byte value, zero included, so a read that stopped at a zero or translated line
// ends would show.
std::string dataBin() {
    std::string bytes;
    for (int round = 0; round < 40; ++round)
        for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
    return bytes;
}

class ZipTest : public kvlma::test::TempDirTest {
protected:
    // A deflated archive of the entries, in order.
    std::string makeZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
        const std::string path = (tempPath() / name).string();
        int code = 0;
        // ZIP_TRUNCATE drops the content of a file already at this path, so entry numbers start at
        // 0.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        EXPECT_NE(archive, nullptr);
        for (const auto& [entry, bytes] : entries) {
            // The last argument 0 leaves the buffer with the caller: libzip neither copies nor
            // frees it. The bytes have to stay alive until zip_close, which they do because
            // entries is a reference to the caller's list.
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8);
            EXPECT_GE(index, 0);
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        }
        // libzip compresses and writes the file only here, so the path is of no use to a reader
        // before this succeeds.
        EXPECT_EQ(zip_close(archive), 0);
        return path;
    }
};

// Writes a smaller uncompressed size into both headers of the archive's only entry, as an archive
// that hides how much it unpacks to would.
void understateSize(const std::string& path, std::uint32_t size) {
    std::string bytes = readFile(path);
    const auto patch = [&](const std::string& signature, std::size_t offset) {
        // This takes the first match in the file, which is why the function suits an archive with
        // a single entry.
        const auto at = bytes.find(signature);
        ASSERT_NE(at, std::string::npos);
        // ZIP stores numbers with the low byte first: 1000 is 0x3E8 and is written as E8 03 00 00.
        for (int i = 0; i < 4; ++i) bytes[at + offset + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    };
    // The uncompressed size lies 22 bytes into the local file header and 24 bytes into the central
    // directory record. Both are changed so that they agree with one another.
    patch(std::string("PK\3\4", 4), 22);
    patch(std::string("PK\1\2", 4), 24);
    writeFile(path, bytes);
}

TEST_F(ZipTest, ListsEntriesInArchiveOrderAndReadsThem) {
    std::string error;
    const auto zip = ZipArchive::open(fixturePath("engine/sample_archive.zip").string(), &error);
    ASSERT_TRUE(zip) << error;

    const auto& entries = zip->entries();
    ASSERT_EQ(entries.size(), 4u);
    const std::vector<std::string> names = {"lumaform/", "lumaform/ui/readme.txt", "lumaform/ui/data.bin", "empty.txt"};
    // In the order of the names: the folder, the 23 bytes of text including its line end, 40 x 256
    // bytes of data, and the empty file.
    const std::vector<std::uint64_t> sizes = {0, 23, 10240, 0};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].index, i);
        EXPECT_EQ(entries[i].name, names[i]);
        EXPECT_EQ(entries[i].size, sizes[i]) << names[i];
        EXPECT_EQ(entries[i].isDirectory, i == 0) << names[i];
    }
    EXPECT_LT(entries[2].compressedSize, entries[2].size);  // deflated

    // A folder and an empty file read as a successful empty string, which differs from the failed
    // result of a missing entry below.
    EXPECT_EQ(zip->read(0), std::string());
    EXPECT_EQ(zip->read(1), "hello from the archive\n");
    EXPECT_EQ(zip->read("lumaform/ui/data.bin"), dataBin());
    EXPECT_EQ(zip->read("empty.txt"), std::string());

    EXPECT_FALSE(zip->read("lumaform/ui/other.txt", &error));
    EXPECT_NE(error.find("no entry \"lumaform/ui/other.txt\""), std::string::npos) << error;
    // Four entries have the indexes 0 to 3, so 4 is the first one out of range.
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
    // The first match is the name in the entry's local header, which stands before its data; the
    // central directory repeats the name near the end of the file.
    const auto header = bytes.find("lumaform/ui/data.bin");
    ASSERT_NE(header, std::string::npos);
    const std::size_t payload = header + std::string("lumaform/ui/data.bin").size();
    // XOR with a non-zero value changes each of these 50 bytes. They lie past the name, so the
    // headers stay whole and the other entries can still be read.
    for (std::size_t i = payload + 10; i < payload + 60; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    writeFile(tempPath() / "damaged.zip", bytes);
    const auto zip = ZipArchive::open((tempPath() / "damaged.zip").string(), &error);
    ASSERT_TRUE(zip) << error;
    EXPECT_EQ(zip->read("lumaform/ui/readme.txt"), "hello from the archive\n");
    EXPECT_FALSE(zip->read("lumaform/ui/data.bin", &error));
    EXPECT_NE(error.find("cannot read \"lumaform/ui/data.bin\""), std::string::npos) << error;
}

TEST_F(ZipTest, StreamsAnEntryInBoundedChunksAndNeverPastItsStatedSize) {
    // The 17 extra bytes make the length 3145745, an odd number, so with an even chunk size the
    // last chunk is a short one.
    const std::string zeros(3 * 1024 * 1024 + 17, '\0');
    std::string error;
    {
        const auto zip = ZipArchive::open(makeZip("zeros.zip", {{"zeros.bin", zeros}}), &error);
        ASSERT_TRUE(zip) << error;
        std::uint64_t total = 0;
        std::size_t largest = 0;
        EXPECT_TRUE(zip->stream(
            0,
            [&](const char* bytes, std::size_t length) {
                // Counting the zero bytes instead of adding up the length checks the content and
                // the amount together.
                total += std::count(bytes, bytes + length, '\0');
                largest = std::max(largest, length);
                return true;
            },
            &error))
            << error;
        EXPECT_EQ(total, zeros.size());
        EXPECT_LE(largest, ZipArchive::kChunkBytes) << "an entry never has to fit in memory";

        // A sink that takes no more stops the reading.
        int calls = 0;
        // The sink accepts the first chunk and refuses the second, so calls ends at 2. This needs
        // an entry larger than one chunk; the refusal is reported as a failed read.
        EXPECT_FALSE(zip->stream(
            0, [&](const char*, std::size_t) { return ++calls < 2; }, &error));
        EXPECT_EQ(calls, 2);
        EXPECT_NE(error.find("cannot read \"zeros.bin\""), std::string::npos) << error;
    }

    // The archive claims 1000 bytes for its megabytes of zeros: no more than 1000 come out, and the
    // entry fails (streamed or read whole).
    const std::string lying = makeZip("lying.zip", {{"zeros.bin", zeros}});
    understateSize(lying, 1000);
    const auto zip = ZipArchive::open(lying, &error);
    ASSERT_TRUE(zip) << error;
    // The listing repeats the stated size, so it cannot reveal that the data is longer; that shows
    // only while unpacking.
    ASSERT_EQ(zip->entries()[0].size, 1000u);
    std::uint64_t total = 0;
    EXPECT_FALSE(zip->stream(
        0,
        [&](const char*, std::size_t length) {
            total += length;
            return true;
        },
        &error));
    // An upper bound, because some bytes may reach the sink before the mismatch is found. A caller
    // therefore has to discard what it received when stream returns false.
    EXPECT_LE(total, 1000u);
    EXPECT_NE(error.find("size mismatch"), std::string::npos) << error;
    EXPECT_FALSE(zip->read(0));
}

TEST(ZipEntryNames, UnsafeNamesAreRecognised) {
    struct Case {
        std::string name;
        bool safe;
    };
    // Two dots count only as a whole path part, so "a..b" and "..hidden" pass while "lumaform/.."
    // does not. The backslash is treated as a separator too, and empty or absolute names are
    // refused.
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
