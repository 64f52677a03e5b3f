// The committed data set, built as the normal build builds it, read row by row through every model.
#include <gtest/gtest.h>

#include "config/Settings.h"
#include "game/core/SaveDataManager.h"
#include "game/core/models/AchievementModel.h"
#include "game/core/models/ArtifactModel.h"
#include "game/core/models/BulletModel.h"
#include "game/core/models/EnemyGroupModel.h"
#include "game/core/models/EnemyModel.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/NpcHpModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/NpcModel.h"
#include "game/core/models/NpcSkillModel.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/core/models/SoundModel.h"
#include "game/core/models/TutorialModel.h"
#include "game/core/models/VirtualItemModel.h"
#include "game/core/models/WorldModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"
#include "tools/masterdata/Builder.h"

namespace {

// Builds a complete data database from the source folder, then walks it through the model
// singletons to prove that rows refer to rows that exist. Setup creates the database and picks the
// language, and the test body then follows ids from one model to the next, for example from level
// to group to enemy to bullet. Tables without a known length are read upward until a null comes
// back, and those probes are part of the result: the captured log is compared with an exact number
// of read errors at the end. An extra or missing probe in the body therefore changes the expected
// counts.
class FullDataModelTest : public kvlma::test::MasterDataTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MasterDataTest::SetUp();
        // The database must exist before the test body makes its first model read.
        masterdata::buildFromFolder(kvlma::test::sourcePath("assets/masterdata"), dataDbPath(),
                                    kvlma::settings::masterDbKey());
        // The whole walk runs once per language code, so the checks for non-empty names and titles
        // cover each language's texts.
        SaveDataManager::getInstance()->set("language_type", GetParam());
    }
};

