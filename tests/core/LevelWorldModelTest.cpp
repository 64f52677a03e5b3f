// Levels, worlds, enemy groups and enemies.
#include <gtest/gtest.h>

#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/models/EnemyGroupModel.h"
#include "game/core/models/EnemyModel.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/WorldModel.h"
#include "game/online/KvlAPI.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;
using LevelModelTest = kvlma::test::MasterDataTest;
using WorldModelTest = kvlma::test::MasterDataTest;
using EnemyModelTest = kvlma::test::MasterDataTest;

// Columns 1, 2, 3 and 10 hold 5, 0, 7 and 9. The zero is dropped, not kept as a hole, so a
// position in the list is not a column number. Column 10 coming last shows that columns go by
// number: sorted as text, 10 would stand before 2 and the list would be 5, 9, 7. The boss and
// bonus groups stay out of the list.
TEST_F(LevelModelTest, ReadsTheOrdinaryGroupsInColumnOrderWithoutZeros) {
    writeMasterData(MasterDataFixture().table(
        "levels",
        "id,enemy_group_id_1,enemy_group_id_2,enemy_group_id_3,enemy_group_id_10,enemy_group_id_boss,"
        "bonus_enemy_group_id,hp,hp_exponential,gold,gold_exponential,atk,atk_exponential,boss_bg_resource\n"
        "1,5,0,7,9,11,12,1.5,3,2.5,0,7.25,20,NULL\n"
        "2,0,0,0,0,11,12,1,0,1,0,1,0,background/bg_boss_01.png\n"));
    const LevelEntity* level = LevelModel::getInstance()->get(1);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->enemy_group_ids, (std::vector<int>{5, 7, 9}));
    EXPECT_EQ(level->enemy_group_id_boss, 11);
    EXPECT_EQ(level->bonus_enemy_group_id, 12);
    // Amounts are stored as a mantissa and a power of ten: 1.5 with exponent 3 is 1500. A fraction
    // left over is cut off, so 2.5 with exponent 0 gives 2.
    EXPECT_EQ(level->getHp(), 1500);
    EXPECT_EQ(level->getGold(), 2);
    // This value is past the range of a 64-bit integer, so it is compared as decimal text.
    EXPECT_EQ(level->getAtk().str(), "725" + std::string(18, '0'));  // 7.25 x 10^20
    // The word NULL in the table arrives as a four-letter string. Code that asks whether a level
    // has its own background must compare with that text, not test for an empty string.
    EXPECT_EQ(level->boss_bg_resource, "NULL");
    EXPECT_TRUE(LevelModel::getInstance()->get(2)->enemy_group_ids.empty());
}

// A level is the end when no row exists for the level after it: 1 is not, because 2 exists, while
// 2 is, because 3 is missing, although 37 follows further on.
TEST_F(LevelModelTest, EndOfLevelAsksForTheNextLevel) {
    writeMasterData(MasterDataFixture().table("levels", "id\n1\n2\n37\n"));
    LevelModel* model = LevelModel::getInstance();
    EXPECT_FALSE(model->isEndOfLevel(1));
    EXPECT_TRUE(model->isEndOfLevel(2));
    EXPECT_TRUE(model->isEndOfLevel(37));
    EXPECT_TRUE(model->isEndOfLevel(1000));
    // Below 1: the saved level, default 1 (so level 2 decides).
    EXPECT_FALSE(model->isEndOfLevel(0));
}

// Zero and negative arguments both stand for the saved level. With 37 saved, row 38 decides and
// the answer is false. Taken literally, 0 would look for row 1 and -3 for row -2, both missing
// here, and the answer would be true.
TEST_F(LevelModelTest, EndOfLevelBelowOneUsesTheSavedLevel) {
    writeMasterData(MasterDataFixture().table("levels", "id\n36\n37\n38\n"));
    SaveDataManager::getInstance()->set("level", 37);
    EXPECT_FALSE(LevelModel::getInstance()->isEndOfLevel(0));
    EXPECT_FALSE(LevelModel::getInstance()->isEndOfLevel(-3));
    // The saved level is read again on each such call: after the change to 38 the same argument 0
    // looks for row 39, which is missing.
    SaveDataManager::getInstance()->set("level", 38);
    EXPECT_TRUE(LevelModel::getInstance()->isEndOfLevel(0));
}

