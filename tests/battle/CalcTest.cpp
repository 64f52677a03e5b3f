// The combat formulas against the test-vector table, every factor in single-precision steps.
#include "game/battle/Calc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/battle/PlayerArtifact.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/ArtifactModel.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using battletest::BattleTest;
using battletest::ScriptedWorld;
using BigInt = Calc::BigInt;
using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;

// The reference arithmetic of the table, written apart from Calc: a factor is a single-precision
// sum in list order, and its hundredths are the single-precision product truncated.
float sumInOrder(float start, std::initializer_list<float> terms) {
    // Being volatile, the sum is stored as a float after each addition, so no extra precision
    // carries into the next one. The order of the terms matters for the same reason.
    volatile float sum = start;
    for (float term : terms) sum = sum + term;
    return sum;
}

// The product is rounded to single precision before the cast cuts it toward zero: 1.05f * 100 is
// stored as 104.99999 and gives 104, not 105.
std::int32_t hundredths(float factor) {
    volatile float product = factor * 100.0f;
    return static_cast<std::int32_t>(product);
}

// The soldier classes of these tests: class 1 takes 0.1 off D, class 2 adds 0.3 to C, class 3 adds
// 0.1 to D.
const char* kClasses =
    "id,effect_1,effect_2\n"
    "0,0,0\n"
    "1,0,0.1\n"
    "2,0.3,0\n"
    "3,0.1,0\n";

PlayerEntity playerWithAtk(float atk) {
    PlayerEntity player;
    player.level = 1;
    player.atk = atk;
    return player;
}

NpcSkillEntity npcSkill(int type, float effect) {
    NpcSkillEntity skill;
    skill.type = type;
    skill.effect = effect;
    return skill;
}

// The two effects are separate inputs: atk_effect goes into D for each artifact, while the use of
// effect depends on the artifact id.
ArtifactEntity artifact(int id, float effect, float atkEffect = 0) {
    ArtifactEntity a;
    a.artifact_id = id;
    a.level = 1;
    a.effect = effect;
    a.atk_effect = atkEffect;
    return a;
}

PlayerSkillEntity playerSkill(int id, float effect) {
    PlayerSkillEntity s;
    s.skill_id = id;
    s.level = 1;
    s.effect = effect;
    return s;
}

// The key of each pair is taken from the entity's own type, so the two cannot disagree, and the
// list order is kept because the sums depend on it.
Calc::NpcSkillPairs pairsOf(std::initializer_list<NpcSkillEntity> skills) {
    Calc::NpcSkillPairs pairs;
    for (const NpcSkillEntity& s : skills) pairs.emplace_back(static_cast<NpcSkillManager::NpcSkillType>(s.type), s);
    return pairs;
}

class CalcTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        BattleWorld::setInstance(world);
    }
    // The default artifact table has a header and no rows.
    void writeData(const std::string& artifactsCsv = "id,artifact_id,level\n") {
        writeMasterData(MasterDataFixture().table("player_class_effect", kClasses).table("artifacts", artifactsCsv));
    }
    std::shared_ptr<ScriptedWorld> world = std::make_shared<ScriptedWorld>();
};

