// Achievement steps and their notice, the owned artifacts and the constants they change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/ArtifactModel.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/LogCapture.h"

namespace {

using battletest::BattleTest;
using battletest::EventLog;
using BigInt = boost::multiprecision::cpp_int;
using kvlma::test::LogCapture;
using kvlma::test::MasterDataFixture;
using PlayerAchievementTest = BattleTest;
using PlayerArtifactTest = BattleTest;

// Taps (5): steps at 100 and 500; prestiges (7): one step at 1; worlds (2): a step at 2.
const char* kAchievements =
    "id,achievements_id,level,quota,quota_exponential,reward\n"
    "1,5,1,100,0,3\n"
    "2,5,2,5,2,6\n"
    "3,7,1,1,0,10\n"
    "4,2,1,2,0,5\n";

TEST_F(PlayerAchievementTest, StepsBecomeAcquirableAtTheirQuota) {
    // A quota is scaled by a power of ten: row 2 has quota 5 and quota_exponential 2, so its step
    // is at 5 * 100 = 500, while row 1 stays at 100.
    writeMasterData(MasterDataFixture().table("achievements", kAchievements));
    PlayerAchievement* achievement = PlayerAchievement::getInstance();

    // A fresh save: worlds reached reads 1, everything else 0, nothing claimed.
    for (int type = 1; type <= 11; ++type) {
        EXPECT_EQ(achievement->getAchievementProgress(type), type == 2 ? 1 : 0) << type;
        EXPECT_EQ(achievement->getAchievementAcquired(type), 0) << type;
    }
    EXPECT_FALSE(achievement->isThereAchievedButNotAcquired());

    struct Row {
        BigInt progress;
        int claimed;
        bool acquirable;
    };
    // The number claimed selects the step that is compared. With one claimed, 499 is measured
    // against 500 and fails while 500 passes; with two claimed there is no further step, so even
    // 100000 offers nothing.
    const std::vector<Row> taps = {
        {99, 0, false}, {100, 0, true}, {499, 1, false}, {500, 1, true}, {100000, 2, false},
    };
    for (const Row& row : taps) {
        achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS, row.progress);
        achievement->setAchievementAcquired(PlayerAchievement::ACHIEVEMENT_TAPS, row.claimed);
        EXPECT_EQ(achievement->isNextAcquirable(PlayerAchievement::ACHIEVEMENT_TAPS), row.acquirable)
            << row.progress << " with " << row.claimed << " claimed";
        // Worlds stand at 1 of 2 and prestiges at 0 of 1, so the answer over all types follows the
        // taps alone.
        EXPECT_EQ(achievement->isThereAchievedButNotAcquired(), row.acquirable);
    }

    // A type without rows is never acquirable, whatever its progress.
    achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_SUPPLIES, BigInt("1" + std::string(60, '0')));
    // The progress is 10 to the power of 60, more than any built-in integer holds, so this also
    // shows that large values are accepted.
    EXPECT_FALSE(achievement->isNextAcquirable(PlayerAchievement::ACHIEVEMENT_SUPPLIES));
    // Both tap steps are claimed by now, so only the worlds step can turn the overall answer to
    // true.
    achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS, 2);
    EXPECT_TRUE(achievement->isThereAchievedButNotAcquired());

    // The values are the save store's, and reach save.db with its flush.
    ASSERT_EQ(SaveDataManager::getInstance()->confirmSQLite(), SQLITE_OK);
    // Id 5 is the taps type, and 100000 is the progress left by the last row of the table.
    EXPECT_EQ(SaveDataManager::getInstance()->getWithId(SaveKeys::ACHIEVEMENT_COUNT_, BigInt(0), 5,
                                                        SaveDataManager::READ_DATABASE),
              100000);
}

TEST_F(PlayerAchievementTest, EveryWritePostsTheNotice) {
    writeMasterData(MasterDataFixture().table("achievements", kAchievements));
    EventLog events;
    // Watching starts before the first write. take() hands over the events so far and empties the
    // log, so each check sees just the calls made since the one before.
    events.watch<AchievementNoticeUpdateEvent>("notice");
    PlayerAchievement* achievement = PlayerAchievement::getInstance();
    achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES, 1);
    achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES, 1);
    achievement->setAchievementAcquired(PlayerAchievement::ACHIEVEMENT_PRESTIGES, 0);
    EXPECT_EQ(events.take().size(), 3u) << "the same value again still posts";
    achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES);
    achievement->isThereAchievedButNotAcquired();
    EXPECT_TRUE(events.take().empty()) << "reads post nothing";

    // Without a bus (no game scene) a write still stores.
    EventManager::finalize();
    achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES, 4);
    EXPECT_EQ(achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES), 4);
}

