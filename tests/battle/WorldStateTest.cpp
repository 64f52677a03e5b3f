/*
 * Steps the battle's state machine frame by frame and checks the path from a normal stage through
 * the waits to the boss and on to the next level or world. The tests write level and stage
 * straight into the save, mark the enemy group as dead and run world frames, then compare the
 * state's name, the save, the listener calls and the logged manager calls. Since the states act on
 * what is saved at that moment, the save has to be written before the frame or call that leaves
 * the stage. Durations are checked as frame counts, which depend on how a float sum of 1/30 s
 * rounds.
 */
#include <gtest/gtest.h>

#include "game/battle/WorldState.h"
#include "game/core/TimeManager.h"
#include "game/core/events/WorldEvents.h"
#include "tests/support/WorldTestSupport.h"

using worldtest::WorldTest;

namespace {

// The step for all frames here; the expected counts of 3, 24, 55 and 901 hold for this step alone.
constexpr float kFrame = 1.0f / 30.0f;

// Frames of 1/30 s until a float sum reaches the wait, as the states add them up.
int framesFor(float wait) {
    // Adds in float on purpose, since a division would hide the rounding. 1.8 s is 54 frames on
    // paper, but the sum is still just short after 54, so the wait takes 55.
    float sum = 0.0f;
    int frames = 0;
    while (sum < wait) {
        sum += kFrame;
        ++frames;
    }
    return frames;
}

class WorldStateTest : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        // The level, boss start and boss end listeners share one list, which makes their order
        // part of each comparison.
        world->setNewLevelListener([this](int level, int stage) {
            calls.push_back("level " + std::to_string(level) + "/" + std::to_string(stage));
        });
        world->setStartBossStageListener([this] { calls.push_back("boss start"); });
        world->setEndBossStageListener([this](bool escaped) { calls.push_back(escaped ? "escaped" : "beaten"); });
        EventManager::getInstance()->setEventHandler<BossTimerUpdateEvent>([this](std::shared_ptr<EventBase> e) {
            ++bossTimerEvents;
            lastTimeLeft = std::static_pointer_cast<BossTimerUpdateEvent>(e)->timeLeft;
        });
        // Counted apart from the calls list, because a level update can come without a call of the
        // new-level listener, as at the start of a new world.
        EventManager::getInstance()->setEventHandler<LevelUpdateEvent>([this](auto) { ++levelEvents; });
    }

    // Steps until the state changes; answers the number of frames it took.
    int framesUntilStateChanges(int limit = 2000) {
        // Compares names, so a state replaced by another of the same class goes unnoticed. -1
        // means that nothing changed within the limit, which one test expects.
        const std::string before = stateName();
        for (int frame = 1; frame <= limit; ++frame) {
            world->onFrame(kFrame);
            if (stateName() != before) return frame;
        }
        return -1;
    }

    int stage() { return save()->get("stage", 1); }
    int level() { return save()->get("level", 1); }

    std::vector<std::string> calls;
    int bossTimerEvents = 0;
    float lastTimeLeft = 0.0f;
    int levelEvents = 0;
};

}  // namespace

TEST_F(WorldStateTest, WaitsBeforeEachGroupLastTheirFrameCounts) {
    EXPECT_EQ(framesFor(0.08f), 3);
    EXPECT_EQ(framesFor(0.8f), 24);
    EXPECT_EQ(framesFor(1.8f), 55);

    world->run();
    EXPECT_EQ(framesUntilStateChanges(), 3);
    EXPECT_EQ(stateName(), "WorldStateNormal");

    // Stage 10 beaten at level 3: stage 11, the boss warning wait.
    save()->set("level", 3);
    // Written while the stage is running: the state picks the new values up when the group is
    // beaten.
    save()->set("stage", 10);
    enemy->groupDead = true;
    world->onFrame(kFrame);
    ASSERT_EQ(stateName(), "WorldStateNextStage");
    EXPECT_EQ(stage(), 11);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<WorldStateNextStage>(world->getStateMachine().getState())->getDelay(),
                    1.8f);
    EXPECT_EQ(framesUntilStateChanges(), 55);
    EXPECT_EQ(stateName(), "WorldStateBoss");
    EXPECT_TRUE(world->isInBossStage());
}

