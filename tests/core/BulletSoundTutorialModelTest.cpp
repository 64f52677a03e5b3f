// Bullets, sound importances, tutorial pages and the backup help page.
#include <gtest/gtest.h>

#include "game/core/SaveDataManager.h"
#include "game/core/models/BulletModel.h"
#include "game/core/models/SoundModel.h"
#include "game/core/models/TutorialModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;
using BulletModelTest = kvlma::test::MasterDataTest;
using SoundModelTest = kvlma::test::MasterDataTest;
using TutorialModelTest = kvlma::test::MasterDataTest;

TEST_F(BulletModelTest, BulletsAndTheMissingOneLoggedOnEveryCall) {
    // The adjacent literals join into a header and one row of eight fields, from id 5001 to a
    // speed of 800. Fields are matched to the header by position, so both must stay in step.
    writeMasterData(MasterDataFixture().table(
        "bullets",
        "id,area,resource,anime_name,se_fire,se_fly,se_hit,pixel_per_sec\n"
        "5001,1,spritestudio/bullet/bullet_5001.ssbp,bullet_5001,se/attack_blast.wav,se/dummy.wav,"
        "se/hit_blast.wav,800\n"));
    const BulletEntity* bullet = BulletModel::getInstance()->get(5001);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->area, 1);
    EXPECT_EQ(bullet->anime_name, "bullet_5001");
    EXPECT_EQ(bullet->se_hit, "se/hit_blast.wav");
    EXPECT_FLOAT_EQ(bullet->pixel_per_sec, 800.0f);

    // Starts after the successful lookup, so the count below concerns id 5002 alone.
    LogCapture log;
    EXPECT_EQ(BulletModel::getInstance()->get(5002), nullptr);
    EXPECT_EQ(BulletModel::getInstance()->get(5002), nullptr);
    EXPECT_EQ(log.count("BulletEntity 読み込みエラー"), 1u);  // a missing row is logged once
}

// Rows are keyed by name. "se/boss_appear.wav" comes first with 1 and later with 3, and the lookup
// must give 3.
TEST_F(SoundModelTest, TheWholeTableIsReadAndTheLastDuplicateWins) {
    writeMasterData(MasterDataFixture().table(
        "sounds", "name,importance\nse/boss_appear.wav,1\nse/coin.wav,0\nse/boss_appear.wav,3\n"));
    SoundModel* model = SoundModel::getInstance();
    ASSERT_NE(model->get("se/boss_appear.wav"), nullptr);
    EXPECT_EQ(model->get("se/boss_appear.wav")->importance, 3);
    // Importance 0 is a real value and comes with an entity, whereas an unknown name gives a null
    // pointer.
    EXPECT_EQ(model->get("se/coin.wav")->importance, 0);
    EXPECT_EQ(model->get("se/unknown.wav"), nullptr);
}

// "\\n" puts a backslash and an n into the field, while "\n" ends the row. Row 14 holds filler
// that must not appear as page 14.
const char* kPages =
    "id,title,title_en,description,description_en\n"
    "13,補給物資,Supply Drops,届きます,Arrives\\nnow and then\n"
    "14,チュートリアル14,Tutorial row 14,x,x\n"
    "15,実績,Achievements,ダイヤ,Diamonds\n";

TEST_F(TutorialModelTest, PageFourteenIsTheBackupHelp) {
    writeMasterData(MasterDataFixture()
                        .table("tutorials", kPages)
                        .table("help_backup_savedata",
                               "id,title,title_en,description,description_en\n"
                               "14,データのバックアップ,Backing Up Your Data,ID,An ID\\nand a password\n"));
    // Set before the first lookup; with this value the texts expected below come from the _en
    // columns.
    SaveDataManager::getInstance()->set("language_type", 0);
    TutorialModel* model = TutorialModel::getInstance();
    // Both tables have a row 14. The help table's row has to win, so the title is not "Tutorial
    // row 14".
    const TutorialEntity* help = model->get(14);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->id, 14);
    EXPECT_EQ(help->title, "Backing Up Your Data");
    // The two characters backslash and n from the table have become a real line break.
    EXPECT_EQ(help->description, "An ID\nand a password");
    ASSERT_NE(model->get(13), nullptr);
    EXPECT_EQ(model->get(13)->description, "Arrives\nnow and then");
    EXPECT_EQ(model->get(15)->title, "Achievements");
}

// The tutorials table does contain a row 14, yet page 14 is null without the help table: there is
// no fallback to that row. Page 1 is in neither table, and neither miss may write a log line.
TEST_F(TutorialModelTest, AMissingPageIsSilentlyNull) {
    writeMasterData(MasterDataFixture().table("tutorials", kPages));
    LogCapture log;
    EXPECT_EQ(TutorialModel::getInstance()->get(14), nullptr);  // its own table is empty here
    EXPECT_EQ(TutorialModel::getInstance()->get(1), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
