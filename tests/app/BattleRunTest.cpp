#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/BattleRunner.h"
#include "engine/base/Director.h"
#include "engine/base/Random.h"
#include "game/battle/Gold.h"
#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "tests/app/RunnerTestSupport.h"
#include "tests/support/TempDir.h"

namespace {

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

const std::regex kProgress(
    R"(\[(\d+):00\] level (\d+) stage (\d+) \| gold \S+ \| tap damage \S+ \| hero DPS \S+ \| heroes alive (\d+)/(\d+) \| player level (\d+) \| \d+ frames/s)");

// A progress line at every whole game minute, in order, between the opening line and the summary.
TEST(BattleRunTest, APlayedBattlePrintsAProgressLineEveryGameMinute) {
    struct Case {
        std::string time;
        int minutes;
        std::string end;
    };
    const std::vector<Case> cases = {
        {"--minutes 3", 3, "end after 3:00 of game time (5400 frames"},
        {"--seconds 90", 1, "end after 1:30 of game time (2700 frames"},
        {"--seconds 59", 0, "end after 0:59 of game time (1770 frames"},
    };
    for (const Case& c : cases) {
        kvlma::test::TempDir folder;
        const apptest::RunResult run = apptest::runKvlma(
            "battle " + c.time + " --seed 5 --save-dir '" + (folder / "save").string() + "'", folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::vector<std::string> printed = lines(run.out);
        ASSERT_EQ(printed.size(), static_cast<std::size_t>(c.minutes + 2)) << run.out;
        EXPECT_EQ(printed.front().rfind("kvlma battle: ", 0), 0u) << printed.front();
        EXPECT_NE(printed.front().find("seed 5"), std::string::npos) << printed.front();
        int lastLevel = 1;
        for (int minute = 1; minute <= c.minutes; ++minute) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(printed[minute], match, kProgress)) << printed[minute];
            EXPECT_EQ(std::stoi(match[1]), minute);
            EXPECT_GE(std::stoi(match[2]), lastLevel) << "the level never goes back";
            lastLevel = std::stoi(match[2]);
        }
        EXPECT_EQ(printed.back().rfind(c.end, 0), 0u) << printed.back();
        EXPECT_TRUE(std::filesystem::exists(folder / "save" / "save.db")) << "the save stays in --save-dir";
    }
}

// The coin scatter follows the run's seed: the same seed before GoldManager::run drops coins at the
// same places (which coins a tap lands on depends on it).
TEST(BattleRunTest, TheCoinScatterFollowsTheSeed) {
    kvlma::test::TempDir folder;
    BattleOptions options;
    options.saveDir = (folder / "save").string();
    options.seed = 1;
    BattleRunner runner(options);
    std::string error;
    ASSERT_TRUE(runner.start(error)) << error;
    const std::shared_ptr<GoldManager>& gold = runner.getWorld()->getGoldManager();
    std::vector<std::vector<float>> landings;
    for (int round = 0; round < 2; ++round) {
        engine::setRandomSequence({77});
        gold->run();
        const std::size_t before = gold->getCoins().size();
        gold->spawnGold(1000, 8, engine::Vec2(270.0f, 600.0f), Gold::GOLD, false, 0.0f);
        for (int i = 0; i < 40; ++i) engine::Director::getInstance()->stepFrame(BattleRunner::kFrame);  // landed
        std::vector<float> places;
        auto coin = gold->getCoins().begin();
        std::advance(coin, static_cast<long>(before));
        for (; coin != gold->getCoins().end(); ++coin) places.push_back((*coin)->getPosition().x);
        landings.push_back(places);
    }
    ASSERT_EQ(landings[0].size(), 8u);
    EXPECT_EQ(landings[0], landings[1]);
}

// The golden run: ten game minutes with a fixed seed on the manual clock, twice, end in exactly the
// same state: battle, currencies, skills, purchases and every saved row.
TEST(BattleRunTest, TenGameMinutesWithTheSameSeedEndInTheSameStateTwice) {
    kvlma::test::TempDir folder;
    std::vector<std::string> dumps;
    for (const char* name : {"first", "second"}) {
        const std::filesystem::path save = folder / name;
        const std::filesystem::path dump = folder / (std::string(name) + ".txt");
        const apptest::RunResult run =
            apptest::runKvlma("battle --minutes 10 --seed 20261227 --taps-per-second 6 --save-dir '" + save.string() +
                                  "' --dump '" + dump.string() + "'",
                              folder.path());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        dumps.push_back(kvlma::test::readFile(dump));
    }
    EXPECT_EQ(dumps[0], dumps[1]);

    // And the run went somewhere: the first world cleared and the battle going on in the second
    // (its next-mission screen left through the start button), the tutorials closed, levels, a skill
    // and a hero bought, the save written.
    const std::string& dump = dumps[0];
    EXPECT_NE(dump.find("frames 18000\n"), std::string::npos);
    std::smatch match;
    ASSERT_TRUE(std::regex_search(dump, match, std::regex(R"(\nlevel (\d+)\n)")));
    EXPECT_GE(std::stoi(match[1]), 12) << "beyond the first level of world 2";
    EXPECT_NE(dump.find(", missions started 1,"), std::string::npos);
    // The battle's five one-time help pages (the first player level, skill and hero, the boss and the
    // beaten boss) were shown and closed through their close buttons.
    EXPECT_NE(dump.find(", tutorials closed 5;"), std::string::npos);
    for (int type : {1, 2, 3, 5, 6})
        EXPECT_NE(dump.find("  tutorial_" + std::to_string(type) + " = 1\n"), std::string::npos) << type;
    EXPECT_NE(dump.find("  achievement_count_2 = 2\n"), std::string::npos) << "world 2 reached";
    ASSERT_TRUE(std::regex_search(dump, match, std::regex(R"(\nplayer level (\d+)\n)")));
    EXPECT_GT(std::stoi(match[1]), 20);
    EXPECT_NE(dump.find("\nskill 1 level "), std::string::npos);
    EXPECT_NE(dump.find("\nheroes 1:level "), std::string::npos) << "a hero hired";
    EXPECT_NE(dump.find("  player_level_ = " + match[1].str() + "\n"), std::string::npos) << "saved";
}

}  // namespace
