#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/RunOptions.h"
#include "tests/app/RunnerTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The scenes a run went through, in order, from its "[m:ss] SceneName" lines.
std::vector<std::string> scenesOf(const std::string& out) {
    static const std::regex scene(R"(\[\d+:\d\d\] ([A-Za-z]+Scene)$)");
    std::vector<std::string> scenes;
    for (const std::string& line : lines(out)) {
        std::smatch match;
        if (std::regex_match(line, match, scene)) scenes.push_back(match[1]);
    }
    return scenes;
}

std::string shellQuoted(const fs::path& path) { return "'" + path.string() + "'"; }

// The file's bytes, or a marker when it cannot be read.
std::string bytesOf(const fs::path& path) { return kvlma::test::readFile(path); }

// A first launch on an empty folder runs the whole road into the battle against the runner's own
// loopback servers, and the assets it downloaded are the build's, byte for byte; a second launch on
// the same folder goes from the splash straight into the battle, downloading nothing again.
TEST(GameRunTest, AFirstLaunchReachesTheBattleAndASecondGoesFromTheSplashStraightIn) {
    kvlma::test::TempDir folder;
    const fs::path game = folder / "game";
    const apptest::RunResult first =
        apptest::runKvlma("play --seconds 30 --seed 3 --save-dir " + shellQuoted(game), folder.path());
    ASSERT_EQ(first.exitCode, 0) << first.err << first.out;
    EXPECT_EQ(scenesOf(first.out),
              (std::vector<std::string>{"SavedataLoadScene", "SplashScene", "FirstBootScene", "GameScene"}))
        << first.out;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(
        first.out, match,
        std::regex(R"(battle screen's first frame: \S+ s of wall time after the launch \(frame (\d+)\))")))
        << first.out;
    EXPECT_LT(std::stoi(match[1]), 30 * 30) << "the battle within the first 30 game seconds";

    // Every file of the build's unpacked tree arrived through the download, unchanged.
    const fs::path built = fs::path(builtArchiveDir()).parent_path() / "cache";
    int compared = 0;
    for (const auto& entry : fs::recursive_directory_iterator(built)) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), built);
        ASSERT_TRUE(fs::exists(game / relative)) << relative;
        if (relative.extension() != ".db") {
            EXPECT_EQ(bytesOf(game / relative), bytesOf(entry.path())) << relative;
        }
        ++compared;
    }
    EXPECT_GT(compared, 100);
    const auto unpackedAt = fs::last_write_time(game / "default" / "lumaform" / "hud_layer.csb");

    const apptest::RunResult second =
        apptest::runKvlma("play --seconds 10 --seed 3 --save-dir " + shellQuoted(game), folder.path());
    ASSERT_EQ(second.exitCode, 0) << second.err << second.out;
    EXPECT_EQ(scenesOf(second.out), (std::vector<std::string>{"SplashScene", "GameScene"})) << second.out;
    EXPECT_EQ(fs::last_write_time(game / "default" / "lumaform" / "hud_layer.csb"), unpackedAt)
        << "nothing downloaded again";
}

// A progress line at every whole game minute names the scene and the battle's figures.
TEST(GameRunTest, APlayedGamePrintsAProgressLineEveryGameMinute) {
    kvlma::test::TempDir folder;
    const apptest::RunResult run = apptest::runKvlma("battle --minutes 2 --seed 5", folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    static const std::regex progress(
        R"(\[(\d+):00\] GameScene \| level (\d+) stage (\d+) \| gold \S+ \| diamonds \S+ \| relics \S+ \| DPS \S+ \| tap damage \S+ \| hero DPS \S+ \| \d+ frames/s)");
    int minutes = 0;
    for (const std::string& line : lines(run.out)) {
        std::smatch match;
        if (!std::regex_match(line, match, progress)) continue;
        ++minutes;
        EXPECT_EQ(std::stoi(match[1]), minutes);
    }
    EXPECT_EQ(minutes, 2) << run.out;
    EXPECT_EQ(lines(run.out).front().rfind("kvlma battle: 2:00 of game time", 0), 0u) << run.out;
    EXPECT_EQ(scenesOf(run.out), (std::vector<std::string>{"SplashScene", "GameScene"})) << run.out;
    EXPECT_NE(lines(run.out).back().find("end after 2:00 of game time (3600 frames"), std::string::npos) << run.out;
}

// Twenty game minutes from the first launch with a fixed seed, twice, end in exactly the same state.
TEST(GameRunTest, TheSameSeedGivesTheSameGameTwice) {
    kvlma::test::TempDir folder;
    std::vector<std::string> dumps;
    for (const char* name : {"first", "second"}) {
        const fs::path dump = folder / (std::string(name) + ".txt");
        const apptest::RunResult run = apptest::runKvlma(
            "play --seed 7 --minutes 20 --save-dir " + shellQuoted(folder / name) + " --dump " + shellQuoted(dump),
            folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        dumps.push_back(kvlma::test::readFile(dump));
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    EXPECT_NE(dumps[0].find("\nscene GameScene\n"), std::string::npos) << dumps[0];
    std::smatch token;
    ASSERT_TRUE(std::regex_search(dumps[0], token, std::regex(R"(\n  token = (.*)\n)"))) << "a user was made";
    EXPECT_EQ(token[1], "<token>") << "the player's secret stays out of the dump";
}

// FNV-1a, 64 bits: a digest with no library behind it, the same on every machine.
std::uint64_t digestOf(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char byte : bytes) {
        hash ^= byte;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

// The pace of the game, pinned: a short seeded battle ends in exactly this state. A change of the
// master data, of a rule, of the scripted player or of a compiler's arithmetic shows here first;
// when the change is meant, put the new digest here and say so in the commit.
TEST(GameRunTest, AShortSeededBattleEndsInThePinnedState) {
    kvlma::test::TempDir folder;
    const fs::path dump = folder / "dump.txt";
    const apptest::RunResult run =
        apptest::runKvlma("battle --minutes 3 --seed 11 --dump " + shellQuoted(dump), folder.path());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string state = kvlma::test::readFile(dump);
    EXPECT_EQ(digestOf(state), 0x67eb0e233ed5a4baULL) << state;
}

// Options without a mode are the play mode's; an unknown mode is refused.
TEST(GameRunTest, ABareCommandLineIsThePlayModeAndAnUnknownModeIsRefused) {
    kvlma::test::TempDir folder;
    const apptest::RunResult bare = apptest::runKvlma("--minutes 0", folder.path());
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.err,
              "kvlma play: the game time must be at least one frame (1/30 s)\n(kvlma play --help lists the options)\n");
    const apptest::RunResult unknown = apptest::runKvlma("dance", folder.path());
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("unknown mode 'dance'"), std::string::npos);
}

}  // namespace
