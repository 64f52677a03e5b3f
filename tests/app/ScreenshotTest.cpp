// The runner's picture modes: the window and screenshot options, numbered screenshots of a scripted
// run, and golden pictures of a few screens compared within a tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/RunOptions.h"
#include "engine/base/Image.h"
#include "tests/app/RunnerTestSupport.h"

namespace {

namespace fs = std::filesystem;
using engine::Image;

TEST(ScreenshotOptionsTest, WindowAndScreenshotFlagsAreRead) {
    struct Case {
        std::vector<std::string> args;
        bool window;
        bool realtime;
        long long frames;
        std::string dir;
        double every;
    };
    // Without a time, --window runs for the largest 64-bit frame count, in practice until the
    // window is closed, and not for the usual 5 minutes.
    const long long untilClosed = std::numeric_limits<std::int64_t>::max();
    // --window switches realtime on by itself, while --screenshots leaves it off. A given time
    // still limits a window: 2 s are 60 frames. The gap between pictures stays at 5.0 s unless
    // --every changes it, even when no pictures are asked for.
    const std::vector<Case> cases = {
        {{"--window"}, true, true, untilClosed, "", 5.0},
        {{"--window", "--seconds", "2"}, true, true, 60, "", 5.0},
        {{"--screenshots", "shots"}, false, false, 5 * 60 * 30, "shots", 5.0},
        {{"--screenshots", "shots", "--every", "0.5", "--minutes", "1"}, false, false, 60 * 30, "shots", 0.5},
    };
    for (const Case& c : cases) {
        const RunOptionsResult parsed = parseRunOptions(RunMode::Play, c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.options.window, c.window) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed.options.realtime, c.realtime) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed.options.frames, c.frames) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed.options.screenshotDir, c.dir);
        EXPECT_EQ(parsed.options.screenshotEvery, c.every);
    }
    // 0.01 s is only 0.3 of a frame, so it is refused as too short, while x is refused as no
    // number at all. An --every without --screenshots is an error and is not silently ignored.
    const std::vector<std::pair<std::vector<std::string>, std::string>> faults = {
        {{"--every", "2"}, "--every goes with --screenshots DIR"},
        {{"--screenshots", "s", "--every", "0.01"}, "--every needs at least one frame (1/30 s)"},
        {{"--screenshots", "s", "--every", "x"}, "--every needs a number of seconds, such as 5 or 0.5 (got 'x')"},
        {{"--screenshots"}, "--screenshots needs a value"},
        {{"--window", "--screenshots", "s"},
         "--window and --screenshots do not go together (screenshots come from a scripted run)"},
    };
    for (const auto& [args, message] : faults) EXPECT_EQ(parseRunOptions(RunMode::Play, args).error, message);
}

TEST(ScreenshotOptionsTest, TheScreenshotCommandNamesItsScreensAndRefusesFaultyLines) {
    kvlma::test::TempDir folder;
    const apptest::RunResult list = apptest::runKvlma("screenshot --list", folder.path());
    EXPECT_EQ(list.exitCode, 0);
    // The space after the name makes the match end there, so a longer name that merely begins with
    // "game" does not count as the game screen.
    for (const char* screen :
         {"restore-or-start", "splash", "class-selection", "first-boot", "next-mission", "game", "menu-player",
          "menu-shop", "settings", "achievements", "ranking", "dialog-quit", "dialog-notice", "dialog-prestige"})
        EXPECT_NE(list.out.find(std::string(screen) + " "), std::string::npos) << screen;

    // The first entry is the bare command with no words after it. Each other line has a single
    // fault or is stopped at the one named in its message, since the whole of stderr is compared
    // below.
    const std::vector<std::pair<std::string, std::string>> faults = {
        {"", "name the screen (kvlma screenshot --list names them)"},
        {"nowhere --out x.png", "no screen 'nowhere' (kvlma screenshot --list names them)"},
        {"game", "--out FILE names the PNG to write"},
        {"game --out", "--out needs a value"},
        {"game menu-shop --out x.png", "one screen at a time (got 'game' and 'menu-shop')"},
        {"game --seed x --out x.png", "--seed needs a whole number from 0 to 4294967295 (got 'x')"},
        {"game --frobnicate", "unknown argument '--frobnicate'"},
    };
    for (const auto& [args, message] : faults) {
        const apptest::RunResult run = apptest::runKvlma("screenshot " + args, folder.path());
        EXPECT_EQ(run.exitCode, 2) << args;
        EXPECT_EQ(run.err, "kvlma screenshot: " + message + "\n(kvlma screenshot --help shows the usage)\n") << args;
    }
    // runKvlma changes into the folder first, so a relative x.png would land here. Three of the
    // faulty lines name it, and none may leave a picture behind.
    EXPECT_FALSE(fs::exists(folder / "x.png"));
}

