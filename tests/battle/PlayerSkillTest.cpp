// Player skills on a manual wall clock: time left, effect end, cooldown, artifact bonuses, reset
// and pauses through the time points.
#include "game/battle/PlayerSkillManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/PlayerArtifact.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/models/ArtifactModel.h"
#include "tests/support/BattleTestSupport.h"

namespace {

using battletest::BattleTest;
using battletest::EventLog;
using battletest::ScriptedWorld;
using kvlma::test::MasterDataFixture;

constexpr std::int64_t kFrameNanos = 33'333'333;  // the clock's share of a 1/30-s frame
constexpr float kDt = 1.0f / 30.0f;

PlayerSkillEntity skillEntity(int id, int effectMs, int delayMs, int level = 1) {
    PlayerSkillEntity entity;
    entity.skill_id = id;
    entity.level = level;
    entity.effect = 1.5f;
    entity.effect_time = effectMs;
    entity.delay_time = delayMs;
    return entity;
}

class PlayerSkillTest : public BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        writeMasterData(MasterDataFixture().table("artifacts",
                                                  "id,artifact_id,level,effect\n"
                                                  "1,1,1,-2\n"
                                                  "2,2,1,-30\n"
                                                  "3,3,1,5.5\n"
                                                  "4,25,1,0.0015\n"
                                                  "5,26,1,-0.5\n"
                                                  "6,12,1,100\n"));
        TimeManager::getInstance()->init();
        start = nowSeconds();
        events.watch<PlayerSkillUseEvent>("Use")
            .watch<PlayerSkillUsingEvent>("Using")
            .watch<PlayerSkillDelayEvent>("Delay")
            .watch<PlayerSkillFinishedEvent>("Finished")
            .watch<PlayerSkillReadiedEvent>("Readied");
    }

    // Learns the skills (level 1 unless given) and registers them.
    void learn(const std::vector<PlayerSkillEntity>& entities) {
        for (const PlayerSkillEntity& e : entities)
            SaveDataManager::getInstance()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, e.level, e.skill_id);
        manager->registerPlayerSkill(entities);
    }

    // One battle frame at the current instant, then the clock moves on by a frame.
    void frame() {
        TimeManager::getInstance()->onFrame(kDt);
        manager->onFrame(kDt);
        clock->advanceNanos(kFrameNanos);
    }

    // Runs frames until an event other than Using/Delay is posted (at most n frames); answers the
    // frame index and the events of that frame.
    std::pair<int, std::vector<std::string>> runUntilChange(int n) {
        for (int i = 0; i < n; ++i) {
            frame();
            std::vector<std::string> posted = events.take();
            std::vector<std::string> changes;
            for (const std::string& e : posted) {
                if (e.rfind("Using", 0) != 0 && e.rfind("Delay", 0) != 0) changes.push_back(e);
            }
            if (!changes.empty()) return {i, changes};
        }
        return {-1, {}};
    }

    void at(double secondsAfterStart) {
        clock->setNanos(static_cast<std::int64_t>(start * 1e9) + static_cast<std::int64_t>(secondsAfterStart * 1e9));
    }

    PlayerSkillManager* manager = PlayerSkillManager::getInstance();
    EventLog events;
    double start = 0;
};