TEST_F(WorldStateTest, StageToBossToNextLevel) {
    world->run();
    framesUntilStateChanges();
    save()->set("level", 3);
    save()->set("stage", 10);
    // take() hands over the logged manager calls and empties the log, so the next comparison
    // starts from here.
    take();
    calls.clear();

    enemy->groupDead = true;
    framesUntilStateChanges();  // group beaten: next stage
    EXPECT_EQ(stage(), 11);
    framesUntilStateChanges();  // boss warning (its file is no SpriteStudio file: skipped), then the boss
    EXPECT_EQ(stateName(), "WorldStateBoss");
    // The beaten group is cleared away first, and the boss is spawned after the warning wait.
    EXPECT_EQ(take(), (std::vector<std::string>{"enemy removeAll", "enemy spawn boss"}));
    EXPECT_EQ(calls, (std::vector<std::string>{"level 3/11", "boss start"}));
    EXPECT_FLOAT_EQ(std::static_pointer_cast<WorldStateBoss>(world->getStateMachine().getState())->getRemainingTime(),
                    30.0f);

    // The boss is beaten: end-boss listener (false), stage 12 turns into level 4 stage 1 after 0.8 s.
    calls.clear();
    // Set again for the boss, which is a new group.
    enemy->groupDead = true;
    world->onFrame(kFrame);
    EXPECT_EQ(stateName(), "WorldStateNextStage");
    EXPECT_FALSE(world->isInBossStage());
    // Beating the boss counts the stage up from 11 to 12, which is past the last one and becomes
    // stage 1 of level 4 within the same frame.
    EXPECT_EQ(level(), 4);
    EXPECT_EQ(stage(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"beaten", "level 4/1"}));
    EXPECT_EQ(framesUntilStateChanges(), 24);
    EXPECT_EQ(stateName(), "WorldStateNormal");
}

TEST_F(WorldStateTest, BossCountdownRunsOutAtFrame901AndSendsThePlayerBeforeTheBoss) {
    save()->set("stage", 11);
    world->run();
    framesUntilStateChanges();  // the boss warning
    ASSERT_EQ(stateName(), "WorldStateBoss");
    calls.clear();

    int frames = 0;
    while (stateName() == "WorldStateBoss" && frames < 1000) {
        world->onFrame(kFrame);
        ++frames;
    }
    // 30 s are 900 frames on paper, but the float countdown is still slightly above zero after the
    // 900th, so the next frame ends it.
    EXPECT_EQ(frames, 901);
    EXPECT_EQ(bossTimerEvents, 900);  // none in the frame that ran out
    EXPECT_GT(lastTimeLeft, 0.0f);
    EXPECT_EQ(calls, (std::vector<std::string>{"escaped", "level 1/10"}));
    EXPECT_EQ(stage(), 10);
    // The flag is what keeps the player before the boss: while it is set, beating stage 10 leads
    // back to stage 10.
    EXPECT_EQ(save()->get("is_boss_escape", 0), 1);

    // Beating stage 10 again goes to 11 and back to 10 (delay 0.08) while the flag is set.
    framesUntilStateChanges();
    enemy->groupDead = true;
    world->onFrame(kFrame);
    EXPECT_EQ(stage(), 10);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<WorldStateNextStage>(world->getStateMachine().getState())->getDelay(),
                    0.08f);

    // The challenge button brings the boss back.
    framesUntilStateChanges();
    // Clears the flag and goes on to stage 11, so the usual warning wait comes before the fight.
    world->revengeBossStage();
    EXPECT_EQ(stage(), 11);
    EXPECT_EQ(save()->get("is_boss_escape", 0), 0);
    framesUntilStateChanges();
    EXPECT_EQ(stateName(), "WorldStateBoss");
}

TEST_F(WorldStateTest, APauseFreezesTheBossCountdown) {
    save()->set("stage", 11);
    world->run();
    framesUntilStateChanges();
    TimeManager::getInstance()->pause(PAUSE_NEXT_WORLD);
    // 100 frames would take more than three seconds off the countdown if the pause did not hold
    // it.
    for (int frame = 0; frame < 100; ++frame) world->onFrame(kFrame);
    EXPECT_EQ(bossTimerEvents, 0);
    EXPECT_FLOAT_EQ(std::static_pointer_cast<WorldStateBoss>(world->getStateMachine().getState())->getRemainingTime(),
                    30.0f);
    TimeManager::getInstance()->unpause(PAUSE_NEXT_WORLD);
    world->onFrame(kFrame);
    EXPECT_EQ(bossTimerEvents, 1);
}

TEST_F(WorldStateTest, EscapeButtonAndNextLevelJump) {
    save()->set("stage", 11);
    world->run();
    framesUntilStateChanges();
    calls.clear();
    world->escapeBossStage();
    EXPECT_EQ(calls, (std::vector<std::string>{"escaped", "level 1/10"}));
    EXPECT_EQ(stage(), 10);

    // nextLevel at level 4 stage 3: stage 11, then the normal state's next stage opens level 5.
    framesUntilStateChanges();
    save()->set("level", 4);
    save()->set("stage", 3);
    world->nextLevel();
    EXPECT_EQ(level(), 5);
    EXPECT_EQ(stage(), 1);
    // The escape above had set the flag, so 0 here shows that the jump to the next level clears
    // it.
    EXPECT_EQ(save()->get("is_boss_escape", 0), 0);
}

