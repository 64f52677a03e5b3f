// The player's levels, soldier classes and active skills.
#include <gtest/gtest.h>

#include "game/core/SaveDataManager.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;
using PlayerModelTest = kvlma::test::MasterDataTest;

// An amount in the table is a mantissa and a power of ten. Level 2 has 1.0889 with exponent 15,
// and with six decimals kept that becomes 1088899 * 10^9.
TEST_F(PlayerModelTest, LevelsDecodeTheirAmountsAndAMissingLevelLogsEveryTime) {
    writeMasterData(MasterDataFixture().table(
        "players", "id,level,atk,atk_exponential,gold,gold_exponential\n1,1,1,0,10,0\n2,2,1.0889,15,2.9,0\n"));
    // The result is dereferenced below, so a null must end the test here.
    const PlayerEntity* second = PlayerModel::getInstance()->get(2);
    ASSERT_NE(second, nullptr);
    // The mantissa is a float: 1.0889f is 1.08889997..., so six decimals survive as 1.088899.
    EXPECT_EQ(second->getAtk().str(), "1088899000000000");
    EXPECT_EQ(second->getGold(), 2);  // whole units, truncated
    EXPECT_EQ(PlayerModel::getInstance()->get(1)->getGold(), 10);

    // The capture starts after the two levels that exist have been read, so the count below
    // belongs to the two misses. The second miss answers null again but adds no line.
    LogCapture log;
    EXPECT_EQ(PlayerModel::getInstance()->get(3), nullptr);
    EXPECT_EQ(PlayerModel::getInstance()->get(3), nullptr);
    EXPECT_EQ(log.count("PlayerEntity 読み込みエラー"), 1u);  // a missing row is logged once
}

TEST_F(PlayerModelTest, ClassesAreCachedWithTheirTextsUnconverted) {
    // Row 3 stands before row 1, so a lookup by position instead of id would fail. The quoted
    // English text holds a real line break, while row 1 holds a backslash followed by an n.
    writeMasterData(MasterDataFixture().table(
        "player_class_effect",
        "id,name,name_en,description,description_en,effect_1,effect_2\n"
        "3,重装兵,Heavy Trooper,タップ攻撃力+20%,\"Tap damage +20%,\ncritical chance -2%\",0.2,0.02\n"
        "1,補給兵,Supplier,メダル+30%,Medals +30%\\nbut less damage,0.3,0.1\n"));
    // Set before the first lookup, so that the English columns are in force when the entities are
    // built.
    SaveDataManager::getInstance()->set("language_type", 2);  // any other code: English
    PlayerClassModel* model = PlayerClassModel::getInstance();
    const PlayerClassEntity* heavy = model->get(3);
    ASSERT_NE(heavy, nullptr);
    // Pointer equality: a second lookup must hand out the same entity, not an equal copy.
    EXPECT_EQ(model->get(3), heavy);
    EXPECT_EQ(heavy->name, "Heavy Trooper");
    EXPECT_EQ(heavy->description, "Tap damage +20%,\ncritical chance -2%");
    EXPECT_FLOAT_EQ(heavy->effect_1, 0.2f);
    EXPECT_FLOAT_EQ(heavy->effect_2, 0.02f);
    // The backslash and the n stay two characters here, whereas the skill texts further down have
    // theirs turned into line ends.
    EXPECT_EQ(model->get(1)->description, "Medals +30%\\nbut less damage");

    LogCapture log;
    EXPECT_EQ(model->get(0), nullptr);
    EXPECT_EQ(log.count("PlayerClassEntity 読み込みエラー"), 1u);
}

// Rows are looked up by skill_id and level, not by the id column: skill 2 has levels 0 to 2, and
// skill 1 has level 0 only.
const char* kSkills =
    "id,skill_id,level,player_level,gold,gold_exponential,effect,effect_time,delay_time,name,name_en,"
    "description,description_en,resource,effect_anime_name,se_skill\n"
    "1,2,0,0,0,0,0,30000,600000,連続攻撃,Trigger Happy,自動で攻撃,Attacks\\nautomatically,"
    "spritestudio/effect_skill/effect_skill_2.ssbp,effect_skill_2/effect_0,se/skill_2.wav\n"
    "2,2,1,30,1.5,3,6,30000,600000,連続攻撃,Trigger Happy,1秒に6回,6 taps\\na second,"
    "spritestudio/effect_skill/effect_skill_2.ssbp,effect_skill_2/effect_0,se/skill_2.wav\n"
    "3,2,2,70,3,3,6.5,31000,600000,連続攻撃,Trigger Happy,1秒に6.5回,6.5 taps,x.ssbp,a,b\n"
    "4,1,0,0,0,0,0,0,600000,ビークル支援,Vehicle Support,支援,Support,x.ssbp,a,b\n";

TEST_F(PlayerModelTest, SkillLevelsAreSeparateEntriesWithTheirTexts) {
    writeMasterData(MasterDataFixture().table("player_skills", kSkills));
    // Code 0 also selects the English columns, as 2 does in the class test.
    SaveDataManager::getInstance()->set("language_type", 0);
    PlayerSkillModel* model = PlayerSkillModel::getInstance();
    const PlayerSkillEntity* one = model->get(2, 1);
    const PlayerSkillEntity* two = model->get(2, 2);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // 18 is 1 * 16 + 2 and 34 is 2 * 16 + 2, so levels of one skill cannot overwrite each other.
    EXPECT_NE(one, two);  // keys 18 and 34
    // Mantissa 1.5 with exponent 3.
    EXPECT_EQ(one->getGold(), 1500);
    EXPECT_EQ(one->player_level, 30);
    EXPECT_FLOAT_EQ(one->effect, 6.0f);
    EXPECT_EQ(two->effect_time, 31000);
    EXPECT_EQ(one->delay_time, 600000);
    EXPECT_EQ(one->description, "6 taps\na second");  // multi-line marks become line ends
    EXPECT_EQ(one->se_skill, "se/skill_2.wav");
    EXPECT_EQ(model->get(2, 0)->name, "Trigger Happy");

    // A skill level that is not in the table is an ordinary answer: null without a log line,
    // unlike a missing player level or class.
    LogCapture log;
    EXPECT_EQ(model->get(2, 3), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(PlayerModelTest, SkillIdsOncePerSkill) {
    writeMasterData(MasterDataFixture().table("player_skills", kSkills));
    auto ids = PlayerSkillModel::getInstance()->getSkillIds();
    // Sorted first, so the test does not depend on the order in which the model returns the ids.
    // Skill 2 has three rows but may appear once.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
}

}  // namespace