TEST_P(FullDataModelTest, EveryModelReadsEveryRow) {
    // Capture begins after SetUp, so the final line count covers the reads made in this body.
    kvlma::test::LogCapture log;

    // Levels 1 to 1000, their groups, enemies, bullets and worlds.
    int levels = 0;
    // The id == 1 part forces the first pass whatever is answered for level 0. The loop stops when
    // level id - 1 is the last one, so level 1001 is never requested and adds no read error to the
    // log.
    for (int id = 1; !LevelModel::getInstance()->isEndOfLevel(id - 1) || id == 1; ++id) {
        const LevelEntity* level = LevelModel::getInstance()->get(id);
        ASSERT_NE(level, nullptr) << id;
        ++levels;
        // A copy, because the entity is const and the boss and bonus groups are appended below.
        // The emptiness check has to come before those two, or it could never fail.
        std::vector<int> groups = level->enemy_group_ids;
        ASSERT_FALSE(groups.empty()) << id;
        groups.push_back(level->enemy_group_id_boss);
        groups.push_back(level->bonus_enemy_group_id);
        for (int g : groups) {
            const EnemyGroupEntity group = EnemyGroupModel::getInstance()->get(g);
            ASSERT_FALSE(group.contents.empty()) << "group " << g;
            for (const auto& slot : group.contents) {
                const EnemyEntity* enemy = EnemyModel::getInstance()->get(slot.enemy_id);
                ASSERT_NE(enemy, nullptr) << slot.enemy_id;
                ASSERT_FALSE(enemy->name.empty());
                ASSERT_NE(BulletModel::getInstance()->get(enemy->bullet_id), nullptr);
                ASSERT_GE(slot.gold_count, 1);
            }
        }
        ASSERT_NE(WorldModel::getInstance()->getByLevel(id), nullptr) << id;
        ASSERT_GT(level->getHp(), 0);
        ASSERT_GT(level->getGold(), 0);
    }
    EXPECT_EQ(levels, 1000);
    EXPECT_TRUE(LevelModel::getInstance()->isEndOfLevel(1000));
    EXPECT_EQ(WorldModel::getInstance()->getAvailable(100).back()->id, 100);
    EXPECT_GE(EnemyModel::getInstance()->getEnemyDatabaseEntities().size(), 30u);

    // Heroes with every attack level, armour level and skill.
    int heroes = 0;
    for (int id = NpcModel::getInstance()->getNextNpcId(0); id != 0; id = NpcModel::getInstance()->getNextNpcId(id)) {
        ++heroes;
        const NpcEntity* hero = NpcModel::getInstance()->get(id);
        ASSERT_NE(hero, nullptr);
        ASSERT_FALSE(hero->name.empty());
        ASSERT_NE(BulletModel::getInstance()->get(hero->bullet_id), nullptr);
        int level = 1;
        // Ends on the first missing level, so level - 1 is the last one present: 1000 rows leave
        // level at 1001. The failing probe logs one error per hero, which the count near the end
        // relies on.
        for (; NpcLevelModel::getInstance()->get(id, level) != nullptr; ++level) {
            ASSERT_GT(NpcLevelModel::getInstance()->get(id, level)->getDps(), 0);
        }
        EXPECT_GE(level - 1, 1000) << "attack levels of hero " << id;
        int armour = 1;
        while (NpcHpModel::getInstance()->get(id, armour) != nullptr) ++armour;
        EXPECT_GE(armour - 1, 1000) << "armour levels of hero " << id;
        EXPECT_EQ(NpcSkillModel::getInstance()->get(id, 100000).size(), 9u);
    }
    EXPECT_EQ(heroes, 10);

    // Player levels up to and past prestige, the classes and the skills with their area bullets.
    int playerLevel = 1;
    while (PlayerModel::getInstance()->get(playerLevel) != nullptr) ++playerLevel;
    EXPECT_GT(playerLevel - 1, 500);
    for (int c = 0; c <= 3; ++c) ASSERT_NE(PlayerClassModel::getInstance()->get(c), nullptr) << c;
    auto skills = PlayerSkillModel::getInstance()->getSkillIds();
    EXPECT_EQ(skills, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    for (int s : skills) {
        // Level 0 is checked separately because the loop below starts at 1.
        ASSERT_NE(PlayerSkillModel::getInstance()->get(s, 0), nullptr) << s;
        int level = 1;
        for (; PlayerSkillModel::getInstance()->get(s, level) != nullptr; ++level) {
            if (s == 1) {
                // Skill 1 needs a bullet row for each of its levels, with id 5000 plus the level:
                // level 3 needs bullet 5003.
                ASSERT_NE(BulletModel::getInstance()->get(5000 + level), nullptr) << level;
            }
        }
        EXPECT_GE(level - 1, 10) << "levels of skill " << s;
    }

    // Achievements and artifacts, step by step.
    for (int a : AchievementModel::getInstance()->getAchievementIds()) {
        for (int step = 1; AchievementModel::getInstance()->get(a, step) != nullptr; ++step) {
            ASSERT_FALSE(AchievementModel::getInstance()->get(a, step)->name.empty());
        }
    }
    EXPECT_EQ(AchievementModel::getInstance()->getAchievementIds().size(), 11u);
    const auto artifacts = ArtifactModel::getInstance()->getArtifactIds();
    EXPECT_EQ(artifacts.size(), 26u);
    for (int a : artifacts) ASSERT_NE(ArtifactModel::getInstance()->get(a, 1), nullptr) << a;

    // Sounds, pages and shop items.
    ASSERT_NE(SoundModel::getInstance()->get("se/boss_appear.wav"), nullptr);
    EXPECT_GT(SoundModel::getInstance()->get("se/boss_appear.wav")->importance, 0);
    int pages = 0;
    while (TutorialModel::getInstance()->get(pages + 1) != nullptr) ++pages;
    // Counting stops at the first gap, so 14 or more also proves that pages 1 to 14 are all
    // present.
    EXPECT_GE(pages, 14);  // tutorial pages 1 to 13, the backup help 14 and more
    EXPECT_FALSE(TutorialModel::getInstance()->get(14)->title.empty());
    // Item types count from 0 while ids count from 1, so item 1 has type 0 and item 4 has type 3.
    for (int id = 1; id <= 4; ++id) EXPECT_EQ(VirtualItemModel::getInstance()->get(id).item_type, id - 1);
    EXPECT_GT(VirtualItemModel::getInstance()->get(5).price, 0);

    // The only read errors are the probes past the last player level and each hero's last attack and
    // armour level.
    EXPECT_EQ(log.count("PlayerEntity 読み込みエラー"), 1u);
    EXPECT_EQ(log.count("NpcLevelEntity 読み込みエラー"), 10u);
    EXPECT_EQ(log.count("NpcHpEntity 読み込みエラー"), 10u);
    // 1 player probe + 10 attack probes + 10 armour probes = 21. The total leaves no room for
    // another message, so the probes past the last skill level, achievement step and tutorial page
    // must log nothing.
    EXPECT_EQ(log.lines().size(), 21u);
}

// Code 9 becomes "Code9". GoogleTest accepts only letters, digits and underscores here and needs
// each name to be unique, so a negative code would not work.
std::string languageName(const testing::TestParamInfo<int>& info) { return "Code" + std::to_string(info.param); }

// Japanese, English, Traditional and Simplified Chinese.
INSTANTIATE_TEST_SUITE_P(Languages, FullDataModelTest, testing::Values(9, 0, 1, 19), languageName);

}  // namespace