TEST_F(LevelModelTest, AMissingLevelIsSilent) {
    writeMasterData(MasterDataFixture().table("levels", "id\n1\n"));
    // The capture starts after the table is written, so only what the lookup itself logs can reach
    // it.
    LogCapture log;
    EXPECT_EQ(LevelModel::getInstance()->get(2), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(WorldModelTest, WorldOfALevel) {
    std::string worlds = "id,bgm,clear_type\n";
    for (int w = 1; w <= 11; ++w) worlds += std::to_string(w) + ",bgm/world_" + std::to_string(w) + ",0\n";
    writeMasterData(MasterDataFixture().table("worlds", worlds));
    WorldModel* model = WorldModel::getInstance();
    // A world spans ten levels, as in (level - 1) / 10 + 1: level 10 gives 1, level 11 gives 2 and
    // level 101 gives 11. The pairs sit on both sides of these borders, and level 0 counts as part
    // of world 1.
    const std::pair<int, int> cases[] = {{0, 1}, {1, 1}, {10, 1}, {11, 2}, {100, 10}, {101, 11}};
    for (const auto& [level, world] : cases) {
        ASSERT_NE(model->getByLevel(level), nullptr) << level;
        EXPECT_EQ(model->getByLevel(level)->id, world) << "level " << level;
    }
    // Both ways of asking give the same record, not two equal ones, so the pointers can be
    // compared.
    EXPECT_EQ(model->getByLevel(11), model->get(2));
}

// The list has one slot for each world from 1 to the number asked for, so world w sits at index w
// - 1. World 2 has no row and leaves a null at index 1. Closing the gap would move world 3 to the
// wrong index, so whoever walks the list must check each slot for null.
TEST_F(WorldModelTest, AvailableWorldsKeepAHoleForAMissingRowAndLogIt) {
    writeMasterData(MasterDataFixture().table(
        "worlds",
        "id,resource,background,clear_type\n1,ui/mission/mission_001.png,background/bg_01.png,0\n"
        "3,ui/mission2/mission_003.png,background/bg_03.png,1\n"));
    LogCapture log;
    const auto worlds = WorldModel::getInstance()->getAvailable(3);
    ASSERT_EQ(worlds.size(), 3u);
    ASSERT_NE(worlds[0], nullptr);
    EXPECT_EQ(worlds[0]->resource, "ui/mission/mission_001.png");
    EXPECT_EQ(worlds[1], nullptr);
    ASSERT_NE(worlds[2], nullptr);
    EXPECT_EQ(worlds[2]->clear_type, 1);
    EXPECT_EQ(log.count("WorldEntity 読み込みエラー"), 1u);
    EXPECT_TRUE(WorldModel::getInstance()->getAvailable(0).empty());
    EXPECT_EQ(WorldModel::getInstance()->get(2), nullptr);
    EXPECT_EQ(log.count("WorldEntity 読み込みエラー"), 1u);  // remembered as missing: logged once
}

// Slots belong to a group by enemy_group_id, so the row with id 5, which names group 6, must not
// show up in group 4. Row 9 is written before row 3 and stays first: the slots are not sorted by
// id.
TEST_F(EnemyModelTest, GroupsListTheirSlotsInTableOrderAsCopies) {
    writeMasterData(MasterDataFixture()
                        .table("enemy_groups", "id,description\n4,pair\n5,empty\n")
                        .table("enemy_group_contents",
                               "id,enemy_group_id,enemy_id,orbit,pos_x,pos_y,scale,hp_coefficient,gold_count\n"
                               "9,4,2,NULL,360,540,0.9,0.6,2\n"
                               "3,4,1,orbit_enemy/enemy_fly.csb,180,500,0.9,1.05,2\n"
                               "5,6,1,NULL,0,0,1,1,1\n"));
    EnemyGroupModel* model = EnemyGroupModel::getInstance();
    EnemyGroupEntity group = model->get(4);
    EXPECT_EQ(group.description, "pair");
    ASSERT_EQ(group.contents.size(), 2u);
    EXPECT_EQ(group.contents[0].id, 9);
    EXPECT_EQ(group.contents[0].orbit, "NULL");
    EXPECT_EQ(group.contents[1].enemy_id, 1);
    EXPECT_FLOAT_EQ(group.contents[1].hp_coefficient, 1.05f);
    EXPECT_FLOAT_EQ(group.contents[1].pos_x, 180.0f);

    group.contents.clear();  // a copy: the cached group keeps its slots
    EXPECT_EQ(model->get(4).contents.size(), 2u);
    // Group 5 has a row but no slots, and that is not an error.
    EXPECT_TRUE(model->get(5).contents.empty());
}

// Unlike the models that answer null, this one answers a group that carries the requested id and
// no slots. By its contents alone it looks like a group that exists but is empty; the log line
// marks the difference.
TEST_F(EnemyModelTest, AMissingGroupIsLoggedAndEmpty) {
    writeMasterData(MasterDataFixture().table("enemy_groups", "id\n1\n"));
    LogCapture log;
    const EnemyGroupEntity group = EnemyGroupModel::getInstance()->get(99);
    EXPECT_EQ(group.id, 99);
    EXPECT_TRUE(group.contents.empty());
    EXPECT_EQ(log.count("EnemyGroupEntity 読み込みエラー"), 1u);
}

// The rows are chosen for the encyclopedia tests. Enemy 2 is switched off but shares order 1 with
// enemy 3, so it would appear if the filter failed, and enemies 1 and 3 are listed in the reverse
// of their id order. The doubled backslash puts a backslash and an n into the text, not a line
// break that would split the row.
const char* kEnemies =
    "id,name,name_en,bullet_id,bullet_delay,interval,database_name,database_description,database_description_en,"
    "is_use_database,database_order\n"
    "1,スライム,Slime,101,400,3,enemy_text_01.png,ぷるぷる\\nした魔物,A wobbly\\ncreature,1,2\n"
    "2,角ウサギ,Horned Rabbit,102,500,3.5,enemy_text_02.png,角,Horn,0,1\n"
    "3,ゴブリン,Goblin,103,600,0,enemy_text_03.png,小鬼,Raider,1,1\n";

// Code 19 is Simplified Chinese, but the enemy table has no Chinese columns, only the base ones
// and _en. The text therefore comes from _en and not from the Japanese base column.
TEST_F(EnemyModelTest, ChineseReadsTheEnglishEnemyTexts) {
    writeMasterData(MasterDataFixture().table("enemys", kEnemies));
    SaveDataManager::getInstance()->set("language_type", 19);
    const EnemyEntity* slime = EnemyModel::getInstance()->get(1);
    ASSERT_NE(slime, nullptr);
    EXPECT_EQ(slime->name, "Slime");
    EXPECT_EQ(slime->bullet_delay, 400);
    EXPECT_FLOAT_EQ(slime->interval, 3.0f);
}

TEST_F(EnemyModelTest, JapaneseReadsTheBaseColumnsAndAMissingEnemyIsLogged) {
    writeMasterData(MasterDataFixture().table("enemys", kEnemies));
    SaveDataManager::getInstance()->set("language_type", 9);
    EXPECT_EQ(EnemyModel::getInstance()->get(3)->name, "ゴブリン");
    LogCapture log;
    EXPECT_EQ(EnemyModel::getInstance()->get(4), nullptr);
    EXPECT_EQ(log.count("EnemyEntity 読み込みエラー"), 1u);
}

TEST_F(EnemyModelTest, TheEncyclopediaListsUsedEnemiesInOrderWithStableRecords) {
    writeMasterData(MasterDataFixture().table("enemys", kEnemies));
    SaveDataManager::getInstance()->set("language_type", 0);
    const auto first = EnemyModel::getInstance()->getEnemyDatabaseEntities();
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0]->id, 3);  // database_order 1
    EXPECT_EQ(first[1]->id, 1);  // database_order 2
    // The two-character mark in the table has become a real line break in the record.
    EXPECT_EQ(first[1]->database_description, "A wobbly\ncreature");
    // The vectors hold pointers, so equality means the same records at the same addresses. A
    // caller may keep a pointer from one call and compare it with the next.
    EXPECT_EQ(EnemyModel::getInstance()->getEnemyDatabaseEntities(), first);
}