TEST_F(CalcTest, MultifloatTable) {
    struct Row {
        const char* name;
        BigInt n;
        float f;
        BigInt expected;
    };
    // The expected values follow n * k / 100 in whole numbers, k being the hundredths of the
    // factor. For 151 x 2.5, k is 250, 151 * 250 = 37750, and the division drops the half to give
    // 377. For 1000 x 1.05, k is 104, hence 1040.
    const std::vector<Row> rows = {
        {"3 x 2.5", 3, 2.5f, 7},
        {"101 x 1.5", 101, 1.5f, 151},
        {"151 x 2.5 (not 378)", 151, 2.5f, 377},
        {"a factor below 0.01 has k = 0", BigInt("123456789012345678901234567890"), 0.009f, 0},
        {"a negative amount truncates toward zero", -7, 0.5f, -3},
        {"a negative factor truncates toward zero", 7, -0.5f, -3},
        {"1.05f x 100 is 104.99999", 100, 1.05f, 104},
        {"tap gold: level gold 10, skill 6 effect 0.33", 10, 0.33f, 3},
        {"gold drop: 1 + 0.05 of a type-3 skill", 1000, sumInOrder(1, {0.05f}), 1040},
        {"gold drop: 1 + 0.5 of a type-3 skill + 0.2 of the video", 1000, sumInOrder(1, {0.5f, 0.2f}), 1700},
        {"zero stays zero", 0, -3.0f, 0},
        {"600 digits", BigInt("1" + std::string(600, '0')), 2.5f, BigInt("25" + std::string(599, '0'))},
    };
    for (const Row& row : rows) EXPECT_EQ(Calc::multifloat(row.n, row.f), row.expected) << row.name;

    // The computed rows' claims, recomputed in single precision.
    EXPECT_LT(1.05f * 100.0f, 105.0f);
    EXPECT_EQ(hundredths(1.05f), 104);
    EXPECT_EQ(hundredths(0.009f), 0);
    EXPECT_EQ(hundredths(sumInOrder(1, {0.05f})), 104);
    EXPECT_EQ(hundredths(sumInOrder(1, {0.5f, 0.2f})), 170);
}