TEST_F(PlayerSkillTest, AUsedSkillCountsDownItsEffectThenItsCooldown) {
    learn({skillEntity(3, 30000, 60000)});
    std::shared_ptr<PlayerSkill> skill = manager->getPlayerSkill(3);
    ASSERT_TRUE(skill);
    EXPECT_LT(skill->getTimeLeft(), 0) << "never used";
    EXPECT_TRUE(manager->useSkill(3, false));
    EXPECT_EQ(events.take(), std::vector<std::string>{"Use(3)"});

    struct Probe {
        double at;
        std::int64_t left;
        std::int64_t delayLeft;
    };
    for (const Probe& p : std::vector<Probe>{
             {0, 30, 60}, {0.5, 29, 59}, {29, 1, 31}, {29.000001, 0, 30}, {59, -29, 1}, {59.000001, -29, 0}}) {
        at(p.at);
        EXPECT_EQ(skill->getTimeLeft(), p.left) << "at +" << p.at;
        EXPECT_EQ(skill->getDelayTimeLeft(), p.delayLeft) << "at +" << p.at;
        EXPECT_EQ(manager->getInEffectSkillEntities().size(), p.left > 0 ? 1u : 0u);
    }

    // Values left are truncated toward zero: just after the end they read 0, later negative.

    // Frame by frame: Using counts 30 down to 1, Finished comes in the first frame after +29 s
    // (frame 871 at 29.033 s), Readied in the first frame after +59 s (frame 1771).
    at(0);
    frame();
    EXPECT_EQ(events.take(), std::vector<std::string>{"Using(3,30000,30)"});
    auto [finishedFrame, finished] = runUntilChange(2000);
    EXPECT_EQ(finishedFrame + 1, 871);
    EXPECT_EQ(finished, std::vector<std::string>{"Finished(3)"});
    frame();
    EXPECT_EQ(events.take(), std::vector<std::string>{"Delay(3,60000,30)"});
    auto [readiedFrame, readied] = runUntilChange(2000);
    EXPECT_EQ(readiedFrame + 872 + 1, 1771);
    EXPECT_EQ(readied, std::vector<std::string>{"Readied(3)"});
    frame();
    EXPECT_TRUE(events.take().empty()) << "a ready skill posts nothing";

    // The start instants are the time points 4 and 5, stored as whole seconds.
    ASSERT_EQ(SaveDataManager::getInstance()->confirmSQLite(), SQLITE_OK);
    for (int point : {4, 5}) {
        EXPECT_EQ(SaveDataManager::getInstance()->getInt64(SaveKeys::withId(SaveKeys::TIME_POINT_, point), -1,
                                                           SaveDataManager::READ_DATABASE),
                  static_cast<std::int64_t>(start));
    }
}

TEST_F(PlayerSkillTest, EffectAndCooldownEndingInOneFramePostReadiedTwice) {
    learn({skillEntity(4, 10000, 10000)});
    ASSERT_TRUE(manager->useSkill(4, false));
    events.take();
    auto [index, changes] = runUntilChange(400);
    EXPECT_NE(index, -1);
    EXPECT_EQ(changes, (std::vector<std::string>{"Readied(4)", "Readied(4)"}));
}

TEST_F(PlayerSkillTest, ArtifactBonusesChangeTheDurations) {
    learn({skillEntity(1, 0, 60000), skillEntity(2, 30000, 90000), skillEntity(3, 30000, 90000),
           skillEntity(7, 0, 120000)});
    ArtifactModel* model = ArtifactModel::getInstance();
    for (int id : {1, 2, 3, 25, 26, 12}) PlayerArtifact::getInstance()->registerArtifact(*model->get(id, 1), false);

    struct Row {
        int skill;
        std::int64_t effectTime;
        std::int64_t delayTime;
    };
    const std::vector<Row> rows = {
        {1, 0, 58000},      // artifact 1: -2 s of cooldown; skill 1 has no effect-time artifact
        {2, 35500, 60000},  // artifact 2: -30 s of cooldown, artifact 3: +5.5 s of effect
        {3, 30000, 90000},  // nothing for skill 3 (artifact 12 is the tap damage)
        {7, -500, 120001},  // artifact 25: 0.0015 s = 1 ms (truncated); artifact 26: -0.5 s
    };
    for (const Row& row : rows) {
        std::shared_ptr<PlayerSkill> skill = manager->getPlayerSkill(row.skill);
        EXPECT_EQ(skill->getEffectTime(), row.effectTime) << row.skill;
        EXPECT_EQ(skill->getDelayTime(), row.delayTime) << row.skill;
    }

    ASSERT_TRUE(manager->useSkill(2, false));
    events.take();
    frame();
    EXPECT_EQ(events.take(), std::vector<std::string>{"Using(2,35500,35)"});
    at(36);
    frame();
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Delay(2,60000,24)", "Finished(2)"}));
}

TEST_F(PlayerSkillTest, UsesAreRefusedUnlessTheSkillIsLearnedAndReady) {
    learn({skillEntity(2, 10000, 30000), skillEntity(5, 10000, 30000, 0)});
    EXPECT_FALSE(manager->useSkill(6, false)) << "not registered";
    EXPECT_FALSE(manager->useSkill(6, true)) << "not registered";
    EXPECT_FALSE(manager->useSkill(5, false)) << "level 0";
    ASSERT_TRUE(manager->useSkill(2, false));
    EXPECT_FALSE(manager->useSkill(2, false)) << "in effect";
    at(20);
    EXPECT_FALSE(manager->useSkill(2, false)) << "cooling down";
    EXPECT_EQ(events.take(), std::vector<std::string>{"Use(2)"});
    at(30.000001);
    EXPECT_TRUE(manager->useSkill(2, false)) << "ready again";
}

