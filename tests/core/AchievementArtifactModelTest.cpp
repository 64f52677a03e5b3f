// The stepped tables: achievements and artifacts.
#include <gtest/gtest.h>

#include "game/core/SaveDataManager.h"
#include "game/core/models/AchievementModel.h"
#include "game/core/models/ArtifactModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MasterDataFixture.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;
using AchievementModelTest = kvlma::test::MasterDataTest;
using ArtifactModelTest = kvlma::test::MasterDataTest;

// Each level of an achievement is its own row, looked up by achievement id and level. Asking
// beyond the last level is a normal way to find the end, so it gives null without logging.
TEST_F(AchievementModelTest, StepsAreSeparateEntriesAndPastTheLastIsSilent) {
    writeMasterData(MasterDataFixture().table(
        "achievements",
        "id,achievements_id,level,name,name_en,description,description_en,quota,quota_exponential,reward\n"
        "1,5,1,タップの達人 I,Tap Master I,100回,Tap\\n100 times,2.5,0,3\n"
        "2,5,2,タップの達人 II,Tap Master II,500回,Tap 500 times,5,2,6\n"
        "3,1,1,大富豪 I,Tycoon I,1.00k,1.00k,1000,0,5\n"));
    // With this language value the texts come from the _en columns.
    SaveDataManager::getInstance()->set("language_type", 99);
    AchievementModel* model = AchievementModel::getInstance();
    const AchievementEntity* first = model->get(5, 1);
    const AchievementEntity* second = model->get(5, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);  // keys 37 and 69
    // Quota is the number times ten to the exponent, cut to an integer: 2.5 with exponent 0 gives
    // 2, and 5 with exponent 2 gives 500.
    EXPECT_EQ(first->getQuota(), 2);
    EXPECT_EQ(second->getQuota(), 500);
    EXPECT_EQ(second->reward, 6);
    EXPECT_EQ(first->name, "Tap Master I");
    // The table holds a backslash followed by n, which loading turns into a real line break.
    EXPECT_EQ(first->description, "Tap\n100 times");

    LogCapture log;
    EXPECT_EQ(model->get(5, 3), nullptr);
    // Asked twice so that neither a first miss nor a repeated one writes to the log.
    EXPECT_EQ(model->get(5, 3), nullptr);
    EXPECT_TRUE(log.lines().empty());

    auto ids = model->getAchievementIds();
    // Sorted first, so the test does not depend on the order in which the ids are returned.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{1, 5}));
}

// Artifact 3 comes first because its row does, and the later rows of 1 and 2 add no second entry.
// Unlike the achievement ids, the order is part of the expectation here.
TEST_F(ArtifactModelTest, IdsOnceEachInRowOrder) {
    writeMasterData(
        MasterDataFixture().table("artifacts", "id,artifact_id,level\n1,3,1\n2,3,2\n3,1,1\n4,2,1\n5,1,2\n6,2,2\n"));
    EXPECT_EQ(ArtifactModel::getInstance()->getArtifactIds(), (std::vector<int>{3, 1, 2}));
}

TEST_F(ArtifactModelTest, LevelsCarryPriceAndEffects) {
    writeMasterData(
        MasterDataFixture().table("artifacts",
                                  "id,artifact_id,level,name,description,relic,relic_exponential,effect,atk_effect\n"
                                  "1,18,1,近道の書,ステージ数\\n-1,1.5,3,-1,0.05\n"));
    // This table has no _en columns, so the plain name and description must serve for this
    // language value as well.
    SaveDataManager::getInstance()->set("language_type", 9);
    const ArtifactEntity* artifact = ArtifactModel::getInstance()->get(18, 1);
    ASSERT_NE(artifact, nullptr);
    // A repeated lookup returns the same object, so callers get a shared entity and not a fresh
    // copy.
    EXPECT_EQ(ArtifactModel::getInstance()->get(18, 1), artifact);
    // 1.5 times ten to the third is 1500; the fraction survives because the exponent is applied
    // before the value becomes an integer.
    EXPECT_EQ(artifact->getRelic(), 1500);
    EXPECT_FLOAT_EQ(artifact->effect, -1.0f);
    EXPECT_FLOAT_EQ(artifact->atk_effect, 0.05f);
    EXPECT_EQ(artifact->description, "ステージ数\n-1");
    // Two different misses: a level beyond the last of a known artifact, then an artifact without
    // any row.
    EXPECT_EQ(ArtifactModel::getInstance()->get(18, 2), nullptr);
    EXPECT_EQ(ArtifactModel::getInstance()->get(1, 1), nullptr);
}

}  // namespace