TEST_F(CalcTest, PlayerAtkTable) {
    writeData();
    // npcTotalDps, playerClass and boss are not arguments of playerAtk: they reach it through the
    // world and the save data.
    struct Row {
        const char* name;
        float base;
        BigInt npcTotalDps;
        Calc::NpcSkillPairs npcSkills;
        std::vector<ArtifactEntity> artifacts;
        std::vector<PlayerSkillEntity> running;
        int playerClass;
        bool boss;
        bool critical;
        BigInt expected;
    };
    const Calc::NpcSkillPairs noSkills;
    // P1: base 1000, hero DPS 5000, A 0.1, B 1.5, C 2.5 + 0.5 + 1.0, D 1 + 0.05 + 0.2 + 0.1 (class 3),
    // E 1.25, F 2.
    const Calc::NpcSkillPairs p1Skills = pairsOf({npcSkill(1, 0.1f), npcSkill(6, 0.5f), npcSkill(2, 0.5f)});
    const std::vector<ArtifactEntity> p1Artifacts = {artifact(12, 0.2f, 0.05f), artifact(20, 0.25f),
                                                     artifact(13, 1.0f)};
    const std::vector<PlayerSkillEntity> p1Running = {playerSkill(5, 1.0f)};
    std::vector<ArtifactEntity> sevenAtk;
    // The effect stays 0 so that only atk_effect can count. Seven additions of 0.01f end just
    // below 1.07, which truncates to 106 hundredths.
    for (int i = 0; i < 7; ++i) sevenAtk.push_back(artifact(i + 1, 0, 0.01f));

    // B and E count only in a boss stage and C only on a critical tap, while A, D and F apply to
    // each P1 row. Critical only: 1000 + 5000 * 0.1 = 1500, times 1.35 is 2025, times 4 is 8100,
    // times 2 is 16200. Boss only takes 2025 through 3037 and 3796 to 7592.
    const std::vector<Row> rows = {
        {"empty lists: the base", 3, 0, noSkills, {}, {}, 0, false, false, 3},
        {"empty lists, critical: 3 x 250 / 100", 3, 0, noSkills, {}, {}, 0, false, true, 7},
        {"hero DPS without a type-1 skill adds nothing", 3, 5000, noSkills, {}, {}, 0, false, false, 3},
        {"boss factors alone do nothing at 1", 3, 0, noSkills, {}, {}, 0, true, true, 7},
        {"seven atk_effects of 0.01 give k = 106", 1000, 0, noSkills, sevenAtk, {}, 0, false, false, 1060},
        {"class 1 takes effect_2 off D", 1000, 0, noSkills, {}, {}, 1, false, false, 900},
        {"class 2 adds effect_1 to C", 1000, 0, noSkills, {}, {}, 2, false, true, 2800},
        {"class 2 without a critical tap", 1000, 0, noSkills, {}, {}, 2, false, false, 1000},
        {"P1, boss and critical", 1000, 5000, p1Skills, p1Artifacts, p1Running, 3, true, true, 30368},
        {"P1, neither", 1000, 5000, p1Skills, p1Artifacts, p1Running, 3, false, false, 4050},
        {"P1, boss only", 1000, 5000, p1Skills, p1Artifacts, p1Running, 3, true, false, 7592},
        {"P1, critical only", 1000, 5000, p1Skills, p1Artifacts, p1Running, 3, false, true, 16200},
        {"a player skill other than 5 is no factor",
         1000,
         0,
         noSkills,
         {},
         {playerSkill(3, 1.0f)},
         0,
         false,
         false,
         1000},
    };
    SaveDataManager* store = SaveDataManager::getInstance();
    for (const Row& row : rows) {
        // All three shared values are set again for each row, otherwise a row would run with the
        // class, hero DPS or stage of the one before.
        store->set(SaveKeys::SELECTED_PLAYER_NUMBER, row.playerClass);
        world->npcTotalDps = row.npcTotalDps;
        world->inBossStage = row.boss;
        EXPECT_EQ(Calc::playerAtk(playerWithAtk(row.base), row.running, row.npcSkills, row.artifacts, row.critical),
                  row.expected)
            << row.name;
    }

    // The computed rows recomputed step by step in single precision.
    EXPECT_EQ(hundredths(sumInOrder(1, {0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f, 0.01f})), 106);
    EXPECT_EQ(sumInOrder(1, {-0.1f}), 0.89999998f);
    // Although the sum lies just below 0.9, its product with 100 rounds to 90 in single precision,
    // so class 1 gives 900 and not 890.
    EXPECT_EQ(hundredths(sumInOrder(1, {-0.1f})), 90);
    EXPECT_EQ(hundredths(sumInOrder(2.5f, {0.3f})), 280);
    const std::int32_t a = hundredths(0.1f);
    const std::int32_t d = hundredths(sumInOrder(1, {0.05f, 0.2f, 0, 0, 0.1f}));  // per artifact, then class
    const std::int32_t b = hundredths(1.5f);
    const std::int32_t e = hundredths(1.25f);
    const std::int32_t c = hundredths(sumInOrder(2.5f, {0.5f, 1.0f}));
    const std::int32_t f = hundredths(2.0f);
    EXPECT_EQ(std::vector<std::int32_t>({a, d, b, e, c, f}), std::vector<std::int32_t>({10, 135, 150, 125, 400, 200}));
    // The hero part is cut to whole points by itself before it is added to the base: 5000 * 10 /
    // 100 = 500.
    std::vector<BigInt> steps = {BigInt(1000) + BigInt(5000) * a / 100};
    // Each factor works on the already truncated result of the one before, so the order is part of
    // the formula: 2025 * 150 / 100 is 3037.5 and goes on as 3037.
    for (std::int32_t k : {d, b, e, c, f}) steps.push_back(steps.back() * k / 100);
    EXPECT_EQ(steps, std::vector<BigInt>({1500, 2025, 3037, 3796, 15184, 30368}));
    EXPECT_EQ(BigInt(2025) * f / 100, 4050) << "P1 neither boss nor critical: 1500, 2025, 4050";
    // The divisor is 100 to the fifth power, one 100 for each of the five factors. With a single
    // division at the end the dropped fractions survive, so the factors must not be merged.
    const BigInt folded = BigInt(1500) * d * b * e * c * f / BigInt("10000000000");
    EXPECT_EQ(folded, 30375) << "folding the factors gives another number";
}

TEST_F(CalcTest, PlayerAtkIsZeroWithoutAWorld) {
    writeData();
    BattleWorld::setInstance({});
    // Without a world the result is 0, not the base attack, even for a critical tap.
    EXPECT_EQ(Calc::playerAtk(playerWithAtk(1000), {}, {}, {}, true), 0);
    world.reset();
    EXPECT_EQ(Calc::playerAtk(playerWithAtk(1000), {}, {}, {}, true), 0);
}

