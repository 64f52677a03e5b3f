// Time points through pauses, over the real save store in a temp folder.
#include "game/core/TimeManager.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/base/Clock.h"
#include "game/core/AppSetting.h"
#include "game/core/SaveKeys.h"
#include "tests/core/SaveDataTestSupport.h"

namespace {

using savetest::FreshStore;
using savetest::SaveStoreTest;

class TimePoints : public SaveStoreTest {
protected:
    void SetUp() override {
        SaveStoreTest::SetUp();
        AppSetting::initSaveDb();
        ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
        time = TimeManager::getInstance();
        time->init();
        engine::setClock(clock);
    }
    void TearDown() override {
        engine::setClock(nullptr);
        SaveStoreTest::TearDown();
    }

    // The stored whole seconds of a point, as the next launch reads them.
    static std::int64_t storedOnDisk(int type) {
        EXPECT_EQ(store()->confirmSQLite(), SQLITE_OK);
        FreshStore nextLaunch;
        return nextLaunch.getInt64(SaveKeys::withId(SaveKeys::TIME_POINT_, type), SaveKeys::DEFAULT_TIME);
    }

    // Paused time over frames of half a second (exactly 500 ms each), the wall clock moving with them.
    void pausedFor(double seconds) {
        for (int frame = 0; frame < static_cast<int>(seconds * 2); ++frame) {
            clock->advanceSeconds(0.5);
            time->onFrame(0.5f);
        }
    }

    TimeManager* time = nullptr;
    // The wall clock, which only a purchase pause reads; it moves only when a test moves it.
    std::shared_ptr<engine::ManualClock> clock = std::make_shared<engine::ManualClock>();
};

TEST_F(TimePoints, ASkillEffectStandsStillWhileATutorialIsOpen) {
    // An effect started at 1000 s lasts 30 s. A tutorial opens at 1010 s and closes at 1030 s.
    const double duration = 30;
    time->setSkillEffectStartTime(1, 1000);
    time->pause(PAUSE_TUTORIAL);
    pausedFor(20);

    const double now = 1030;
    EXPECT_DOUBLE_EQ(time->getTimePoint(0), 1020);
    EXPECT_DOUBLE_EQ(duration - (now - time->getSkillEffectStartTime(1)), 20) << "as much left as at 1010 s";
    EXPECT_EQ(storedOnDisk(0), 1000) << "the stored point is untouched during the pause";

    time->unpause(PAUSE_TUTORIAL);
    EXPECT_FALSE(time->isPaused());
    EXPECT_DOUBLE_EQ(time->getTimePoint(0), 1020);
    EXPECT_EQ(storedOnDisk(0), 1020);
    pausedFor(5);  // frames without a pause count nothing
    EXPECT_DOUBLE_EQ(time->getTimePoint(0), 1020) << "the effect ends at 1050 s";
}

TEST_F(TimePoints, ANeverSetPointMovesForwardToo) {
    EXPECT_DOUBLE_EQ(time->getTimePoint(TIME_POINT_VIDEO_GOLD), -1);
    time->pause(PAUSE_AD_MOVIE);
    pausedFor(5.5);
    time->unpause(PAUSE_AD_MOVIE);
    EXPECT_DOUBLE_EQ(time->getTimePoint(TIME_POINT_VIDEO_GOLD), 4.5);
    EXPECT_EQ(storedOnDisk(TIME_POINT_VIDEO_GOLD), 4) << "stored as whole seconds, truncated";
}

TEST_F(TimePoints, PausesStackAndOnlyTheLastUnpauseMovesThePoints) {
    time->setNpcDieTime(3, 5000);  // point 18
    time->pause(PAUSE_PURCHASE);
    time->pause(PAUSE_PURCHASE);
    time->pause(PAUSE_NEXT_WORLD);
    pausedFor(10);

    time->unpause(PAUSE_TUTORIAL);  // not listed: nothing changes
    time->unpause(PAUSE_PURCHASE);
    time->unpause(PAUSE_NEXT_WORLD);
    EXPECT_TRUE(time->isPaused());
    EXPECT_EQ(storedOnDisk(18), 5000);

    pausedFor(2);
    time->unpause(PAUSE_PURCHASE);
    EXPECT_FALSE(time->isPaused());
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(3), 5012);
    EXPECT_EQ(storedOnDisk(18), 5012);

    // A new pause starts counting from zero again.
    time->pause(PAUSE_BACKGROUND_GOLD);
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(3), 5012);
    pausedFor(1);
    time->unpause();
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(3), 5013);
}