TEST_F(EnemyModelTest, TheEnemyAndEncyclopediaCachesAreSeparate) {
    writeMasterData(MasterDataFixture().table("enemys", kEnemies));
    EnemyModel* model = EnemyModel::getInstance();
    ASSERT_EQ(model->getEnemyDatabaseEntities().size(), 2u);
    ASSERT_NE(model->get(3), nullptr);

    // The delete runs on the models' own connection, so they see it at once without a commit. From
    // here on, a record that is still found can only come from a cache.
    auto remove = SQLiteManager::getInstance()->get(KvlAPI::getDataDbPath())->prepare("DELETE FROM enemys");
    remove->exec();
    kvlma::test::LogCapture log;
    EXPECT_EQ(model->get(1), nullptr);  // listed in the encyclopedia, but never read as an enemy
    EXPECT_NE(model->get(3), nullptr);
    EXPECT_TRUE(model->getEnemyDatabaseEntities().empty());  // the list asks the table every time
    // Drop the write while the codec can still read its journal (not at process exit).
    remove.reset();
    // The statement has to go before the connection, because SQLite does not finish closing a
    // connection while a prepared statement on it is alive.
    SQLiteManager::getInstance()->close(KvlAPI::getDataDbPath());
}

// The table has rows, but both are marked unused, so the empty list comes from the filter.
TEST_F(EnemyModelTest, AnEncyclopediaWithoutUsedEnemiesIsEmpty) {
    writeMasterData(MasterDataFixture().table("enemys", "id,is_use_database\n1,0\n2,0\n"));
    EXPECT_TRUE(EnemyModel::getInstance()->getEnemyDatabaseEntities().empty());
}

}  // namespace