TEST_F(PlayerSkillTest, AnUnconditionalUseStartsOrLengthensTheEffectOnly) {
    learn({skillEntity(6, 10000, 30000, 0)});
    std::shared_ptr<PlayerSkill> skill = manager->getPlayerSkill(6);

    // A ready (even unlearned) skill: the effect starts, the cooldown does not.
    EXPECT_TRUE(manager->useSkill(6, true));
    EXPECT_EQ(skill->getTimeLeft(), 10);
    EXPECT_LE(skill->getDelayTimeLeft(), 0);
    events.take();
    at(10.000001);
    frame();
    EXPECT_EQ(events.take(), std::vector<std::string>{"Readied(6)"}) << "effect over, no cooldown";

    // In effect: one more effect time, and the cooldown's end moves as far.
    SaveDataManager::getInstance()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 1, 6);
    ASSERT_TRUE(manager->useSkill(6, false));
    at(14);
    EXPECT_TRUE(manager->useSkill(6, true));
    EXPECT_EQ(skill->getTimeLeft(), 16);
    EXPECT_EQ(skill->getDelayTimeLeft(), 36);
    // Cooling down only: the effect starts again, the cooldown keeps its end.
    at(30);
    EXPECT_TRUE(manager->useSkill(6, true));
    EXPECT_EQ(skill->getTimeLeft(), 10);
    EXPECT_EQ(skill->getDelayTimeLeft(), 20);
}

TEST_F(PlayerSkillTest, SkillsThatActOnceGoThroughTheWorldBetweenUseAndFinished) {
    auto world = std::make_shared<ScriptedWorld>(&events);
    BattleWorld::setInstance(world);
    learn({skillEntity(1, 0, 60000), skillEntity(7, 0, 60000)});
    ASSERT_TRUE(manager->useSkill(1, false));
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Use(1)", "attackSkill", "Finished(1)"}));
    ASSERT_TRUE(manager->useSkill(7, true));
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Use(7)", "useHealSkill", "Finished(7)"}));

    world.reset();
    at(60.000001);
    ASSERT_TRUE(manager->useSkill(1, false));
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Use(1)", "Finished(1)"})) << "no world: the use still counts";
    frame();
    EXPECT_EQ(events.take(), std::vector<std::string>{"Delay(1,60000,60)"});
}

TEST_F(PlayerSkillTest, ResetEndsEveryCooldown) {
    learn({skillEntity(2, 10000, 60000), skillEntity(3, 30000, 60000), skillEntity(4, 10000, 60000),
           skillEntity(5, 10000, 60000)});
    ASSERT_TRUE(manager->useSkill(2, false));
    at(20);
    ASSERT_TRUE(manager->useSkill(3, false));
    ASSERT_TRUE(manager->useSkill(5, false));
    at(25);
    ASSERT_TRUE(manager->useSkill(5, true));  // forced: its cooldown now ends at +95 s
    frame();
    events.take();

    at(26);
    manager->resetAllSkillCoolTime();
    EXPECT_EQ(events.take(), std::vector<std::string>{"Readied(2)"}) << "only the skill that was only cooling down";
    EXPECT_LE(manager->getPlayerSkill(2)->getDelayTimeLeft(), 0);
    EXPECT_EQ(manager->getPlayerSkill(3)->getTimeLeft(), 24) << "a running effect runs on";
    EXPECT_LE(manager->getPlayerSkill(3)->getDelayTimeLeft(), 0);
    EXPECT_LE(manager->getPlayerSkill(5)->getDelayTimeLeft(), 0) << "even a cooldown pushed into the future";
    EXPECT_TRUE(manager->useSkill(2, false));
    events.take();

    frame();
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Using(2,10000,10)", "Using(3,30000,24)", "Using(5,10000,14)"}))
        << "no second Readied for skill 2";
    at(50.000001);
    frame();
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Delay(2,60000,35)", "Finished(2)", "Readied(3)", "Readied(5)"}))
        << "effects that end without a cooldown make their skills ready";
}

