/*
 * Drives a battle world one frame or one touch at a time and checks what reaches its managers, its
 * save store and its listeners. The recording managers of the fixture write into one shared log,
 * so a comparison covers the order of calls across managers as well as the calls themselves.
 * Reading that log through take() also empties it, which makes each comparison cover only what
 * happened since the previous one. Time comes from the fixture's clock or from explicit onFrame
 * steps, so the tests do not wait for real time to pass.
 */
#include <gtest/gtest.h>

#include "game/battle/PlayerAchievement.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "tests/support/WorldTestSupport.h"

using worldtest::WorldTest;

namespace {

// Kept as a float on purpose: the frame numbers 30 and 151 expected by the timer test depend on
// how this value rounds when it is summed.
constexpr float kFrame = 1.0f / 30.0f;

// Reads the tap count from the achievement singleton, so it shows whether a began touch was
// counted even when no manager logged it.
boost::multiprecision::cpp_int taps() {
    return PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS);
}

}  // namespace

// The fixture's own shared_ptr has to go before finalize(), otherwise the weak pointer could not
// expire. TearDown calls finalize() again afterwards, so a second call without a world must be
// harmless.
TEST_F(WorldTest, InstanceLivesFromInitializeToFinalizeAndPublishesItselfAsTheBattleWorld) {
    EXPECT_EQ(BattleWorld::getInstance().lock().get(), static_cast<BattleWorld*>(world.get()));
    EXPECT_EQ(stateName(), "WorldStateNone");
    EXPECT_FALSE(world->touchEnabled);
    EXPECT_FALSE(world->isInBossStage());
    std::weak_ptr<World> weak = world;
    world.reset();
    World::finalize();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(World::getInstance().expired());
    EXPECT_TRUE(BattleWorld::getInstance().expired());
}

// A began touch is offered to gold first and to the enemy manager only if gold declines, which is
// why touch 1 never shows up as "enemy began 1". Touch 3 is declined by both and stays without an
// owner.
TEST_F(WorldTest, TouchesAreCapturedByTheGoldThenTheEnemyManagerAndEveryMoveReachesTheGoldManager) {
    world->touchEnabled = true;
    gold->captures = {1};
    enemy->captures = {2};
    engine::Touch coin(1, {10, 10}), foe(2, {20, 20}), ground(3, {30, 30});

    EXPECT_TRUE(world->onTouchBegan({&coin, &foe, &ground}));
    EXPECT_EQ(taps(), 3);  // every state accepts a began touch
    EXPECT_EQ(take(), (std::vector<std::string>{"gold began 1", "gold began 2", "enemy began 2", "gold began 3",
                                                "enemy began 3"}));

    world->onTouchMoved({&coin, &foe, &ground});
    // Touch 1 appears twice: once because gold owns it and once because gold gets every move.
    // Touch 2 goes to its owner before gold, and touch 3 reaches gold through the general
    // forwarding alone.
    EXPECT_EQ(take(), (std::vector<std::string>{"gold moved 1", "gold moved 1", "enemy moved 2", "gold moved 2",
                                                "gold moved 3"}));

    world->onTouchEnded({&coin, &foe, &ground});
    // Unlike moves, ends go to the owner only, so the uncaptured touch 3 leaves no entry.
    EXPECT_EQ(take(), (std::vector<std::string>{"gold ended 1", "enemy ended 2"}));

    // The ends released the captures: the same ids now go to the state alone (and to gold on moves).
    world->onTouchMoved({&coin, &foe});
    EXPECT_EQ(take(), (std::vector<std::string>{"gold moved 1", "gold moved 2"}));
}

// touchEnabled is still false for the first call, then the pause takes over as the reason to
// refuse. Both the empty log and the tap count of 0 matter: a refused touch may neither reach a
// manager nor count as a tap.
TEST_F(WorldTest, TouchesAreIgnoredWhileDisabledOrPaused) {
    engine::Touch touch(1, {0, 0});
    EXPECT_FALSE(world->onTouchBegan({&touch}));
    world->touchEnabled = true;
    TimeManager::getInstance()->pause(PAUSE_NEXT_WORLD);
    EXPECT_FALSE(world->onTouchBegan({&touch}));
    world->onTouchMoved({&touch});
    world->onTouchEnded({&touch});
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(taps(), 0);
    TimeManager::getInstance()->unpause(PAUSE_NEXT_WORLD);
    EXPECT_TRUE(world->onTouchBegan({&touch}));
    EXPECT_EQ(taps(), 1);
}