// Levels of the artifacts 12 (tap damage), 18 (stages), 19 (boss time), 21 (revive time) and of
// four that change nothing read here.
const char* kArtifacts =
    "id,artifact_id,level,effect,atk_effect\n"
    "1,12,1,0.1,0.01\n"
    "2,12,2,0.2,0.02\n"
    "3,12,3,0.3,0.03\n"
    "4,18,1,-1,0\n"
    "5,18,2,-1.5,0\n"
    "6,19,1,10,0\n"
    "7,19,2,0.9,0\n"
    "8,21,1,-600,0\n"
    "9,3,1,5,0\n"
    "10,5,1,5,0\n"
    "11,22,1,-0.3,0\n";

TEST_F(PlayerArtifactTest, LoadsTheOwnedLevelsInTableOrderWithoutAStageDiscount) {
    writeMasterData(MasterDataFixture().table("artifacts", kArtifacts));
    SaveDataManager* store = SaveDataManager::getInstance();
    // The levels are saved before the first use of PlayerArtifact, which loads them at that point.
    // They are written as 18 before 12, so the expected order 12, 18 can only come from the table.
    store->setWithId(SaveKeys::ARTIFACT_LEVEL_, 2, 18);
    store->setWithId(SaveKeys::ARTIFACT_LEVEL_, 3, 12);
    store->setWithId(SaveKeys::ARTIFACT_LEVEL_, 7, 19);  // no such row
    store->set(SaveKeys::STAGE, 11);
    EventLog events;
    events.watch<StageDiscountEvent>("discount");

    // Has to exist before the artifacts are loaded, or the message about the bad level would be
    // missed.
    LogCapture log;
    PlayerArtifact* owned = PlayerArtifact::getInstance();
    std::vector<std::pair<int, int>> idAndLevel;
    for (const ArtifactEntity& a : owned->getArtifactEntities()) idAndLevel.emplace_back(a.artifact_id, a.level);
    EXPECT_EQ(idAndLevel, (std::vector<std::pair<int, int>>{{12, 3}, {18, 2}}));
    EXPECT_TRUE(log.contains("artifact 19 has no level 7")) << "bad data is reported, not dereferenced";
    EXPECT_EQ(store->getWithId(SaveKeys::ARTIFACT_LEVEL_, 0, 19), 7) << "and its saved level is kept";
    // Artifact 18 is owned and leaves 9 stages, yet loading it neither posts a discount nor moves
    // the saved stage 11.
    EXPECT_TRUE(events.take().empty());
    EXPECT_EQ(store->get(SaveKeys::STAGE, 1), 11);
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS), 2);

    EXPECT_EQ(Define::getStageCount(), 9) << "11 - 1.5 = 9.5, truncated";
    // Artifact 19 was rejected for its level and 21 is not owned, so both constants keep their
    // base values.
    EXPECT_EQ(Define::getBossTime(), 30);
    EXPECT_EQ(Define::getNpcReviveTime(), 1800);
}