TEST_F(CalcTest, AClassWithoutARowChangesNothingAndLogs) {
    writeData();
    // kClasses ends at class 3, so the lookup for 7 finds no row.
    SaveDataManager::getInstance()->set(SaveKeys::SELECTED_PLAYER_NUMBER, 7);
    LogCapture log;
    // C keeps its start value of 2.5 and D stays at 1: 1000 * 250 / 100 = 2500.
    EXPECT_EQ(Calc::playerAtk(playerWithAtk(1000), {}, {}, {}, true), 2500);
    EXPECT_TRUE(log.contains("PlayerClassEntity 読み込みエラー"));
}

TEST_F(CalcTest, HeroFormulas) {
    NpcLevelEntity level;
    level.dps = 99;
    level.interval = 0.5f;
    NpcData hero;
    // The hero points at the local level row, so the changes made to level further down reach it
    // without setting it again.
    hero.levelEntity = &level;
    // 99 * 50 / 100 is 49.5, cut to 49.
    EXPECT_EQ(Calc::npcAtk(hero, {}), 49);

    level.dps = 1000;
    level.interval = 1.5f;
    // Only the two type-5 skills may count; the large type-1 effect between them would show at
    // once if it leaked in.
    const auto two = pairsOf({npcSkill(5, 0.1f), npcSkill(1, 5.0f), npcSkill(5, 0.1f)});
    EXPECT_EQ(hundredths(sumInOrder(1, {0.1f, 0.1f})), 120);
    EXPECT_EQ(Calc::npcDps(level, two), 1200);
    // The interval is applied to the DPS that already holds the skills: 1200 * 150 / 100 = 1800.
    EXPECT_EQ(Calc::npcAtk(hero, two), 1800);
    EXPECT_EQ(Calc::npcAtk(NpcData(), two), 0) << "no level row";
}

TEST_F(CalcTest, ArtifactFormulasReadTheOwnedArtifacts) {
    // These rows only define artifacts; none affects a formula until it is registered as owned,
    // which the first checks rely on.
    writeData(
        "id,artifact_id,level,effect\n"
        "1,17,1,0.02\n"
        "2,17,2,0.5\n"
        "3,22,1,-0.3\n"
        "4,12,1,0.03\n");
    EXPECT_EQ(Calc::relic(100), 100) << "no artifact 17: the base";
    EXPECT_EQ(Calc::relic(0), 0);
    EnemyData enemy;
    enemy.atk = 1000;
    EXPECT_EQ(Calc::enemyAtk(enemy), 1000);

    PlayerArtifact* owned = PlayerArtifact::getInstance();
    ArtifactModel* model = ArtifactModel::getInstance();
    // The pointer from get is dereferenced without a check, so the id and level asked for must
    // exist in the table above.
    owned->registerArtifact(*model->get(22, 1), false);
    owned->registerArtifact(*model->get(17, 2), false);
    // The effect of artifact 22 is negative: 1 - 0.3 gives 70 hundredths, and 1000 becomes 700.
    EXPECT_EQ(Calc::enemyAtk(enemy), 700);
    EXPECT_EQ(hundredths(sumInOrder(1, {-0.3f})), 70);
    // 37 * 150 / 100 is 55.5, cut to 55.
    EXPECT_EQ(Calc::relic(37), 55);
    EXPECT_EQ(hundredths(sumInOrder(1, {0.5f})), 150);
    // The bonus multiplies and adds no minimum, so nothing stays nothing.
    EXPECT_EQ(Calc::relic(0), 0);

    // The table's row "relic(100) with kind-17 effects 0.02 and 0.03" needs two artifacts 17, and
    // only one record per artifact id can be owned; its single-precision sum is checked here.
    EXPECT_EQ(sumInOrder(1, {0.02f, 0.03f}), 1.0499999f);
    // The sum falls just short of 1.05, so its hundredths are 104 and one point is lost.
    EXPECT_EQ(Calc::multifloat(100, sumInOrder(1, {0.02f, 0.03f})), 104);
}

}  // namespace