TEST_F(WorldStateTest, BossBeatenAtLevel10BeginsANewWorldWithoutTheStageRedraw) {
    save()->set("level", 10);
    save()->set("stage", 11);
    world->run();
    framesUntilStateChanges();
    ASSERT_EQ(stateName(), "WorldStateBoss");
    calls.clear();
    levelEvents = 0;
    enemy->groupDead = true;
    world->onFrame(kFrame);
    EXPECT_EQ(level(), 11);
    EXPECT_EQ(stage(), 1);
    // The level update is still sent once, though the new-level listener is not called: the list
    // below has no "level 11/1".
    EXPECT_EQ(levelEvents, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"beaten"}));
    // The mission-clear sequence takes over; no group is spawned until it hands back.
    EXPECT_EQ(stateName(), "WorldStateNextWorld");
    take();
    // The sequence waits in the world's deferred queue, which nothing runs here, so the state
    // stays for all 200 frames.
    EXPECT_EQ(framesUntilStateChanges(200), -1);
    for (const std::string& line : take()) EXPECT_EQ(line.find("spawn"), std::string::npos) << line;
}

TEST_F(WorldStateTest, AtTheLastLevelTheSameStageRepeats) {
    save()->set("level", 18);  // no level 19 in the data
    save()->set("stage", 4);
    world->run();
    framesUntilStateChanges();
    calls.clear();
    levelEvents = 0;
    enemy->groupDead = true;
    world->onFrame(kFrame);
    // Stage 4 would normally lead to stage 5; without a next level in the data it is played again,
    // and the listener and the event still report it.
    EXPECT_EQ(stage(), 4);
    EXPECT_EQ(level(), 18);
    EXPECT_EQ(levelEvents, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"level 18/4"}));
}

TEST_F(WorldStateTest, StatesDoNothingOnceTheWorldIsGone) {
    auto normal = std::make_shared<WorldStateNormal>();
    // The fixture's own pointer goes first. A shared pointer still held here would keep the world
    // alive after finalize(), and the state would find it.
    world.reset();
    World::finalize();
    engine::Touch touch(1, {0, 0});
    EXPECT_FALSE(normal->onTouchBegan(&touch));
    normal->onFrame(kFrame);
    normal->nextStage();  // not installed: no hand-over
}

TEST_F(WorldStateTest, TheFrameThatBeatsTheGroupStillStepsSupplyAfterTheHandOver) {
    world->run();
    framesUntilStateChanges();
    // Frame calls are logged on request. They are switched on after the wait, and the log is
    // emptied, so that it holds a single frame.
    supply->logFrames = true;
    gold->logFrames = true;
    take();
    enemy->groupDead = true;
    world->onFrame(kFrame);
    EXPECT_EQ(stateName(), "WorldStateNextStage");
    // The normal state was replaced by the group's death, yet its frame ran on through locals.
    EXPECT_EQ(take(), (std::vector<std::string>{"gold frame", "enemy removeAll", "supply frame"}));
}

TEST_F(WorldStateTest, AWaitRunsOutDuringAPauseAndTheNewStageStandsStill) {
    world->run();
    TimeManager::getInstance()->pause(PAUSE_NEXT_WORLD);
    supply->logFrames = true;
    // The same three frames as without a pause, so the wait does not look at the pause, unlike the
    // boss countdown.
    EXPECT_EQ(framesUntilStateChanges(), 3);
    EXPECT_EQ(stateName(), "WorldStateNormal");
    take();
    world->onFrame(kFrame);
    // The new stage is installed but steps nothing until the pause is lifted.
    EXPECT_TRUE(take().empty());
    TimeManager::getInstance()->unpause(PAUSE_NEXT_WORLD);
    world->onFrame(kFrame);
    EXPECT_EQ(take(), (std::vector<std::string>{"supply frame"}));
}

TEST_F(WorldStateTest, ABossWarningThatIsNoSpriteStudioFileIsSkipped) {
    int added = 0;
    world->setNodeAddedListener([&](engine::Node*, int) { ++added; });
    save()->set("stage", 11);  // level 1's warning is "warning.png"
    world->run();
    // Skipping the animation does not shorten the wait: it is still the 1.8 s of a boss stage.
    EXPECT_EQ(framesUntilStateChanges(), 55);
    EXPECT_EQ(stateName(), "WorldStateBoss");
    EXPECT_EQ(added, 0);
}