TEST_F(TimePoints, APurchasePauseCountsTheWallTimeFromItsStartToItsEnd) {
    time->setNpcDieTime(1, 5000);  // point 14
    // A tutorial is open for 3 s of battle frames; a purchase from it runs 2 s of wall time, 1.5 s
    // of them with no frame at all; the tutorial stays 1 s more.
    time->pause(PAUSE_TUTORIAL);
    pausedFor(3);
    time->pause(PAUSE_PURCHASE);
    clock->advanceSeconds(1.5);
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(1), 5004.5) << "standing still during the purchase as well";
    pausedFor(0.5);
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(1), 5005) << "frames during the purchase count nothing more";
    time->unpause(PAUSE_PURCHASE);
    EXPECT_TRUE(time->isPaused());
    EXPECT_EQ(storedOnDisk(14), 5000);
    clock->advanceSeconds(1);  // the wall clock no longer counts
    pausedFor(1);
    time->unpause(PAUSE_TUTORIAL);
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(1), 5006);
    EXPECT_EQ(storedOnDisk(14), 5006);

    // A purchase ended by the game scene's unpause of everything; then one over a clock set back.
    time->pause(PAUSE_PURCHASE);
    clock->advanceSeconds(1.5);
    time->unpause();
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(1), 5007.5);
    time->pause(PAUSE_PURCHASE);
    clock->advanceSeconds(-10);
    time->unpause(PAUSE_PURCHASE);
    EXPECT_DOUBLE_EQ(time->getNpcDieTime(1), 5007.5) << "no time, rather than time going backwards";
}

TEST_F(TimePoints, UnpausingWhileNothingIsPausedStoresNothing) {
    time->unpause();
    time->unpause(PAUSE_TUTORIAL);
    ASSERT_EQ(store()->confirmSQLite(), SQLITE_OK);
    EXPECT_TRUE(query(savePath(), "SELECT key FROM savedata_int WHERE key LIKE 'time_point_%'").empty());
}

TEST_F(TimePoints, FramesAddTruncatedMillisecondsInSinglePrecision) {
    time->setTimePoint(5, 100);
    time->pause(PAUSE_TUTORIAL);
    for (int frame = 0; frame < 30; ++frame) time->onFrame(0.0333f);
    EXPECT_DOUBLE_EQ(time->getTimePoint(5), 100.99) << "30 frames of 33 ms";
}

TEST_F(TimePoints, InitReloadsTheStoredPointsAndShortcutsNameTheirNumbers) {
    store()->setTimePoint(SaveKeys::withId(SaveKeys::TIME_POINT_, 13),
                          SaveDataManager::TimePoint(std::chrono::seconds(7)));
    store()->setTimePoint(SaveKeys::withId(SaveKeys::TIME_POINT_, 33),
                          SaveDataManager::TimePoint(std::chrono::seconds(9)));
    store()->setTimePoint(SaveKeys::withId(SaveKeys::TIME_POINT_, 15),
                          SaveDataManager::TimePoint(std::chrono::seconds(11)));
    time->init();
    EXPECT_DOUBLE_EQ(time->getSkillDelayStartTime(7), 7);
    EXPECT_DOUBLE_EQ(time->getNpcHealTime(10), 9);
    EXPECT_DOUBLE_EQ(time->getNpcHealTime(1), 11);
    EXPECT_DOUBLE_EQ(time->getSkillEffectStartTime(1), -1);

    time->setSkillDelayStartTime(2, 1234.9);  // point 3
    time->setNpcHealTime(2, 77);              // point 17
    EXPECT_EQ(storedOnDisk(3), 1234);
    EXPECT_EQ(storedOnDisk(17), 77);
}

TEST_F(TimePoints, TimesPast2038AreKept) {
    const double in2100 = 4102444800.0;
    time->setTimePoint(TIME_POINT_VIDEO_DIAMOND, in2100);
    EXPECT_EQ(storedOnDisk(TIME_POINT_VIDEO_DIAMOND), 4102444800LL);
    time->init();
    EXPECT_DOUBLE_EQ(time->getTimePoint(TIME_POINT_VIDEO_DIAMOND), in2100);
}

TEST_F(TimePoints, NumbersOutsideTheTableAreRefusedWithoutHarm) {
    time->setTimePoint(36, 5);
    time->setNpcDieTime(11, 5);  // hero 11 would be point 34: still a valid number
    EXPECT_DOUBLE_EQ(time->getTimePoint(-1), -1);
    EXPECT_DOUBLE_EQ(time->getTimePoint(36), -1);
    EXPECT_DOUBLE_EQ(time->getTimePoint(TIME_POINT_VIDEO_GOLD), 5);
}

TEST(TimeManagerScreenState, FullScreenCountNeverGoesBelowZero) {
    TimeManager* time = TimeManager::getInstance();
    EXPECT_TRUE(time->backKeyAllowed);
    EXPECT_FALSE(time->isFullScreen());
    time->removeFullscreen(nullptr);
    EXPECT_FALSE(time->isFullScreen());
    time->addFullscreen(nullptr);
    time->addFullscreen(nullptr);
    time->removeFullscreen(nullptr);
    EXPECT_TRUE(time->isFullScreen());
    time->clearFullScreen();
    EXPECT_FALSE(time->isFullScreen());
}

}  // namespace