// How many pixels differ by more than the tolerance in some channel; the whole count when the
// sizes differ.
std::size_t pixelsBeyond(const Image& a, const Image& b, int tolerance) {
    // The largest possible count exceeds whatever number of pixels a caller allows, so a golden
    // picture of another size fails the comparison. It also keeps the loop below from reading past
    // the end of b.
    if (a.width != b.width || a.height != b.height) return std::numeric_limits<std::size_t>::max();
    std::size_t count = 0;
    // Four bytes make a pixel, so i steps from pixel to pixel and c through its channels, alpha
    // included. The limit itself still passes: with a tolerance of 6, a difference of 6 is
    // accepted and one of 7 counts.
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        for (std::size_t c = 0; c < 4; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++count;
                // A pixel counts once however many of its channels are off. Without this it could
                // count up to four times, and the result could not be held against a share of the
                // pixels.
                break;
            }
    return count;
}

TEST(ScreenshotRunTest, AScriptedRunWritesANumberedPictureEveryFewSeconds) {
    kvlma::test::TempDir folder;
    // Pictures fall at 4, 8 and 12 s, which makes three: none is taken at 0 s, and the one due at
    // the very end of the run is still written.
    const apptest::RunResult run =
        apptest::runKvlma("battle --seconds 12 --every 4 --seed 5 --screenshots shots", folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder / "shots")) names.push_back(entry.path().filename());
    // A directory is listed in no fixed order. The names are padded with zeros, so sorting them as
    // text also puts them in the order of the run.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names, (std::vector<std::string>{"00001.png", "00002.png", "00003.png"}));
    // Lives outside the loop because the last picture loaded, 00003.png, is examined again after
    // it.
    Image shot;
    for (const std::string& name : names) {
        std::string error;
        ASSERT_TRUE(Image::loadPng((folder / "shots" / name).string(), shot, &error)) << error;
        EXPECT_EQ(shot.width, 540);
        EXPECT_EQ(shot.height, 960);
    }
    // The last one, at 12 s, is the battle: not the cleared black frame.
    Image black;
    black.resize(540, 960);
    // Makes every pixel opaque. At tolerance 0 a difference in alpha alone would count, and an
    // opaque black screenshot would then seem to differ everywhere.
    for (std::size_t i = 3; i < black.rgba.size(); i += 4) black.rgba[i] = 255;
    // A quarter of the bytes is the number of pixels, 540 * 960 = 518400, so more than 259200 of
    // them must differ from black.
    EXPECT_GT(pixelsBeyond(shot, black, 0), shot.rgba.size() / 4 / 2);
}

// The golden pictures in tests/fixtures/goldens (scripts/refresh-goldens.sh writes them on purpose).
// A channel may be off by a few steps (rounding of the scaled and blended sprites); beyond that only
// a sliver of the picture may differ. A menu opening, a dialog or a moved button is far more.
constexpr int kChannelTolerance = 6;
// For a picture of 540 by 960 this is 518400 * 0.002 = 1036.8, cut down to 1036 pixels by the cast
// below.
constexpr double kShareOfPixels = 0.002;

TEST(ScreenshotGoldenTest, ScreensMatchTheirGoldenPictures) {
    kvlma::test::TempDir folder;
    const fs::path goldens = kvlma::test::fixturePath("goldens");
    // The local time shows on the battle screen: the same zone everywhere (the runs inherit it).
    setenv("TZ", "UTC", 1);
    // Keeps the plain battle screen for the menu check at the end of the loop. "game" must stay
    // before "menu-player" in the list: the other way round this would still be empty and the
    // check would be skipped without a word.
    Image game;
    for (const char* screen : {"class-selection", "dialog-quit", "game", "menu-player"}) {
        const std::string out = (folder / (std::string(screen) + ".png")).string();
        const apptest::RunResult run =
            apptest::runKvlma(std::string("screenshot ") + screen + " --out '" + out + "'", folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        Image shot, golden;
        std::string error;
        ASSERT_TRUE(Image::loadPng(out, shot, &error)) << error;
        ASSERT_TRUE(Image::loadPng((goldens / (std::string(screen) + ".png")).string(), golden, &error)) << error;
        const std::size_t beyond = pixelsBeyond(shot, golden, kChannelTolerance);
        const std::size_t allowed = static_cast<std::size_t>(kShareOfPixels * golden.width * golden.height);
        // A mismatch here lets the remaining screens be compared as well, while a failed run or an
        // unreadable picture above ends the test at once.
        EXPECT_LE(beyond, allowed) << screen << " differs from its golden picture in " << beyond
                                   << " pixels; the picture is " << out
                                   << " (scripts/refresh-goldens.sh renews the goldens on purpose)";
        if (std::string(screen) == "game") game = shot;
        if (std::string(screen) == "menu-player" && !game.rgba.empty()) {
            // Tests the tolerance itself: the same battle with a menu open must exceed the
            // allowance that the golden comparison grants. Raising either constant too far fails
            // here.
            EXPECT_GT(pixelsBeyond(shot, game, kChannelTolerance), allowed) << "the tolerance hides an open menu";
        }
    }
}

}  // namespace
