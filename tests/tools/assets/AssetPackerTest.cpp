/*
 * Packs a small source tree and a database file into zip archives with a catalog.json, then reads
 * the results back through libzip and RapidJSON to compare names, sizes and digests with the files
 * on disk. The fixture writes the same source for each of its tests: two top-level folders, each
 * of which becomes an archive of its own, and a database that is packed alone. The same source
 * also goes through layOut(), which writes the files straight to the paths that unpacking would
 * give.
 */
#include "tools/assets/AssetPacker.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <zip.h>

#include "tests/support/TempDir.h"

namespace {

using kvlma::test::readFile;
using kvlma::test::TempDirTest;
using kvlma::test::writeFile;

// Lists the entries in the order they have in the archive. An ASSERT cannot be used in a function
// that returns a value, so a failed open is recorded and an empty list returned. The names are
// copied into strings because libzip's pointers end with zip_close().
std::vector<std::string> entryNames(const std::filesystem::path& archive) {
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    EXPECT_NE(z, nullptr);
    std::vector<std::string> names;
    if (!z) return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) names.emplace_back(zip_get_name(z, i, 0));
    zip_close(z);
    return names;
}

class AssetPackerTest : public TempDirTest {
protected:
    void SetUp() override {
        writeFile(tempPath() / "src/default/lumaform/hud_layer.csb", "{}");
        writeFile(tempPath() / "src/default/se/on.wav", "RIFF....");
        writeFile(tempPath() / "src/en_US/lumaform/title.png", "png");
        writeFile(tempPath() / "data.db", "database bytes");
    }
};

TEST_F(AssetPackerTest, ArchivesKeepTheirFolderAndTheCatalogMatchesTheFiles) {
    const auto out = tempPath() / "out";
    const auto archives = assets::pack(tempPath() / "src", tempPath() / "data.db", out);
    ASSERT_EQ(archives.size(), 3u);
    EXPECT_EQ(archives[0].name, "default.zip");
    EXPECT_EQ(archives[1].name, "en_US.zip");
    // The database archive comes last although its name would sort first: the folders' archives go
    // before it.
    EXPECT_EQ(archives[2].name, "data.zip");
    EXPECT_EQ(entryNames(out / "default.zip"),
              (std::vector<std::string>{"default/lumaform/hud_layer.csb", "default/se/on.wav"}));
    EXPECT_EQ(entryNames(out / "data.zip"), (std::vector<std::string>{"data.db"}));

    rapidjson::Document catalog;
    // Parse() copies the strings it keeps, so the temporary text may go away after this statement.
    catalog.Parse(readFile(out / "catalog.json").c_str());
    ASSERT_TRUE(catalog.IsObject());
    // Walks the catalog in step with the returned archives. The check at the top of the loop stops
    // the test before the end iterator is read if the catalog has fewer members.
    auto member = catalog.MemberBegin();
    for (const auto& archive : archives) {
        ASSERT_NE(member, catalog.MemberEnd());
        EXPECT_EQ(member->name.GetString(), archive.name);  // document order is catalog order
        EXPECT_EQ(member->value["size"].GetUint64(), std::filesystem::file_size(out / archive.name));
        EXPECT_EQ(member->value["md5"].GetString(), assets::md5OfFile(out / archive.name));
        EXPECT_EQ(std::string(member->value["md5"].GetString()).size(), 32u);
        ++member;
    }
}

// Zip entries carry a modification time, so equal digests require that the moment of packing does
// not reach the archive.
TEST_F(AssetPackerTest, PackingTwiceGivesTheSameDigests) {
    const auto first = assets::pack(tempPath() / "src", tempPath() / "data.db", tempPath() / "a");
    const auto second = assets::pack(tempPath() / "src", tempPath() / "data.db", tempPath() / "b");
    ASSERT_EQ(first.size(), second.size());
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].md5, second[i].md5) << first[i].name;
}

TEST_F(AssetPackerTest, LayOutHoldsWhatUnpackingWouldLeave) {
    assets::layOut(tempPath() / "src", tempPath() / "data.db", tempPath() / "cache");
    EXPECT_EQ(readFile(tempPath() / "cache/default/lumaform/hud_layer.csb"), "{}");
    EXPECT_EQ(readFile(tempPath() / "cache/en_US/lumaform/title.png"), "png");
    EXPECT_EQ(readFile(tempPath() / "cache/data.db"), "database bytes");
}

TEST_F(AssetPackerTest, MissingMasterDatabaseIsAnError) {
    EXPECT_THROW(assets::pack(tempPath() / "src", tempPath() / "none.db", tempPath() / "out"), assets::AssetError);
}

// A published MD5 test value. It ties the digest to the standard, where the other tests only
// compare the packer's digests with each other.
TEST(AssetDigest, KnownAnswer) { EXPECT_EQ(assets::md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72"); }

}  // namespace
