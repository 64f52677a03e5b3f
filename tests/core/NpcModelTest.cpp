// Heroes: the hero rows, attack levels, armour levels and passive skills.
#include <gtest/gtest.h>

#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/models/NpcHpModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/NpcModel.h"
#include "game/core/models/NpcSkillModel.h"
#include "game/online/KvlAPI.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;

class NpcModelTest : public kvlma::test::MasterDataTest {
protected:
    // What execOnMasterDb() changes is never committed. Closing the connection drops it, so it
    // does not reach the next test.
    void TearDown() override { SQLiteManager::getInstance()->close(KvlAPI::getDataDbPath()); }
    static void execOnMasterDb(const std::string& sql) {
        // The statement is a temporary that is gone at the end of this line, so it cannot hold up
        // the close in TearDown().
        SQLiteManager::getInstance()->get(KvlAPI::getDataDbPath())->prepare(sql)->exec();
    }
};

// Language code 1 selects the _tw column. A hero without a row gives null and one log line.
TEST_F(NpcModelTest, HeroRowsInTheLanguageOfThePlayer) {
    writeMasterData(
        MasterDataFixture().table("Npcs",
                                  "id,name,name_en,name_tw,name_cn,bullet_id,bullet_delay,pos_x,pos_y,scale\n"
                                  "2,弓兵リナ,Lina the Archer,弓兵莉娜,弓兵莉娜,202,350,390,260,0.8\n"));
    SaveDataManager::getInstance()->set("language_type", 1);
    const NpcEntity* hero = NpcModel::getInstance()->get(2);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->name, "弓兵莉娜");
    EXPECT_EQ(hero->bullet_id, 202);
    EXPECT_FLOAT_EQ(hero->scale, 0.8f);
    LogCapture log;
    EXPECT_EQ(NpcModel::getInstance()->get(3), nullptr);
    EXPECT_EQ(log.count("NpcEntity 読み込みエラー"), 1u);
}

