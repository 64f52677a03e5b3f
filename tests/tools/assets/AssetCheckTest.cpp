/*
 * Writes a small asset tree from an inline manifest into a temporary folder, checks that tree
 * against the same manifest, and reads some of the files back through the engine's own parsers.
 * The fixture generates the tree anew for each of its tests, so a test may delete or damage files
 * and then call problems(), which checks the disk as it stands at that moment. Two tests stand
 * outside the fixture: one looks at the bytes of the WAV encoder, the other checks the
 * repository's own assets folder and writes nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/anim/AnimationData.h"
#include "engine/base/ImageInfo.h"
#include "engine/base/PropertyList.h"
#include "engine/layout/LayoutData.h"
#include "engine/scene/SpriteSheetData.h"
#include "tests/support/TempDir.h"
#include "tools/assets/ArtGenerator.h"
#include "tools/assets/AssetChecker.h"
#include "tools/assets/Manifest.h"

namespace {

namespace fs = std::filesystem;
using kvlma::test::readFile;
using kvlma::test::TempDirTest;
using kvlma::test::writeFile;

// The position of a line here is part of the expected results: a problem's origin is "m.txt:" plus
// the line number, so coin.wav on the second line is reported as m.txt:2. A line put in the middle
// shifts the numbers the tests below expect; one added at the end does not.
const char* kManifest =
    "file lumaform/font/sourcehansans.ttf embedded\n"
    "sound se/coin.wav seconds=0.5\n"
    "music bgm/ending seconds=2\n"
    "image background/bg_01.png size=54x96\n"
    "frame lumaform/parts/parts.plist parts/gold.png size=40x30\n"
    "glyphs lumaform/parts/parts.plist gold gold_text size=8x12\n"
    "sheet lumaform/effect_ui/tap/images.plist count=3 prefix=effect_ui/tap/tap_\n"
    "anim spritestudio/effect_kvl/effect_kvl_1.ssbp ani_kvl_1/0 frames=90 userdata=30:1,45:2\n"
    "anim spritestudio/enemy/enemy_01.ssbp enemy_01/{appear_0,wait_0} frames=20\n"
    "layout lumaform/armor_gauge.csb sheets=lumaform/parts/parts.plist\n"
    "node lumaform/armor_gauge.csb bg type=image size=80x10\n"
    "node lumaform/armor_gauge.csb bar type=loadingBar\n"
    "node splash_layer.csb splash/tap_to_start_btn/tap_to_start type=text embedded\n"
    "node orbit_npc/npc_01.csb atk pos=30,60\n"
    "timeline orbit_npc/npc_01.csb end=59 track=atk\n";

// Holds the parsed manifest and the tree made from it. The tests change only files, so a
// difference between two calls of problems() comes from the disk.
class AssetCheckTest : public TempDirTest {
protected:
    void SetUp() override {
        // The name given here opens each origin in the messages. Parsing comes first because the
        // generator and each later check work from the same parsed entries.
        manifest_ = assets::Manifest::parse(kManifest, "m.txt", "");
        assets::generate(manifest_, root());
    }
    // A subfolder of the temporary folder, which leaves room beside it for a second tree in the
    // test that generates twice.
    fs::path root() const { return tempPath() / "assets"; }
    // Flattens each problem to "origin: what", so that a test can compare the whole result, order
    // included, with one list of strings. An empty list means that the tree satisfies the
    // manifest.
    std::vector<std::string> problems() const {
        std::vector<std::string> out;
        for (const auto& p : assets::check(manifest_, root())) out.push_back(p.origin + ": " + p.what);
        return out;
    }
    assets::Manifest manifest_;
};

TEST_F(AssetCheckTest, GeneratedTreeHasEverythingAndTheEngineReadsIt) {
    // The other tests lean on this: an untouched tree gives no problem, so what they find comes
    // from their own edits.
    EXPECT_EQ(problems(), std::vector<std::string>{});

    // Placement: embedded entries ship in the package folder, the rest in default/.
    EXPECT_TRUE(fs::exists(root() / "default_embedded/lumaform/font/sourcehansans.ttf"));
    EXPECT_TRUE(fs::exists(root() / "default_embedded/splash_layer.csb"));
    // The manifest names music without an extension (bgm/ending); the generated file carries .mp3.
    EXPECT_TRUE(fs::exists(root() / "default/bgm/ending.mp3"));

    const auto image = engine::ImageInfo::fromPngBytes(readFile(root() / "default/background/bg_01.png"));
    // The ASSERT checks here and below end the test before a result that holds nothing is
    // dereferenced.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 54);
    EXPECT_EQ(image->height, 96);

    const auto plist = engine::PropertyList::parse(readFile(root() / "default/lumaform/parts/parts.plist"));
    ASSERT_TRUE(plist);
    const auto sheet = engine::SpriteSheetData::parse(*plist, "lumaform/parts/parts.plist");
    ASSERT_TRUE(sheet);
    // One frame from the "frame" line (gold.png) and 68 from the "glyphs" line, which stands for a
    // whole character set.
    ASSERT_EQ(sheet->frames().size(), 1u + 68u);
    const auto* gold = sheet->find("parts/gold.png");
    ASSERT_TRUE(gold);
    EXPECT_EQ(gold->rect.size.width, 40);
    EXPECT_EQ(gold->rect.size.height, 30);
    // Every frame lies inside the texture and no two overlap.
    const auto texture = engine::ImageInfo::fromPngBytes(readFile(root() / "default/lumaform/parts/parts.png"));
    ASSERT_TRUE(texture);
    for (const auto& f : sheet->frames()) {
        EXPECT_LE(f.rect.origin.x + f.rect.size.width, texture->width) << f.name;
        EXPECT_LE(f.rect.origin.y + f.rect.size.height, texture->height) << f.name;
        for (const auto& g : sheet->frames()) {
            // Recognises a frame by its address, so both loops have to walk the same container;
            // otherwise a frame would be found to overlap itself.
            if (&f == &g) continue;
            EXPECT_FALSE(f.rect.intersectsRect(g.rect)) << f.name << " / " << g.name;
        }
    }

    const auto animation = ss::AnimationFileData::parse(
        readFile(root() / "default/spritestudio/effect_kvl/effect_kvl_1.ssbp"), "effect_kvl_1.ssbp");
    ASSERT_TRUE(animation);
    const auto* fanfare = animation->findAnimation("ani_kvl_1/0");
    ASSERT_TRUE(fanfare);
    EXPECT_EQ(fanfare->frameCount, 90);
    // userdata=30:1,45:2 reads as frame:integer pairs: the value 1 at frame 30, then the value 2
    // at frame 45.
    ASSERT_EQ(fanfare->userData.size(), 2u);
    EXPECT_EQ(fanfare->userData[0].frame, 30);
    EXPECT_EQ(fanfare->userData[0].integer, 1);
    EXPECT_EQ(fanfare->userData[1].integer, 2);

    const auto orbit = engine::LayoutData::parse(readFile(root() / "default/orbit_npc/npc_01.csb"), "npc_01.csb");
    ASSERT_TRUE(orbit);
    ASSERT_TRUE(orbit->timeline);
    EXPECT_EQ(orbit->timeline->endFrame, 59);
    const auto* atk = orbit->findNode("atk");
    ASSERT_TRUE(atk);
    EXPECT_EQ(atk->position.x, 30);
    EXPECT_EQ(orbit->timeline->tracks.at(0).valueAt(0).vec.y, 60);  // the bob starts at the node's place

    const auto gauge = engine::LayoutData::parse(readFile(root() / "default/lumaform/armor_gauge.csb"), "g.csb");
    ASSERT_TRUE(gauge);
    // The manifest's sheets, then the layout's own with the placeholders of its sized widgets.
    EXPECT_EQ(gauge->sheets,
              (std::vector<std::string>{"lumaform/parts/parts.plist", "lumaform/layout_art/armor_gauge.plist"}));
}

TEST_F(AssetCheckTest, GeneratingTwiceWritesTheSameBytes) {
    // SetUp wrote the first copy, so this is the second run from the same parsed manifest.
    // Anything that varies between runs, such as a time or an unstable order, would show up as
    // differing bytes.
    assets::generate(manifest_, tempPath() / "again");
    for (const char* file : {"default/lumaform/parts/parts.plist", "default/lumaform/parts/parts.png",
                             "default/se/coin.wav", "default/lumaform/armor_gauge.csb"})
        EXPECT_EQ(readFile(root() / file), readFile(tempPath() / "again" / file)) << file;
}

// All the damage is done before a single check, which shows that one problem does not hide the
// next. The expected list follows the order of the manifest lines, not the order of the edits
// below.
TEST_F(AssetCheckTest, ReportsEachKindOfMissingName) {
    fs::remove(root() / "default/se/coin.wav");
    fs::remove(root() / "default/bgm/ending.mp3");
    writeFile(root() / "default/bgm/ending.m4a", "");  // either music extension will do
    // The file exists but has no PNG signature, so the message tells of an unreadable file instead
    // of a missing one.
    writeFile(root() / "default/background/bg_01.png", "not a png");
    const std::string ssbp = readFile(root() / "default/spritestudio/effect_kvl/effect_kvl_1.ssbp");
    std::string noRelease = ssbp;
    // The length 12 covers the searched text exactly. The search depends on the spacing the
    // generator writes: with no match, find() gives npos and replace() throws out_of_range, so the
    // test fails here instead of going on with an undamaged file.
    noRelease.replace(noRelease.find("\"integer\": 2"), 12, "\"integer\": 3");
    writeFile(root() / "default/spritestudio/effect_kvl/effect_kvl_1.ssbp", noRelease);
    std::string enemy = readFile(root() / "default/spritestudio/enemy/enemy_01.ssbp");
    enemy.replace(enemy.find("wait_0"), 6, "wait_1");
    writeFile(root() / "default/spritestudio/enemy/enemy_01.ssbp", enemy);
    std::string gauge = readFile(root() / "default/lumaform/armor_gauge.csb");
    // Changes the first "image" type in the file, which belongs to the node bg. The node is still
    // found by name, and only its type disagrees with the manifest.
    gauge.replace(gauge.find("\"image\""), 7, "\"sprite\"");
    writeFile(root() / "default/lumaform/armor_gauge.csb", gauge);
    std::string plist = readFile(root() / "default/lumaform/parts/parts.plist");
    // Matches the whole 40-character key element, not just the name, so that it is the frame's key
    // that changes. The sheet stays readable and lacks one of its 68 glyphs.
    plist.replace(plist.find("<key>text/gold/gold_text_colon.png</key>"), 40,
                  "<key>text/gold/gold_text_colon.pnx</key>");
    writeFile(root() / "default/lumaform/parts/parts.plist", plist);
    fs::remove(root() / "default/orbit_npc/npc_01.csb");

    EXPECT_EQ(problems(),
              (std::vector<std::string>{
                  "m.txt:2: missing sound se/coin.wav", "m.txt:4: background/bg_01.png: not a PNG file",
                  "m.txt:6: missing frame text/gold/gold_text_colon.png in lumaform/parts/parts.plist",
                  "m.txt:8: animation ani_kvl_1/0 in spritestudio/effect_kvl/effect_kvl_1.ssbp has no user data 2",
                  "m.txt:9: missing animation enemy_01/wait_0 in spritestudio/enemy/enemy_01.ssbp",
                  "m.txt:11: node bg in lumaform/armor_gauge.csb is a sprite, not a image",
                  "m.txt:14: missing layout orbit_npc/npc_01.csb",  // once, not once per entry
              }));
}

TEST_F(AssetCheckTest, SearchFoldersFollowTheGameOrderAndBrokenFilesCount) {
    // A layout moved from default/ to default/lumaform/ is still found (the game searches both).
    fs::create_directories(root() / "default/lumaform/orbit_npc");
    // The file stays in its new place for the rest of this test, and the later steps build on
    // that.
    fs::rename(root() / "default/orbit_npc/npc_01.csb", root() / "default/lumaform/orbit_npc/npc_01.csb");
    EXPECT_EQ(problems(), std::vector<std::string>{});
    // A file the engine cannot read is reported with the reader's message.
    writeFile(root() / "default/lumaform/orbit_npc/npc_01.csb", "{ \"root\": { \"nme\": \"x\" } }");
    const auto found = problems();
    ASSERT_EQ(found.size(), 1u);
    // Only the start of the message is compared, as the rest is the layout reader's own wording.
    EXPECT_NE(found[0].find("m.txt:14: orbit_npc/npc_01.csb"), std::string::npos) << found[0];
    // A sheet whose texture is gone is missing too.
    fs::remove(root() / "default/lumaform/effect_ui/tap/images.png");
    // The broken layout from the step before is still there, so the sheet without its texture
    // makes two.
    EXPECT_EQ(problems().size(), 2u);
}

TEST(AssetWav, HeaderGivesTheLength) {
    const std::string wav = assets::encodeWav(0.5f, 440.0f, 8000);
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    // Half a second at 8000 samples per second is 4000 samples, and the data takes 4000 bytes, so
    // one byte per sample after the 44-byte header. A length of zero leaves the header alone.
    EXPECT_EQ(wav.size(), 44u + 4000u);
    EXPECT_EQ(assets::encodeWav(0.0f, 0.0f).size(), 44u);
}

// The committed tree holds every name of the manifest (and, when the master data is in the tree,
// every name its tables give), and stays small.
TEST(CommittedAssets, NothingIsMissing) {
    const fs::path masterData = kvlma::test::sourcePath("assets/masterdata");
    const auto manifest = assets::Manifest::read(kvlma::test::sourcePath("tools/assets/required-assets.txt"),
                                                 fs::is_directory(masterData) ? masterData : fs::path());
    // Gathered into one string so that a failure prints the whole list of problems at once.
    std::string report;
    for (const auto& p : assets::check(manifest, kvlma::test::sourcePath("assets")))
        report += p.origin + ": " + p.what + "\n";
    EXPECT_EQ(report, "");

    std::uintmax_t bytes = 0;
    // Master data does not count towards the limit of 20 MiB (20,971,520 bytes); only regular
    // files elsewhere in the tree are summed.
    for (const auto& entry : fs::recursive_directory_iterator(kvlma::test::sourcePath("assets")))
        if (entry.is_regular_file() && entry.path().string().find("/masterdata/") == std::string::npos)
            bytes += entry.file_size();
    EXPECT_LT(bytes, 20u * 1024 * 1024);
}

}  // namespace
