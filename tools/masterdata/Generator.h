#pragma once

#include <filesystem>

namespace masterdata {

// The growth curves of the data set. Every amount of the game follows one of them, so the pace of
// a whole run (how many taps an enemy takes, how often a hero level is affordable, when prestige
// comes) is tuned here and nowhere else. Curves with two phases grow by the early factor per step
// up to the knee and by the late factor after it.
struct GrowthCurves {
    int worlds = 100;  // of ten levels each; the last level is worlds * 10
    int playerLevels = 1500;
    int heroLevels = 1500;    // attack levels per hero
    int armourLevels = 1000;  // armour levels per hero

    // Enemy HP scale of level L (the ordinary single enemy has coefficient 1).
    double enemyHp = 10.0;
    double enemyHpEarly = 1.55, enemyHpLate = 1.15;
    int enemyHpKnee = 100;
    double goldShare = 0.12;      // gold scale = HP scale * this (at least 1)
    double enemyAtkShare = 0.02;  // enemy attack scale = gold scale * this (at least 1)

    // Player level p: its price, and a tap attack that keeps pace with the price.
    double playerPrice = 10.0;
    double playerPriceEarly = 1.072, playerPriceLate = 1.15;
    int playerPriceKnee = 500;
    double playerAtkShare = 0.1;  // tap attack = price * this, at least p

    // Hero n (1 to 10): hire price 50 * 10^(heroCostStep * (n - 1)); level prices grow like the
    // player's; DPS is a share of price^heroDpsPower, so a hero's DPS per gold slowly falls with its
    // level while every later hero starts a little better.
    double heroHire = 50.0;
    double heroCostStep = 1.4;  // in powers of ten
    double heroPriceEarly = 1.075, heroPriceLate = 1.14;
    int heroPriceKnee = 300;
    double heroDpsShare = 0.1, heroDpsShareStep = 0.12, heroDpsPower = 0.97;

    // Armour level a: price a share of the hire price, HP a multiple of the price.
    double armourPriceShare = 0.5;
    double armourPriceEarly = 1.08, armourPriceLate = 1.16;
    int armourPriceKnee = 300;
    double armourHpPerGold = 4.0;

    // Relics of a prestige at level L: (L / relicDivisor) ^ relicPower, at least 1.
    double relicDivisor = 8.0, relicPower = 1.4;
};

// The generator's own data: the names and texts of the game, and the figures of each kind that go
// with them (tools/masterdata/data of the source tree).
std::filesystem::path generatorDataFolder();

// Writes one CSV file per master table into the folder (created when needed), from the curves and
// the generator's data. A data file that is missing or broken throws MasterDataError.
void generateDataSet(const std::filesystem::path& folder, const GrowthCurves& curves = {},
                     const std::filesystem::path& data = generatorDataFolder());

}  // namespace masterdata