// A capture must not keep its manager alive, nor pass to the manager that takes over the slot. An
// "enemy moved 4" in the log would mean the replacement inherited the touch.
TEST_F(WorldTest, ACaptureWhoseManagerIsGoneIsDroppedAtTheNextMove) {
    world->touchEnabled = true;
    auto owner = std::make_shared<worldtest::RecordingEnemies>(&log);
    owner->captures = {4};
    world->attachManagers({gold, player, npc, owner, supply});
    engine::Touch touch(4, {0, 0});
    world->onTouchBegan({&touch});
    // Replacing the managers makes the world give up its reference, so the reset of owner on the
    // next line really destroys the capturing manager.
    world->attachManagers({gold, player, npc, enemy, supply});
    owner.reset();
    // Discards the entries of the began touch so that the final comparison holds moves only.
    take();
    world->onTouchMoved({&touch});  // the owner is gone: the entry goes, the gold manager still sees the move
    world->onTouchMoved({&touch});  // no owner any more: the state gets it
    EXPECT_EQ(take(), (std::vector<std::string>{"gold moved 4", "gold moved 4"}));
}

// The marker is set in the running store and looked for through a second store on the same file,
// so it becomes visible there only once the world has committed.
TEST_F(WorldTest, FrameTimersCommitAtFrame30AndPushAtFrame151) {
    worldtest::FileStore file;
    int firstCommit = 0, firstPush = 0;
    save()->set("marker", 1);
    for (int frame = 1; frame <= 160; ++frame) {
        world->onFrame(kFrame);
        // The check on firstCommit keeps the earliest frame; without it, each later frame would
        // overwrite the result.
        if (!firstCommit && file.get("marker", 0, SaveDataManager::READ_DATABASE) == 1) firstCommit = frame;
        if (!firstPush && activity->scheduledNotifications().count(1)) firstPush = frame;
    }
    // What single-precision accumulation gives: the first sum above 1 and above 5.
    int expectedCommit = 0, expectedPush = 0;
    // Must stay a float. In exact arithmetic, 30 frames give 1.0, which is not above 1, yet the
    // rounded sum already is; the sum after 150 frames is not above 5, so the push falls on frame
    // 151.
    float sum = 0.0f;
    for (int frame = 1; !expectedPush; ++frame) {
        sum += kFrame;
        if (!expectedCommit && sum > 1.0f) expectedCommit = frame;
        if (sum > 5.0f) expectedPush = frame;
    }
    EXPECT_EQ(expectedCommit, 30);
    EXPECT_EQ(firstCommit, 30);
    EXPECT_EQ(firstPush, 151);
    EXPECT_EQ(expectedPush, 151);
}

// The live total keeps the fraction, 100 + 42.5 = 142.5, while the stored total is in whole
// seconds and drops the half.
TEST_F(WorldTest, PlayingTimeAddsTheWallClockToTheStoredTotal) {
    save()->setTotalPlayingTime(std::chrono::seconds(100));
    world->startMeasureTotalPlayingTime();
    clock->advanceSeconds(42.5);
    EXPECT_DOUBLE_EQ(world->getTotalPlayingTime(), 142.5);
    world->setTotalPlayingTime();
    EXPECT_EQ(save()->getTotalPlayingTime().count(), 142);
}

struct OfflineCase {
    const char* name;
    double awaySeconds;  // 0: no start time stored
    // Gold already held back before the absence; it is added on top of what the away time earns.
    int carry;
    // Selects the row of the levels table whose gold sets the earning rate: 50 at level 1, 1 at
    // level 3.
    int level;
    int expectedGold;  // -1: no popup
    // Whether notification 1 is scheduled afterwards. This is independent of the popup: an absence
    // of 60 seconds that earns nothing still schedules it.
    bool rescheduled;
};

class WorldOfflineGoldTest : public WorldTest, public ::testing::WithParamInterface<OfflineCase> {};