TEST_F(PlayerSkillTest, CancelAllLeavesEverySkillReady) {
    learn({skillEntity(2, 10000, 60000), skillEntity(3, 30000, 60000)});
    ASSERT_TRUE(manager->useSkill(2, false));
    ASSERT_TRUE(manager->useSkill(3, false));
    manager->cancelAll();
    EXPECT_TRUE(manager->getInEffectSkillEntities().empty());
    EXPECT_LE(manager->getPlayerSkill(2)->getDelayTimeLeft(), 0);
    EXPECT_EQ(TimeManager::getInstance()->getSkillEffectStartTime(3), 0);
    EXPECT_EQ(TimeManager::getInstance()->getSkillDelayStartTime(3), 0);
    events.take();
    frame();
    EXPECT_TRUE(events.take().empty());
    EXPECT_TRUE(manager->useSkill(3, false));
}

TEST_F(PlayerSkillTest, APauseFreezesTheEffect) {
    learn({skillEntity(2, 30000, 60000)});
    std::shared_ptr<PlayerSkill> skill = manager->getPlayerSkill(2);
    ASSERT_TRUE(manager->useSkill(2, false));
    at(5.5);
    EXPECT_EQ(skill->getTimeLeft(), 24);

    // Ten seconds of frames under a tutorial: each counts 33 ms of pause against 33.3 ms of clock.
    TimeManager* time = TimeManager::getInstance();
    time->pause(PAUSE_TUTORIAL);
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_EQ(skill->getTimeLeft(), 24) << "24.5 s left before, 24.4 s after";
    EXPECT_EQ(manager->getInEffectSkillEntities().size(), 1u);
    time->unpause(PAUSE_TUTORIAL);
    EXPECT_DOUBLE_EQ(time->getSkillEffectStartTime(2), start + 9.9) << "300 frames of 33 ms";
    EXPECT_EQ(skill->getTimeLeft(), 24);

    // The effect ends 24.4 s later, at +39.9 s.
    at(39.89);
    EXPECT_EQ(skill->getTimeLeft(), 0);
    at(38.9);
    EXPECT_EQ(skill->getTimeLeft(), 1);
}

TEST_F(PlayerSkillTest, RegistrationStoresTheStartsAsWholeSeconds) {
    TimeManager* time = TimeManager::getInstance();
    time->setSkillEffectStartTime(2, start - 4.75);  // used 4.75 s ago: 25 s of effect left
    time->setSkillDelayStartTime(2, start - 4.75);
    learn({skillEntity(2, 30000, 60000)});
    std::shared_ptr<PlayerSkill> skill = manager->getPlayerSkill(2);
    EXPECT_EQ(time->getSkillEffectStartTime(2), start - 5);
    EXPECT_EQ(skill->getTimeLeft(), 25);
    EXPECT_EQ(skill->getPreviousTimeLeft(), 25) << "taken at registration";

    // A second registration of the same id takes the new record, durations included.
    manager->registerPlayerSkill({skillEntity(2, 20000, 40000, 2)});
    EXPECT_EQ(manager->getSkillEntities().size(), 1u);
    EXPECT_EQ(manager->getPlayerSkill(2)->getEntity().level, 2);
    EXPECT_EQ(skill->getTimeLeft(), 15);

    // The skill was in effect when registered: its end in a later frame posts Finished.
    at(15.000001);
    frame();
    EXPECT_EQ(events.take(), (std::vector<std::string>{"Delay(2,40000,19)", "Finished(2)"}));
}

TEST_F(PlayerSkillTest, RegistrationDuringAPauseDoesNotCountThePauseTwice) {
    TimeManager* time = TimeManager::getInstance();
    time->setSkillEffectStartTime(3, start);
    time->setSkillDelayStartTime(3, start);
    time->pause(PAUSE_BACKGROUND_GOLD);
    for (int i = 0; i < 150; ++i) frame();  // 4950 ms paused
    learn({skillEntity(3, 30000, 60000)});
    EXPECT_EQ(manager->getPlayerSkill(3)->getPreviousTimeLeft(), 29);
    time->unpause(PAUSE_BACKGROUND_GOLD);
    EXPECT_DOUBLE_EQ(time->getSkillEffectStartTime(3), start + 4.95);
    EXPECT_DOUBLE_EQ(time->getSkillDelayStartTime(3), start + 4.95);
}

}  // namespace