TEST_F(PlayerArtifactTest, ANewLevelReplacesTheOldRecordAtTheEnd) {
    writeMasterData(MasterDataFixture().table("artifacts", kArtifacts));
    PlayerArtifact* owned = PlayerArtifact::getInstance();
    ArtifactModel* model = ArtifactModel::getInstance();
    ASSERT_TRUE(owned->getArtifactEntities().empty());
    // Starts above the number of artifacts about to be registered, to show that registering raises
    // this progress but never lowers it.
    PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS, 6);

    owned->registerArtifact(*model->get(12, 2), false);
    owned->registerArtifact(*model->get(19, 1), false);
    owned->registerArtifact(*model->get(21, 1), false);
    owned->registerArtifact(*model->get(3, 1), false);
    // Artifact 12 is already owned at level 2. Its old record goes away and the new one is
    // appended, so five calls leave four records with 12 at the end.
    owned->registerArtifact(*model->get(12, 3), false);
    std::vector<std::pair<int, int>> idAndLevel;
    for (const ArtifactEntity& a : owned->getArtifactEntities()) idAndLevel.emplace_back(a.artifact_id, a.level);
    EXPECT_EQ(idAndLevel, (std::vector<std::pair<int, int>>{{19, 1}, {21, 1}, {3, 1}, {12, 3}}));
    EXPECT_EQ(SaveDataManager::getInstance()->getWithId(SaveKeys::ARTIFACT_LEVEL_, 0, 12), 3);
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS), 6)
        << "four owned leave the six from before";

    EXPECT_EQ(Define::getStageCount(), 11);
    // 30 plus the effect of 10 gives 40 for the boss time; 1800 less 600 gives 1200 for the
    // revival. The stage count stays 11, as artifact 18 is not owned.
    EXPECT_EQ(Define::getBossTime(), 40);
    EXPECT_EQ(Define::getNpcReviveTime(), 1200);
    // Level 2 takes the place of level 1 and is not added to it: 30 + 0.9 counts, not 30 + 10 +
    // 0.9.
    owned->registerArtifact(*model->get(19, 2), false);
    EXPECT_EQ(Define::getBossTime(), 30) << "30 + 0.9 truncates back to 30";

    owned->unregisterArtifact(*model->get(21, 1));
    EXPECT_EQ(Define::getNpcReviveTime(), 1800) << "read afresh on every call";
    // Without artifact 21 three are left, and this one makes four. Artifacts 18 and 21 then bring
    // the number to six, equal to the stored progress, so it stays at 6 until artifact 22 makes
    // seven.
    owned->registerArtifact(*model->get(5, 1), false);
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS), 6);
    owned->registerArtifact(*model->get(18, 1), false);
    owned->registerArtifact(*model->get(21, 1), false);
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS), 6);
    owned->registerArtifact(*model->get(22, 1), false);
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS), 7)
        << "the seventh artifact owned raises it";
}

TEST_F(PlayerArtifactTest, TheStageArtifactKeepsThePlayerOnAStageThatExists) {
    writeMasterData(MasterDataFixture().table("artifacts", kArtifacts));
    SaveDataManager* store = SaveDataManager::getInstance();
    PlayerArtifact* owned = PlayerArtifact::getInstance();
    ArtifactModel* model = ArtifactModel::getInstance();
    EventLog events;
    events.watch<StageDiscountEvent>("discount");

    // The rows run in order on the same artifact, each registration replacing the record of the
    // row before.
    struct Row {
        int level;     // of artifact 18
        int stage;     // before
        int expected;  // after, and posted
    };
    const std::vector<Row> rows = {
        {1, 11, 10},              // 10 stages now: the boss stage stays the boss stage
        {1, 5, 5},   {1, 10, 9},  // stage 10 has just become the boss stage
        {2, 9, 8},                // 9 stages (11 - 1.5)
        {2, 3, 3},
    };
    // A stage above the new count moves down to the count, and one equal to it moves one below:
    // with 10 stages, 11 becomes 10 and 10 becomes 9. Lower stages stay as they are.
    for (const Row& row : rows) {
        store->set(SaveKeys::STAGE, row.stage);
        owned->registerArtifact(*model->get(18, row.level), false);
        EXPECT_EQ(store->get(SaveKeys::STAGE, 1), row.expected) << row.stage;
        // One event is posted per registration, even when the stage does not change: stage 5 posts
        // discount(5).
        EXPECT_EQ(events.take(), std::vector<std::string>{"discount(" + std::to_string(row.expected) + ")"});
    }

    // Other artifacts, and loading, never touch the stage.
    store->set(SaveKeys::STAGE, 11);
    owned->registerArtifact(*model->get(19, 1), false);
    // The flag true marks loading. Artifact 18 at level 1 leaves 10 stages, but the saved stage 11
    // is kept and nothing is posted.
    owned->registerArtifact(*model->get(18, 1), true);
    EXPECT_EQ(store->get(SaveKeys::STAGE, 1), 11);
    EXPECT_TRUE(events.take().empty());
}

}  // namespace
