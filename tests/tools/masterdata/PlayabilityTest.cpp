// A rough player on the committed data set: taps at a steady pace, always buys the cheapest upgrade
// it can afford (player level, hero level, next hero), and farms the stage before a boss it cannot
// beat in time. The curves are tuned for this player; the test keeps them from drifting into a game
// that cannot be played to prestige.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "tests/support/TempDir.h"
#include "tools/masterdata/MasterData.h"

namespace masterdata {
namespace {

constexpr double kTapsPerSecond = 5.0;
constexpr double kBossTime = 30.0;
constexpr int kStagesPerLevel = 11;
constexpr int kPrestigeLevel = 500;

double amount(const Table& t, const Row& r, const char* column) {
    return t.real(r, column) * std::pow(10.0, static_cast<double>(t.integer(r, std::string(column) + "_exponential")));
}

struct Curves {
    std::vector<double> levelHp, levelGold;                 // by mission
    std::vector<double> playerAtk, playerPrice;             // by player level
    std::map<int, std::vector<double>> heroDps, heroPrice;  // by hero, then level
    std::map<int, double> groupHp, groupGold;               // summed coefficients by group
    std::map<int, std::vector<int>> levelGroups;            // ordinary groups by mission
    std::map<int, int> bossGroup;
};

Curves load() {
    const MasterData data = readDirectory(kvlma::test::sourcePath("assets/masterdata"));
    Curves c;
    const Table& levels = *data.find("levels");
    c.levelHp.resize(levels.rows.size() + 1);
    c.levelGold.resize(levels.rows.size() + 1);
    for (const auto& r : levels.rows) {
        const int id = static_cast<int>(levels.integer(r, "id"));
        c.levelHp[id] = amount(levels, r, "hp");
        c.levelGold[id] = amount(levels, r, "gold");
        for (int i = 1; i <= 10; ++i) {
            const int g = static_cast<int>(levels.integer(r, "enemy_group_id_" + std::to_string(i)));
            if (g != 0) c.levelGroups[id].push_back(g);
        }
        c.bossGroup[id] = static_cast<int>(levels.integer(r, "enemy_group_id_boss"));
    }
    const Table& contents = *data.find("enemy_group_contents");
    for (const auto& r : contents.rows) {
        const int g = static_cast<int>(contents.integer(r, "enemy_group_id"));
        c.groupHp[g] += contents.real(r, "hp_coefficient");
        c.groupGold[g] += contents.real(r, "gold_coefficient");
    }
    const Table& players = *data.find("players");
    c.playerAtk.resize(players.rows.size() + 1);
    c.playerPrice.resize(players.rows.size() + 1);
    for (const auto& r : players.rows) {
        const int level = static_cast<int>(players.integer(r, "level"));
        c.playerAtk[level] = amount(players, r, "atk");
        c.playerPrice[level] = amount(players, r, "gold");
    }
    const Table& npcLevels = *data.find("npc_levels");
    for (const auto& r : npcLevels.rows) {
        const int hero = static_cast<int>(npcLevels.integer(r, "npc_id"));
        const int level = static_cast<int>(npcLevels.integer(r, "level"));
        auto& dps = c.heroDps[hero];
        auto& price = c.heroPrice[hero];
        if (static_cast<int>(dps.size()) <= level) {
            dps.resize(level + 1);
            price.resize(level + 1);
        }
        dps[level] = amount(npcLevels, r, "dps");
        price[level] = amount(npcLevels, r, "gold");
    }
    return c;
}

struct Player {
    explicit Player(const Curves& curves) : c(curves) {}

    const Curves& c;
    int mission = 1, stage = 1, playerLevel = 1;
    std::map<int, int> heroLevel;  // 0 = not hired
    double gold = 0, seconds = 0;

    double damagePerSecond() const {
        double dps = kTapsPerSecond * c.playerAtk[playerLevel] * (1.0 + 0.05 * 1.5);
        for (const auto& [hero, level] : heroLevel) {
            if (level > 0) dps += c.heroDps.at(hero)[level];
        }
        return dps;
    }

