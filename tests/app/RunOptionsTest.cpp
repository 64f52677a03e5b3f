/*
 * Checks how a command line becomes run options, on two levels. Accepted lines go straight into
 * parseRunOptions inside the test process, so single fields can be compared. Faulty lines and
 * --help go through runKvlma, which starts the built program and hands back its exit code and both
 * output streams. Game time is compared in frames, 30 to the game second.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/RunOptions.h"
#include "tests/app/RunnerTestSupport.h"

namespace {

TEST(RunOptionsTest, GameTimeRateSeedAndFoldersAreRead) {
    struct Case {
        std::vector<std::string> args;
        long long frames;
        double taps;
        long long seed;  // -1: none given
    };
    // Minutes and seconds add up before they become frames: 0.5 minutes and 15 seconds are 45 s,
    // or 45 * 30 = 1350 frames. The 5 minute default (9000 frames) holds only when neither flag is
    // given, so --seconds 1 alone gives 30 frames.
    const std::vector<Case> cases = {
        {{}, 5 * 60 * 30, 5.0, -1},
        {{"--minutes", "10"}, 10 * 60 * 30, 5.0, -1},
        {{"--minutes", "0.5", "--seconds", "15"}, 45 * 30, 5.0, -1},
        {{"--seconds", "1"}, 30, 5.0, -1},
        {{"--taps-per-second", "12.5", "--seed", "4294967295"}, 5 * 60 * 30, 12.5, 4294967295LL},
        {{"--taps-per-second", "0", "--seed", "0"}, 5 * 60 * 30, 0.0, 0},
    };
    for (const Case& c : cases) {
        const RunOptionsResult parsed = parseRunOptions(RunMode::Play, c.args);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_EQ(parsed.options.frames, c.frames) << testing::PrintToString(c.args);
        EXPECT_EQ(parsed.options.tapsPerSecond, c.taps);
        // A seed of 0 counts as given: the last case has to be told apart from a line without
        // --seed.
        EXPECT_EQ(parsed.options.seed.has_value(), c.seed >= 0);
        if (c.seed >= 0) {
            EXPECT_EQ(*parsed.options.seed, static_cast<std::uint32_t>(c.seed));
        }
    }
    // --realtime and --verbose take no value. If --realtime took the next word, --verbose would be
    // lost and the last check would fail.
    const RunOptionsResult folders =
        parseRunOptions(RunMode::Battle, {"--save-dir", "s", "--archives", "a", "--dump", "d.txt", "--realtime",
                                          "--verbose", "--game-server", "http://g/", "--asset-server", "http://a/"});
    ASSERT_TRUE(folders.ok());
    EXPECT_EQ(folders.options.mode, RunMode::Battle);
    EXPECT_EQ(folders.options.saveDir, "s");
    EXPECT_EQ(folders.options.archiveDir, "a");
    EXPECT_EQ(folders.options.gameServer, "http://g/");
    EXPECT_EQ(folders.options.assetServer, "http://a/");
    EXPECT_EQ(folders.options.dumpFile, "d.txt");
    EXPECT_TRUE(folders.options.realtime);
    EXPECT_TRUE(folders.options.verbose);
}

// Every faulty command line ends the runner with exit code 2 and one line that says what is wrong,
// before anything is set up.
TEST(RunOptionsTest, BadNumbersAndUnknownFlagsExitWithCode2AndAClearMessage) {
    struct Case {
        std::string args;
        std::string message;
    };
    // The words pass through a shell, so '' arrives as an empty argument. The forms nan and 1e3
    // are refused although common number parsers take them. --minutes 0 is a valid number but
    // gives no frame, hence its different message; 4294967296 is one more than 32 unsigned bits
    // hold.
    const std::vector<Case> cases = {
        {"--minutes abc", "--minutes needs a number of minutes, such as 5 or 0.5 (got 'abc')"},
        {"--minutes -3", "--minutes needs a number of minutes, such as 5 or 0.5 (got '-3')"},
        {"--minutes 5x", "--minutes needs a number of minutes, such as 5 or 0.5 (got '5x')"},
        {"--minutes nan", "--minutes needs a number of minutes, such as 5 or 0.5 (got 'nan')"},
        {"--minutes 1e3", "--minutes needs a number of minutes, such as 5 or 0.5 (got '1e3')"},
        {"--minutes 0", "the game time must be at least one frame (1/30 s)"},
        {"--seconds ''", "--seconds needs a number of seconds, such as 90 (got '')"},
        {"--taps-per-second 301", "--taps-per-second needs a number of taps from 0 to 300, such as 5 (got '301')"},
        {"--seed 4294967296", "--seed needs a whole number from 0 to 4294967295 (got '4294967296')"},
        {"--seed 1.5", "--seed needs a whole number from 0 to 4294967295 (got '1.5')"},
        {"--minutes", "--minutes needs a value"},
        {"--frobnicate", "unknown argument '--frobnicate'"},
        {"--minutes 1 extra", "unknown argument 'extra'"},
    };
    kvlma::test::TempDir folder;
    for (const Case& c : cases) {
        const apptest::RunResult run = apptest::runKvlma("battle " + c.args, folder.path());
        EXPECT_EQ(run.exitCode, 2) << c.args;
        // Compared whole, so a second complaint or a stray warning on stderr fails too.
        EXPECT_EQ(run.err, "kvlma battle: " + c.message + "\n(kvlma battle --help lists the options)\n") << c.args;
        EXPECT_EQ(run.out, "") << c.args;
    }
}

TEST(RunOptionsTest, HelpNamesTheOptionsAndWhereTheArchivesComeFrom) {
    kvlma::test::TempDir folder;
    for (const char* mode : {"play", "battle"}) {
        const apptest::RunResult run = apptest::runKvlma(std::string(mode) + " --help", folder.path());
        EXPECT_EQ(run.exitCode, 0);
        for (const std::string flag : {"--minutes", "--seconds", "--taps-per-second", "--seed", "--realtime",
                                       "--save-dir", "--archives", "--dump", "--game-server", "--asset-server"})
            EXPECT_NE(run.out.find(flag), std::string::npos) << mode << " " << flag;
        // The program must print the same folder that builtArchiveDir() returns in the test
        // process.
        EXPECT_NE(run.out.find(builtArchiveDir()), std::string::npos);
    }
}

}  // namespace
