/*
 * Checks that a PNG's size is taken from its header alone, and that bytes or paths without a
 * usable header give no result but an error. The broken inputs are mostly cut from the first 33
 * bytes of one sample image, each altered so that it fails at a different check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/base/ImageInfo.h"
#include "tests/support/TempDir.h"

namespace {

using engine::ImageInfo;
using kvlma::test::fixturePath;
using kvlma::test::readFile;
using kvlma::test::writeFile;

class ImageInfoTest : public kvlma::test::TempDirTest {};

TEST_F(ImageInfoTest, OnlyTheHeaderIsRead) {
    // The header of the sample PNG followed by bytes that are no image data at all: the size is
    // still known, because nothing past the header is looked at.
    const std::string png = readFile(fixturePath("engine/sample_sheet.png"));
    // 33 bytes are the 8-byte signature plus the whole IHDR chunk: length 4, type 4, data 13,
    // checksum 4.
    writeFile(tempPath() / "ui/header_only.png", png.substr(0, 33) + std::string(100, '\xFF'));
    engine::FileUtils::getInstance()->addSearchPath(tempDir());

    std::string error;
    const auto info = ImageInfo::fromPngFile("ui/header_only.png", &error);
    ASSERT_TRUE(info) << error;
    EXPECT_EQ(info->width, 64);
    EXPECT_EQ(info->height, 32);
}

TEST_F(ImageInfoTest, WhatIsNoPngHeaderGivesAClearError) {
    const std::string png = readFile(fixturePath("engine/sample_sheet.png"));
    std::string zeroWidth = png.substr(0, 33);
    // Width is the big-endian number at bytes 16 to 19; the chunk type sits just before it, at 12
    // to 15.
    zeroWidth.replace(16, 4, std::string(4, '\0'));
    std::string otherChunk = png.substr(0, 33);
    otherChunk.replace(12, 4, "IDAT");

    struct Case {
        std::string bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "not a PNG file"},
        {"GIF89a.......................................", "not a PNG file"},
        {png.substr(0, 20), "PNG header is truncated"},
        {otherChunk, "PNG has no IHDR chunk first"},
        {zeroWidth, "PNG header gives an invalid size"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(ImageInfo::fromPngBytes(c.bytes, "a.png", &error));
        // The name passed in only leads the message.
        EXPECT_EQ(error, "a.png: " + c.expected);
    }
    std::string error;
    EXPECT_FALSE(ImageInfo::fromPngFile("nowhere.png", &error));
    EXPECT_EQ(error, "nowhere.png: file not found");
}

}  // namespace