    // The cheapest next purchase; false when none is affordable.
    bool buyCheapest() {
        double best = gold + 1;
        int what = 0;  // 0 player, else the hero id
        if (playerLevel + 1 < static_cast<int>(c.playerPrice.size())) best = c.playerPrice[playerLevel + 1];
        int nextHire = 0;
        for (const auto& [hero, prices] : c.heroPrice) {
            const int level = heroLevel.count(hero) ? heroLevel.at(hero) : 0;
            if (level == 0 && nextHire != 0) continue;  // heroes are hired in id order
            if (level == 0) nextHire = hero;
            if (level + 1 < static_cast<int>(prices.size()) && prices[level + 1] < best) {
                best = prices[level + 1];
                what = hero;
            }
        }
        if (best > gold) return false;
        gold -= best;
        if (what == 0) {
            ++playerLevel;
        } else {
            ++heroLevel[what];
        }
        return true;
    }

    // One stage: its time and its gold. Returns false for a boss not beaten within the boss time.
    bool playStage() {
        const bool boss = stage == kStagesPerLevel;
        const auto& groups = c.levelGroups.at(mission);
        const int group = boss ? c.bossGroup.at(mission) : groups[stage % groups.size()];
        const double hp = c.levelHp[mission] * c.groupHp.at(group);
        const double time = hp / damagePerSecond() + 1.0;  // a second of appearing and dying
        if (boss && time > kBossTime + 1.0) {
            seconds += kBossTime;
            return false;
        }
        seconds += time;
        gold += c.levelGold[mission] * c.groupGold.at(group);
        return true;
    }

    void play(double untilSeconds, int untilPlayerLevel) {
        while (seconds < untilSeconds && playerLevel < untilPlayerLevel) {
            if (playStage()) {
                if (++stage > kStagesPerLevel) {
                    stage = 1;
                    if (mission + 1 < static_cast<int>(c.levelHp.size())) ++mission;
                }
            } else {
                // Escaped: the stage before the boss again until the upgrades are there.
                for (int i = 0; i < 10; ++i) {
                    stage = kStagesPerLevel - 1;
                    playStage();
                }
                stage = kStagesPerLevel;
            }
            while (buyCheapest()) {
            }
        }
    }
};

TEST(Playability, TheFirstStagesAreQuickAndPrestigeComesWithinDaysOfPlay) {
    const Curves curves = load();
    Player player(curves);
    player.play(600.0, kPrestigeLevel);
    std::cout << "ten minutes: mission " << player.mission << ", player level " << player.playerLevel << "\n";
    for (double hours : {1.0, 3.0, 6.0}) {
        Player probe(curves);
        probe.play(hours * 3600, kPrestigeLevel);
        std::cout << hours << " h: mission " << probe.mission << ", player level " << probe.playerLevel << "\n";
    }
    EXPECT_GE(player.mission, 5) << "ten minutes of play should clear the first levels";
    EXPECT_LE(player.mission, 60);

    player.play(7 * 24 * 3600.0, kPrestigeLevel);
    EXPECT_EQ(player.playerLevel, kPrestigeLevel)
        << "after " << player.seconds / 3600 << " h at mission " << player.mission;
    EXPECT_GT(player.seconds, 3600.0) << "prestige should take more than an hour";
    EXPECT_LT(player.seconds, 3 * 24 * 3600.0);
    RecordProperty("prestige_hours", std::to_string(player.seconds / 3600));
    RecordProperty("prestige_mission", std::to_string(player.mission));
    std::cout << "prestige after " << player.seconds / 3600 << " h at mission " << player.mission << "\n";

    // And the game goes on past it: another two days of play reach further missions.
    const int missionAtPrestige = player.mission;
    player.play(player.seconds + 2 * 24 * 3600.0, 1 << 30);
    EXPECT_GT(player.mission, missionAtPrestige + 10);
    std::cout << "two days later: mission " << player.mission << ", player level " << player.playerLevel << "\n";
}

}  // namespace
}  // namespace masterdata
