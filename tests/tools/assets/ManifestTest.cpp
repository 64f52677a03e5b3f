/*
 * Feeds short manifest texts to the parser and compares the entries that come out, from the
 * expansion of braces to the errors for malformed lines. One line may yield many entries, through
 * braces, a glyph set or the rows of a table, and each entry keeps the origin of its line. The CSV
 * test writes its table into a temporary folder and passes that folder to the parser, which fills
 * in the $(column) parts from the rows.
 */
#include "tools/assets/Manifest.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace {

using assets::EntryKind;
using assets::Manifest;
using kvlma::test::TempDirTest;
using kvlma::test::writeFile;

TEST(ManifestBraces, SameGroupsGoInLockstepDifferentGroupsMultiply) {
    // The group {1..3} appears twice with the same text, so both take the same value: three
    // results, not nine.
    EXPECT_EQ(assets::expandBraces("anim a_{1..3}.ssbp p_{1..3}/0"),
              (std::vector<std::string>{"anim a_1.ssbp p_1/0", "anim a_2.ssbp p_2/0", "anim a_3.ssbp p_3/0"}));
    // Two different groups give 2 x 2 results, with the first changing slowest. The second group
    // has an empty alternative, hence x_0 beside x_0_c.
    EXPECT_EQ(assets::expandBraces("x_{0..1}{,_c}"), (std::vector<std::string>{"x_0", "x_0_c", "x_1", "x_1_c"}));
    // The leading zero of the lower bound sets the width, so 8 and 9 come out as 08 and 09.
    EXPECT_EQ(assets::expandBraces("bg_{08..10}"), (std::vector<std::string>{"bg_08", "bg_09", "bg_10"}));
    EXPECT_EQ(assets::expandBraces("plain"), (std::vector<std::string>{"plain"}));
    EXPECT_THROW(assets::expandBraces("bad_{3..1}"), assets::ManifestError);
    EXPECT_THROW(assets::expandBraces("open_{1..3"), assets::ManifestError);
}

TEST(ManifestEntries, KindsNamesAttributesAndGlyphs) {
    const auto m = Manifest::parse(
        "# comment\n"
        "frame lumaform/parts/parts.plist parts/gold.png size=40x40 color=#f0c020  # trailing comment\n"
        "node lumaform/hud_layer.csb skillButton_{0..1}/disabled\n"
        "music bgm/ending embedded\n"
        "glyphs lumaform/parts/parts.plist boss_time_count_text boss_time_count_text\n"
        "frame lumaform/parts/parts.plist parts/gold.png\n",  // a repeat is dropped
        "m.txt", "");
    // One frame, two nodes, one music entry and 68 glyphs. The repeated frame is dropped although
    // it has no attributes, so attributes do not make an entry distinct, and the first one keeps
    // its own.
    ASSERT_EQ(m.entries.size(), 1u + 2u + 1u + 68u);
    EXPECT_EQ(m.entries[0].kind, EntryKind::Frame);
    EXPECT_EQ(m.entries[0].name, "parts/gold.png");
    EXPECT_EQ(m.entries[0].attr("size"), "40x40");
    EXPECT_EQ(m.entries[0].attr("color"), "#f0c020");  // a "#" inside a value starts no comment
    EXPECT_EQ(m.entries[0].origin, "m.txt:2");
    EXPECT_EQ(m.entries[2].name, "skillButton_1/disabled");
    EXPECT_TRUE(m.entries[3].embedded());
    // The glyphs begin at index 4. Within the set, the lower-case letters start at offset 10, the
    // capitals at 36, and the hyphen is last at 67.
    EXPECT_EQ(m.entries[4].name, "text/boss_time_count_text/boss_time_count_text_0.png");
    EXPECT_EQ(m.entries[4 + 10].name, "text/boss_time_count_text/boss_time_count_text_l_a.png");
    EXPECT_EQ(m.entries[4 + 36].name, "text/boss_time_count_text/boss_time_count_text_u_a.png");
    EXPECT_EQ(m.entries[4 + 63].name, "text/boss_time_count_text/boss_time_count_text_colon.png");
    EXPECT_EQ(m.entries.back().name, "text/boss_time_count_text/boss_time_count_text_hyphen.png");
}

TEST(ManifestEntries, ErrorsNameTheLine) {
    // The message itself matters here, which EXPECT_THROW does not look at; FAIL() covers the case
    // where nothing is thrown.
    try {
        Manifest::parse("file a\nsprite b\n", "m.txt", "");
        FAIL() << "no error";
    } catch (const assets::ManifestError& e) {
        EXPECT_STREQ(e.what(), "m.txt:2: unknown kind \"sprite\"");
    }
    EXPECT_THROW(Manifest::parse("frame only_a_sheet.plist\n", "m.txt", ""), assets::ManifestError);
    // a/../../b.png climbs out from its middle, so looking only at the start of a path would not
    // be enough.
    for (const char* path : {"/abs.png", "../up.png", "a/../../b.png", "a\\b.png", "./a.png"})
        EXPECT_THROW(Manifest::parse(std::string("image ") + path + "\n", "m.txt", ""), assets::ManifestError) << path;
}

class ManifestCsvTest : public TempDirTest {};

TEST_F(ManifestCsvTest, RowsGiveEntriesAndEmptyOrNullValuesGiveNone) {
    // The first record holds a comma, a line break and doubled quotes inside a quoted field, so it
    // spans two lines of the file but remains one row.
    writeFile(tempPath() / "worlds.csv",
              "id,resource,bgm,note\n"
              "1,ui/mission/mission_001.png,bgm/world_01,\"a, quoted\n\"\"text\"\"\"\n"
              "2,ui/mission2/mission_005.png,NULL,x\n"
              "3,ui/mission3/mission_010.png,,x\n");
    // Each from>to pair rewrites part of the column's value: ui/mission2/mission_005.png becomes
    // ui/mission/mission_005.png, while the first row matches neither pair and stays as it is.
    const auto m = Manifest::parse(
        "csv worlds frame lumaform/ui/mission/mission.plist "
        "$(resource|ui/mission2/>ui/mission/|ui/mission3/>ui/mission/)\n"
        "csv worlds music $(bgm) seconds=2\n",
        "m.txt", tempPath());
    // Three frames and one music entry, as the bgm value is NULL in the second row and empty in
    // the third.
    ASSERT_EQ(m.entries.size(), 4u);
    EXPECT_EQ(m.entries[0].name, "ui/mission/mission_001.png");
    EXPECT_EQ(m.entries[1].name, "ui/mission/mission_005.png");
    EXPECT_EQ(m.entries[2].name, "ui/mission/mission_010.png");
    EXPECT_EQ(m.entries[3].path, "bgm/world_01");
    EXPECT_EQ(m.entries[3].attr("seconds"), "2");
    // Row numbers include the header, so the first data row is row 2.
    EXPECT_EQ(m.entries[0].origin, "m.txt:1 (worlds.csv row 2)");

    const auto table = assets::readCsv(tempPath() / "worlds.csv");
    EXPECT_EQ(table.rows[0][3], "a, quoted\n\"text\"");

    EXPECT_THROW(Manifest::parse("csv worlds music $(no_such_column)\n", "m.txt", tempPath()), assets::ManifestError);
    // A csv line can be skipped and counted instead of failing, and the plain line beside it still
    // gives its entry.
    const auto withoutData = Manifest::parse("csv worlds music $(bgm)\nfile x\n", "m.txt", "");
    EXPECT_EQ(withoutData.skippedDataLines, 1);
    EXPECT_EQ(withoutData.entries.size(), 1u);
}

}  // namespace