TEST_P(WorldOfflineGoldTest, AwayTimeBecomesOfflineGold) {
    const OfflineCase& c = GetParam();
    save()->set("level", c.level);
    save()->setBackgroundGold(c.carry);
    // The start time is stored before the clock moves, so the distance between the two is the
    // absence. With 0 the store is left without a start time, as on a first launch.
    if (c.awaySeconds > 0) {
        save()->setBackGroundStartTime();
        clock->advanceSeconds(c.awaySeconds);
    }
    world->processingBackground();

    EXPECT_EQ(world->uiActionQueue.size(), c.expectedGold < 0 ? 0u : 1u);
    if (c.expectedGold >= 0) {
        // The absence is capped at a day here too: 30 hours are 108000 seconds, but only 86400 are
        // paid.
        EXPECT_EQ(world->getBackgroundGoldPrice(static_cast<int>(std::min(c.awaySeconds, 86400.0))), c.expectedGold);
    }
    EXPECT_EQ(activity->scheduledNotifications().count(1), c.rescheduled ? 1u : 0u);
    // The start time is stored as now in every case.
    const double stored = std::chrono::duration<double>(save()->getBackGroundStartTime().time_since_epoch()).count();
    EXPECT_NEAR(stored, nowSeconds(), 1.0);
}

// Gold is seconds * level gold / 100 in integers, plus the carry: 60 * 50 / 100 + 5 = 35 at level
// 1, but 60 * 1 / 100 = 0 at level 3, hence no popup. 59.9 seconds stay below the one-minute
// threshold. The names become part of the test names, so they must be unique and purely
// alphanumeric.
INSTANTIATE_TEST_SUITE_P(Table, WorldOfflineGoldTest,
                         ::testing::Values(OfflineCase{"NoStartTime", 0, 0, 1, -1, false},
                                           OfflineCase{"FiftyNineSeconds", 59.9, 0, 1, -1, false},
                                           OfflineCase{"SixtySeconds", 60, 5, 1, 60 * 50 / 100 + 5, true},
                                           OfflineCase{"ThirtyHoursIsCappedAtADay", 30 * 3600, 0, 1, 86400 * 50 / 100,
                                                       true},
                                           OfflineCase{"ZeroGoldShowsNoPopup", 60, 0, 3, -1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// No level is set, so the rate is that of level 1 and the text announces 43200 in its shortened
// symbol form.
TEST_F(WorldTest, TheNotificationAnnouncesADayOfGoldAtTheCurrentLevel) {
    world->sendBackgroundGoldPush();
    const auto& scheduled = activity->scheduledNotifications();
    ASSERT_EQ(scheduled.count(1), 1u);
    EXPECT_EQ(scheduled.at(1).delaySeconds, 86400);
    EXPECT_EQ(scheduled.at(1).text, "Collected " + Util::cppIntToSymbol(86400 * 50 / 100) + " medals!");
}

TEST_F(WorldTest, ListenersAreCalledByRunAndTheJumps) {
    std::vector<std::string> calls;
    world->setNewLevelListener(
        [&](int level, int stage) { calls.push_back("level " + std::to_string(level) + "/" + std::to_string(stage)); });
    world->setNewWorldListener([&](const std::string& bg, const std::string& bgm) { calls.push_back(bg + " " + bgm); });
    world->setStartBossStageListener([&] { calls.push_back("boss start"); });
    world->setEndBossStageListener([&](bool escaped) { calls.push_back(escaped ? "escaped" : "beaten"); });

    world->run();
    // The enemy recorder does not log run(), so its absence from this list says nothing about
    // whether it was called.
    EXPECT_EQ(take(), (std::vector<std::string>{"player run", "npc run", "gold run", "supply run", "enemy removeAll"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"level 1/1", "bg_1 bgm_1"}));
    EXPECT_EQ(stateName(), "WorldStateNextStage");

    // Two frames make about 0.067 seconds and three make 0.1, so the third is the first to pass
    // the wait.
    for (int frame = 0; frame < 3; ++frame) world->onFrame(kFrame);  // the 0.08-s wait
    EXPECT_EQ(stateName(), "WorldStateNormal");
    EXPECT_EQ(take(), (std::vector<std::string>{"enemy spawn normal"}));

    // nextWorld at level 7: level 17, stage 0, world 2 announced, then stage 1 of level 17.
    calls.clear();
    // Writes the level straight into the store, so nextWorld() has to start from the stored value.
    // The jump of ten lands on 17, one of the few higher levels with a row in the test table.
    save()->set("level", 7);
    world->nextWorld();
    EXPECT_EQ(calls, (std::vector<std::string>{"bg_2 bgm_2", "level 17/1"}));
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS), 2);
    EXPECT_EQ(activity->scheduledNotifications().count(1), 1u);
}
