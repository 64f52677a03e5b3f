/*
 * Checks how sprite sheet plists become frame records, without creating sprites or frame objects.
 * Text goes through PropertyList::parse into a tree, which SpriteSheetData::parse turns into
 * records found by name; parseFile does the whole way from a file. A failure gives an empty result
 * and puts the reason into the error string. The inline sheets cover formats 0 to 3 and malformed
 * input, and the sample sheet covers rotation, trimming, aliases and the path to its texture.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/ImageInfo.h"
#include "engine/base/PropertyList.h"
#include "engine/scene/SpriteSheetData.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Rect;
using engine::Size;
using engine::SpriteSheetData;
using engine::Vec2;
using kvlma::test::fixturePath;

class SpriteSheetTest : public kvlma::test::TempDirTest {
protected:
    // Makes the fixture folder a search path, so the tests can ask for "sample_sheet.plist" by its
    // bare name.
    void SetUp() override { engine::FileUtils::getInstance()->addSearchPath(fixturePath("engine").string()); }
};

TEST_F(SpriteSheetTest, SheetWithRotatedAndTrimmedFramesLoads) {
    std::string error;
    const auto sheet = SpriteSheetData::parseFile("sample_sheet.plist", &error);
    ASSERT_TRUE(sheet) << error;
    EXPECT_EQ(sheet->format(), 3);
    // The plist path stays as it was asked for, while the texture path below is the full one and
    // can be opened directly.
    EXPECT_EQ(sheet->plistPath(), "sample_sheet.plist");
    EXPECT_EQ(sheet->textureFileName(), "sample_sheet.png");
    EXPECT_EQ(sheet->texturePath(), fixturePath("engine").string() + "/sample_sheet.png");
    EXPECT_EQ(sheet->textureSize(), Size(64, 32));
    // The names come sorted and without the alias, which find() still resolves further down.
    EXPECT_EQ(sheet->frameNames(), (std::vector<std::string>{"parts/diamond_0_icon.png", "parts/gold.png",
                                                             "parts/gold2.png", "text/gold/gold_text_7.png"}));

    const auto* plain = sheet->find("parts/gold.png");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->rect, Rect(0, 0, 16, 16));
    EXPECT_FALSE(plain->rotated);
    EXPECT_FALSE(plain->trimmed);
    EXPECT_EQ(plain->originalSize, Size(16, 16));

    const auto* rotated = sheet->find("parts/gold2.png");
    ASSERT_NE(rotated, nullptr);
    EXPECT_TRUE(rotated->rotated);
    EXPECT_EQ(rotated->rect, Rect(16, 0, 24, 12));  // the frame's own size; it covers 12 x 24 texels
    EXPECT_FALSE(rotated->trimmed);

    const auto* trimmed = sheet->find("parts/diamond_0_icon.png");
    ASSERT_NE(trimmed, nullptr);
    EXPECT_TRUE(trimmed->trimmed);
    EXPECT_EQ(trimmed->rect, Rect(32, 0, 10, 14));
    EXPECT_EQ(trimmed->offset, Vec2(1, -1));
    EXPECT_EQ(trimmed->originalSize, Size(16, 16));
    // The alias leads to the same record, so the pointers are equal and not just the contents.
    EXPECT_EQ(sheet->find("parts/diamond_alias.png"), trimmed);

    // Rotation and trimming are independent of each other: this frame has both, the ones above
    // have at most one.
    const auto* both = sheet->find("text/gold/gold_text_7.png");
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->rotated);
    EXPECT_TRUE(both->trimmed);
    EXPECT_EQ(both->offset, Vec2(0, 1));

    EXPECT_EQ(sheet->find("parts/silver.png"), nullptr);
    EXPECT_EQ(sheet->find(""), nullptr);
    // A name that is merely the beginning of a listed one is not a match.
    EXPECT_EQ(sheet->find("parts/gold.pn"), nullptr);
}

TEST_F(SpriteSheetTest, EveryPackerFormatGivesTheSameRecords) {
    // One packer format: the keys inside the frame's dictionary and whether the frame should come
    // out rotated. The dictionaries around them are added in the loop.
    struct Case {
        int format;
        std::string frame;
        bool rotated;
    };
    // All four entries describe one frame: 10 x 14 texels at (4, 6), cut from a 16 x 16 image with
    // offset (1, -1). Format 0 spells out single numbers, the others use brace strings, with
    // spaces in format 2 and different key names in format 3. Formats 0 and 1 carry no rotation
    // key here and must give an unrotated frame.
    const std::vector<Case> cases = {
        {0,
         "<key>x</key><integer>4</integer><key>y</key><integer>6</integer>"
         "<key>width</key><integer>10</integer><key>height</key><integer>14</integer>"
         "<key>offsetX</key><real>1</real><key>offsetY</key><real>-1</real>"
         "<key>originalWidth</key><integer>16</integer><key>originalHeight</key><integer>-16</integer>",
         false},
        {1,
         "<key>frame</key><string>{{4,6},{10,14}}</string><key>offset</key><string>{1,-1}</string>"
         "<key>sourceSize</key><string>{16,16}</string>",
         false},
        {2,
         "<key>frame</key><string>{{4, 6}, {10, 14}}</string><key>offset</key><string>{1,-1}</string>"
         "<key>rotated</key><true/><key>sourceColorRect</key><string>{{4,0},{10,14}}</string>"
         "<key>sourceSize</key><string>{16,16}</string>",
         true},
        {3,
         "<key>spriteOffset</key><string>{1,-1}</string><key>spriteSize</key><string>{10,14}</string>"
         "<key>spriteSourceSize</key><string>{16,16}</string><key>textureRect</key><string>{{4,6},{10,14}}</string>"
         "<key>textureRotated</key><true/>",
         true},
    };
    for (const auto& c : cases) {
        const std::string xml = "<plist><dict><key>frames</key><dict><key>a.png</key><dict>" + c.frame +
                                "</dict></dict><key>metadata</key><dict><key>format</key><integer>" +
                                std::to_string(c.format) + "</integer></dict></dict></plist>";
        std::string error;
        const auto root = engine::PropertyList::parse(xml, "inline", &error);
        ASSERT_TRUE(root) << error;
        // The sheet's path is only a name here and no such file is created; the texture path is
        // derived from it below.
        const auto sheet = SpriteSheetData::parse(*root, "effects/hit.plist", &error);
        ASSERT_TRUE(sheet) << "format " << c.format << ": " << error;
        const auto* f = sheet->find("a.png");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->rect, Rect(4, 6, 10, 14)) << "format " << c.format;
        EXPECT_EQ(f->offset, Vec2(1, -1)) << "format " << c.format;
        // Format 0 gives the original height as -16, so the sign has to be dropped to reach 16.
        EXPECT_EQ(f->originalSize, Size(16, 16)) << "format " << c.format;
        EXPECT_EQ(f->rotated, c.rotated) << "format " << c.format;
        // None of the inputs has a key that says "trimmed". The flag is worked out from the data,
        // here 10 x 14 kept of 16 x 16.
        EXPECT_TRUE(f->trimmed) << "format " << c.format;
        // Without a texture name in the metadata the texture is the sheet's own name as a PNG.
        EXPECT_EQ(sheet->texturePath(), "effects/hit.png");
    }
}

TEST_F(SpriteSheetTest, BrokenSheetsGiveClearErrors) {
    // The body goes inside the outermost dictionary; the expected text may be any part of the
    // message.
    struct Case {
        std::string body;
        std::string expected;
    };
    // The first two cases show that a missing "frames" and one of the wrong type are reported
    // alike. The case with only "x" has no metadata and is read with the single-number keys of
    // format 0, so "y" is the first one missing. The last case has no frames at all, so its error
    // can only come from the format number.
    const std::vector<Case> cases = {
        {"<key>metadata</key><dict/>", "sheet.plist: no \"frames\" dictionary"},
        {"<key>frames</key><array/>", "no \"frames\" dictionary"},
        {"<key>frames</key><dict><key>a.png</key><string>x</string></dict>", "frame \"a.png\" is not a dictionary"},
        {"<key>frames</key><dict><key>a.png</key><dict><key>frame</key><string>{{1,2},{3}}</string>"
         "<key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{3,4}</string></dict></dict>"
         "<key>metadata</key><dict><key>format</key><integer>2</integer></dict>",
         "frame \"a.png\": \"frame\" \"{{1,2},{3}}\" is not of the form {{x,y},{w,h}}"},
        {"<key>frames</key><dict><key>a.png</key><dict><key>x</key><integer>1</integer></dict></dict>",
         "frame \"a.png\" has no \"y\""},
        {"<key>frames</key><dict/><key>metadata</key><dict><key>format</key><integer>4</integer></dict>",
         "format 4 is not supported"},
    };
    for (const auto& c : cases) {
        const auto root = engine::PropertyList::parse("<plist><dict>" + c.body + "</dict></plist>");
        // The XML itself must parse, so that the error looked at below belongs to the sheet and
        // not to the property list.
        ASSERT_TRUE(root) << c.body;
        std::string error;
        EXPECT_FALSE(SpriteSheetData::parse(*root, "sheet.plist", &error)) << c.body;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(SpriteSheetData::parseFile("lumaform/missing.plist", &error));
    // Compared as a whole, unlike the cases above: the message begins with the path as it was
    // asked for.
    EXPECT_EQ(error, "lumaform/missing.plist: file not found");
}

TEST_F(SpriteSheetTest, TheSheetTextureSizeComesFromThePngHeader) {
    std::string error;
    const auto sheet = SpriteSheetData::parseFile("sample_sheet.plist", &error);
    ASSERT_TRUE(sheet) << error;
    // Uses the sheet's own texture path, which shows that it leads to a readable file. The
    // header's 64 x 32 agree with the size the plist states.
    const auto info = engine::ImageInfo::fromPngFile(sheet->texturePath(), &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 32);
    EXPECT_EQ(info->bitDepth, 8);
    // In a PNG header colour type 6 means RGB with alpha, here with 8 bits for each channel.
    EXPECT_EQ(info->colorType, 6);
}

}  // namespace
