#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/support/TempDir.h"
#include "tools/assets/Fonts.h"

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The build's game fonts are standalone faces cut out of the installed collection: FreeType reads
// each as the face it was taken for, under the game's file names.
TEST(GameFonts, EachGameFontIsItsOwnFaceOfTheCollection) {
    kvlma::test::TempDir out;
    assets::layFonts(assets::defaultCjkCollection(), out.path());
    for (const assets::GameFont& font : assets::gameFonts()) {
        const std::filesystem::path file = out.path() / font.file;
        ASSERT_TRUE(std::filesystem::is_regular_file(file)) << font.file;
        EXPECT_EQ(readAll(file).substr(0, 4), "OTTO") << font.file;  // a single OpenType font, no collection
        EXPECT_EQ(assets::findCollectionFace(file, font.family), 0) << font.file;
    }
}

TEST(GameFonts, NoCollectionOrAMissingFaceIsAnError) {
    EXPECT_THROW(assets::extractCollectionFace("OTTO plain font", 0), std::runtime_error);
    const std::string ttc = readAll(assets::defaultCjkCollection());
    EXPECT_THROW(assets::extractCollectionFace(ttc, 99), std::runtime_error);
    EXPECT_THROW(assets::extractCollectionFace(ttc.substr(0, 64), 0), std::runtime_error);  // tables past the end
    kvlma::test::TempDir out;
    EXPECT_THROW(assets::layFonts(out.path() / "absent.ttc", out.path()), std::runtime_error);
}

}  // namespace