// The next id is the smallest one above the argument, whatever the table order: with 3, 1, 2
// stored, 0 leads to 1 and 1 leads to 2. An answer of 0 means there is none, so a walk over the
// heroes both starts from 0 and ends at 0.
TEST_F(NpcModelTest, AllIdsInTableOrderAndTheNextIdIsCached) {
    writeMasterData(MasterDataFixture().table("Npcs", "id\n3\n1\n2\n"));
    NpcModel* model = NpcModel::getInstance();
    EXPECT_EQ(model->getAllNpcIds(), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(model->getNextNpcId(0), 1);
    EXPECT_EQ(model->getNextNpcId(1), 2);
    EXPECT_EQ(model->getNextNpcId(3), 0);

    // Answers, the final 0 included, come from the cache from now on; the id list is asked afresh.
    execOnMasterDb("INSERT INTO Npcs (id) VALUES (4)");
    // Asked of the table now, the answer would be 4. A hero added while the cache lives therefore
    // appears in getAllNpcIds() but is not reached by following the next ids.
    EXPECT_EQ(model->getNextNpcId(3), 0);
    EXPECT_EQ(model->getNextNpcId(1), 2);
    EXPECT_EQ(model->getAllNpcIds(), (std::vector<int>{3, 1, 2, 4}));
}

// Rows are found by hero and level, not by their id column: hero 3 at armour level 1 has the id 7.
// Amounts are a mantissa and a power of ten, so 1.2345 with exponent 7 is 12345000 and 2.5 with
// exponent 6 is 2500000.
TEST_F(NpcModelTest, LevelAndArmourRowsByHeroAndLevel) {
    writeMasterData(
        MasterDataFixture()
            .table("npc_levels",
                   "id,npc_id,level,gold,gold_exponential,dps,dps_exponential,interval\n"
                   "1,3,2,50,0,4,0,1.5\n2,3,3,1.2345,7,2.5,6,1.5\n")
            .table("npc_hps", "id,npc_id,level,hp,hp_exponential,gold,gold_exponential\n7,3,1,100,0,25,0\n"));
    NpcLevelModel* levels = NpcLevelModel::getInstance();
    const NpcLevelEntity* two = levels->get(3, 2);
    const NpcLevelEntity* three = levels->get(3, 3);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_NE(two, three);  // keys 35 and 51
    EXPECT_EQ(two->getGold(), 50);
    EXPECT_EQ(three->getGold(), 12345000);
    EXPECT_EQ(three->getDps(), 2500000);
    EXPECT_FLOAT_EQ(three->interval, 1.5f);

    const NpcHpEntity* armour = NpcHpModel::getInstance()->get(3, 1);
    ASSERT_NE(armour, nullptr);
    EXPECT_EQ(armour->getHp(), 100);
    EXPECT_EQ(armour->getGold(), 25);

    LogCapture log;
    EXPECT_EQ(levels->get(3, 4), nullptr);
    EXPECT_EQ(levels->get(3, 4), nullptr);
    EXPECT_EQ(NpcHpModel::getInstance()->get(3, 2), nullptr);
    EXPECT_EQ(log.count("NpcLevelEntity 読み込みエラー"), 1u);  // a missing row is logged once
    EXPECT_EQ(log.count("NpcHpEntity 読み込みエラー"), 1u);
}

// Skill 11 for level 25 stands before skill 10 for level 10, so table order and level order
// differ. The row of hero 2 shows whether the lookup keeps heroes apart.
const char* kSkills =
    "id,npc_id,level,skill_level,type,effect,name,name_en,description,description_en\n"
    "11,1,25,2,6,0.2,ボスキラー II,Boss Slayer II,ボス戦\\nアップ,Boss\\nup\n"
    "10,1,10,1,4,0.01,鋭い眼光 I,Keen Eye I,発生率アップ,Chance up\n"
    "12,1,50,3,2,0.4,急所狙い III,Vital Strike III,ダメージアップ,Damage up\n"
    "20,2,10,1,1,0.01,連携攻撃 I,Teamwork I,連携,Teamwork\n";

TEST_F(NpcModelTest, SkillsUpToALevelInTableOrder) {
    writeMasterData(MasterDataFixture().table("npc_skills", kSkills));
    SaveDataManager::getInstance()->set("language_type", 0);
    NpcSkillModel* model = NpcSkillModel::getInstance();
    // The level is an inclusive upper limit: hero 1's first skill comes at 10, so 9 finds nothing,
    // and 25 takes in the skill of level 25 itself.
    EXPECT_TRUE(model->get(1, 0).empty());
    EXPECT_TRUE(model->get(1, 9).empty());

    const auto upTo25 = model->get(1, 25);
    ASSERT_EQ(upTo25.size(), 2u);
    EXPECT_EQ(upTo25[0].id, 11);  // table order, not level order
    EXPECT_EQ(upTo25[1].id, 10);
    EXPECT_EQ(upTo25[0].name, "Boss Slayer II");
    EXPECT_EQ(upTo25[0].description, "Boss\\nup");  // hero skill texts keep their marks
    EXPECT_EQ(model->get(1, 1000).size(), 3u);
    EXPECT_FLOAT_EQ(model->get(1, 1000)[2].effect, 0.4f);
}

// A level counts as a skill level-up only when a row has exactly that level: hero 1 has one at 50
// and none at 49.
TEST_F(NpcModelTest, LevelUpAnswersFromTheSameRowsAndCachesEmptyHeroes) {
    writeMasterData(MasterDataFixture().table("npc_skills", kSkills));
    NpcSkillModel* model = NpcSkillModel::getInstance();
    EXPECT_TRUE(model->doesLevelUp(1, 50));  // loads hero 1 first
    EXPECT_FALSE(model->doesLevelUp(1, 49));
    EXPECT_FALSE(model->doesLevelUp(3, 10));  // no rows: an empty, cached list

    // Both changes come after the two heroes were loaded, so they must not show. Hero 1 keeps its
    // three skills, and hero 3 stays without any although it now has a row. This also shows that
    // get() reads the list that doesLevelUp() loaded, since get() was not called before the
    // delete.
    execOnMasterDb("DELETE FROM npc_skills WHERE npc_id = 1");
    execOnMasterDb("INSERT INTO npc_skills (id, npc_id, level, type) VALUES (30, 3, 10, 5)");
    EXPECT_EQ(model->get(1, 1000).size(), 3u);
    EXPECT_TRUE(model->get(3, 1000).empty());
    EXPECT_FALSE(model->doesLevelUp(3, 10));
}

}  // namespace
