// The enemy states: transitions, the appearing delay, hit reactions, the timing of the shots and the
// gold of the drop.
#include <gtest/gtest.h>

#include <functional>

#include "game/battle/AreaBullet.h"
#include "game/battle/Bullet.h"
#include "game/battle/PlayerArtifact.h"
#include "game/core/SaveDataManager.h"
#include "tests/support/EnemyTestSupport.h"

namespace {

using enemytest::MasterDataFixture;
using enemytest::stateName;

class EnemyStateTest : public enemytest::EnemyTest {
protected:
    std::string current(const std::shared_ptr<Enemy>& enemy) { return stateName(enemy->getStateMachine().getState()); }
    // A name that matches none of the tests yields Died, so the names in the table must be spelt
    // as they are here. Damaged carries 5 while the table's damaged event sends 7.
    std::shared_ptr<EnemyState> make(const std::string& name) {
        std::weak_ptr<CharacterBase> target = heroes->heroes[0];
        if (name == "None") return std::make_shared<EnemyStateNone>(world);
        if (name == "Appear") return std::make_shared<EnemyStateAppear>(world);
        if (name == "Wait") return std::make_shared<EnemyStateWait>(world);
        if (name == "Attacked") return std::make_shared<EnemyStateAttacked>(world, target);
        if (name == "Damaged") return std::make_shared<EnemyStateDamaged>(world, 5);
        return std::make_shared<EnemyStateDied>(world);
    }
};

TEST_F(EnemyStateTest, TransitionTable) {
    struct Case {
        const char* from;
        const char* event;
        const char* to;
        bool answer;  // of damaged
    };
    const Case cases[] = {
        {"None", "appeared", "Appear", false},   {"None", "wait", "None", false},
        {"None", "attacked", "None", false},     {"None", "damaged", "None", false},
        {"None", "died", "Died", false},         {"Appear", "appeared", "Appear", false},
        {"Appear", "wait", "Wait", false},       {"Appear", "attacked", "Appear", false},
        {"Appear", "damaged", "Damaged", true},  {"Appear", "died", "Died", false},
        {"Wait", "appeared", "Wait", false},     {"Wait", "wait", "Wait", false},
        {"Wait", "attacked", "Attacked", false}, {"Wait", "damaged", "Damaged", true},
        {"Wait", "died", "Died", false},         {"Attacked", "appeared", "Attacked", false},
        {"Attacked", "wait", "Attacked", false}, {"Attacked", "damaged", "Attacked", true},
        {"Attacked", "died", "Died", false},     {"Damaged", "appeared", "Damaged", false},
        {"Damaged", "wait", "Wait", false},      {"Damaged", "attacked", "Attacked", false},
        {"Damaged", "damaged", "Damaged", true}, {"Damaged", "died", "Died", false},
        {"Died", "appeared", "Died", false},     {"Died", "wait", "Died", false},
        {"Died", "attacked", "Died", false},     {"Died", "damaged", "Died", false},
        {"Died", "died", "Died", false},
    };
    for (const Case& c : cases) {
        // A new enemy per case keeps lost HP, timers and running animations of one case out of the
        // next. The starting state is then set directly, without passing through the transitions
        // under test.
        auto enemy = makeEnemy(1);
        EnemyStateMachine& machine = enemy->getStateMachine();
        machine.setEnemyState(make(c.from));
        // Holding the old state keeps it allocated, so a new state can't land on the same address
        // and pass for the old one in the identity check.
        std::shared_ptr<EnemyState> before = machine.getState();
        bool answer = false;
        const std::string event = c.event;
        if (event == "appeared") machine.appeared();
        if (event == "wait") machine.wait();
        if (event == "attacked") machine.attacked(heroes->heroes[0]);
        if (event == "damaged") answer = machine.damaged(7);
        if (event == "died") machine.died();
        EXPECT_EQ(current(enemy), c.to) << c.from << " + " << c.event;
        EXPECT_EQ(answer, c.answer) << c.from << " + " << c.event;
        // The damaged and attacked events are left out because they can put a new state of the
        // same kind in place, as the attack order after this loop does. Ignored events have to
        // leave the very same object.
        if (std::string(c.from) == c.to && event != "damaged" && event != "attacked") {
            EXPECT_EQ(machine.getState(), before) << c.from << " + " << c.event << " keeps the same state";
        }
        const std::string to = c.to;
        // The waiting answer is wider than the Wait state: it also holds for Appear, Attacked and
        // Damaged, and fails just for None and Died.
        EXPECT_EQ(machine.isNone(), to == "None");
        EXPECT_EQ(machine.isWaiting(), to != "None" && to != "Died");
    }
    // An attack order during an attack starts a new attack.
    auto enemy = makeEnemy(1);
    enemy->getStateMachine().setEnemyState(make("Attacked"));
    auto first = enemy->getStateMachine().getState();
    enemy->getStateMachine().attacked(heroes->heroes[1]);
    EXPECT_NE(enemy->getStateMachine().getState(), first);
    EXPECT_EQ(current(enemy), "Attacked");
}

TEST_F(EnemyStateTest, TheAppearanceWaitsForItsRandomDelayThenEndsInTheIdleLoop) {
    for (std::uint32_t draw : {0u, 4u, 2u}) {
        // The draws 0, 4 and 2 leave the remainders 0, 1 and 2 by 3 and so cover the three delays
        // 0.1, 0.2 and 0.3 s.
        const float delay = static_cast<float>(draw % 3 + 1) / 10.0f;
        engine::setRandomSequence({draw});
        auto enemy = makeEnemy(1);
        enemy->appear();
        EXPECT_EQ(current(enemy), "Appear");
        EXPECT_TRUE(enemy->isWaiting());
        // This stops 0.05 s short of the delay, rounded down to whole frames. For 0.1 s that is 1
        // frame, and the 3 frames after it reach frame 4, or 0.133 s, just past the delay; for 0.3
        // s it is 7 and then 10.
        const int before = static_cast<int>((delay - 0.05f) * 30.0f);
        stepFrames(before);
        EXPECT_NE(enemy->getSSAnimeName(), "appear_0") << "still waiting " << delay << " s";
        stepFrames(3);
        EXPECT_EQ(enemy->getSSAnimeName(), "appear_0") << "after " << delay << " s";
        // "appear_0" has 10 frames at 60 per second.
        stepFrames(6);
        EXPECT_EQ(current(enemy), "Wait");
        EXPECT_EQ(enemy->getSSAnimeName(), "wait_0");
        // The player is paused because the enemy's own onFrame moves the idle loop on. Engine
        // frames alone leave it where it is.
        EXPECT_TRUE(enemy->getSSPlayer()->isPaused());
    }
}

TEST_F(EnemyStateTest, AHitDuringTheAppearingDelayPlaysTheReactionAndNeverTheAppearance) {
    engine::setRandomSequence({2});  // 0.3 s
    auto enemy = makeEnemy(1);
    enemy->appear();
    EXPECT_TRUE(enemy->damage(1, false));
    EXPECT_EQ(current(enemy), "Damaged");
    EXPECT_EQ(enemy->getSSAnimeName(), "damage_0");
    // The animation is sampled frame by frame, since a short appearance could be over before a
    // single check at the end. The 15 frames last 0.5 s and so reach past the 0.3-s delay.
    bool appeared = false;
    for (int i = 0; i < 15; ++i) {
        stepFrames(1);
        appeared = appeared || enemy->getSSAnimeName() == "appear_0";
    }
    EXPECT_FALSE(appeared);
    EXPECT_EQ(current(enemy), "Wait") << "the end of damage_0 goes back to waiting";

    // A stiff enemy (3-frame damage animation) takes hits where it stands.
    auto stiff = makeEnemy(2);
    stiff->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    EXPECT_TRUE(stiff->damage(1, false));
    EXPECT_EQ(current(stiff), "Wait");
}

TEST_F(EnemyStateTest, TheIdleLoopResumesWhereItStopped) {
    auto enemy = makeEnemy(1);
    enemy->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    for (int i = 0; i < 5; ++i) enemy->onFrame(1.0f / 30.0f);
    EXPECT_EQ(enemy->getSSCurrentFrame(), 10) << "two frames per battle frame at 1/30 s";
    EXPECT_EQ(enemy->getOrbitTimeline()->getCurrentFrame(), 10);
    enemy->damage(1, false);
    // These are engine frames without a call of the enemy's onFrame, so they finish the reaction
    // but do not move the idle loop. Frame 10 afterwards is thus the kept position, where a
    // restarted loop would show 0.
    stepFrames(5);  // damage_0 ends
    ASSERT_EQ(current(enemy), "Wait");
    EXPECT_EQ(enemy->getSSCurrentFrame(), 10);
}

TEST_F(EnemyStateTest, TheShotLeavesOnTheFirstFrameWhoseWholeMillisecondsPassTheDelay) {
    auto enemy = makeEnemy(1);  // bullet_delay 100
    enemy->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    enemy->attack(heroes->heroes[0]);
    auto state = std::dynamic_pointer_cast<EnemyStateAttacked>(enemy->getStateMachine().getState());
    ASSERT_TRUE(state);
    EXPECT_EQ(enemy->getSSAnimeName(), "attack_0");
    // A frame of 1/30 s is cut to 33 whole milliseconds before it is added, which is why the
    // fourth sum is 132 and not 133. After three frames 99 is still short of the delay of 100, so
    // the shot leaves in the fourth.
    const int expected[] = {33, 66, 99, 132};
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_TRUE(bullets().empty()) << frame;
        enemy->onFrame(1.0f / 30.0f);
        EXPECT_EQ(state->getElapsedMs(), expected[frame]);
    }
    ASSERT_EQ(bullets().size(), 1u) << "fired in the fourth frame";
    auto* bullet = dynamic_cast<Bullet*>(bullets()[0]);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->getDamage(), 10);
    for (int frame = 0; frame < 10; ++frame) enemy->onFrame(1.0f / 30.0f);
    EXPECT_EQ(bullets().size(), 1u) << "one shot per attack";
}

TEST_F(EnemyStateTest, ARestartedOrInterruptedAttackDropsItsPendingShot) {
    auto enemy = makeEnemy(1);
    enemy->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    enemy->attack(heroes->heroes[0]);
    enemy->onFrame(1.0f / 30.0f);
    enemy->onFrame(1.0f / 30.0f);
    // The first attack has reached 66 ms by now and would fire two frames later, at 132. No shot
    // after three more frames shows that it was dropped; the new attack stands at 99 then and
    // fires on the next frame.
    enemy->attack(heroes->heroes[1]);  // a new order restarts the attack with its own delay
    for (int frame = 0; frame < 3; ++frame) enemy->onFrame(1.0f / 30.0f);
    EXPECT_TRUE(bullets().empty());
    enemy->onFrame(1.0f / 30.0f);
    ASSERT_EQ(bullets().size(), 1u);

    auto killed = makeEnemy(3);  // slot 3: enemy 1 again
    killed->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    killed->attack(heroes->heroes[0]);
    killed->onFrame(1.0f / 30.0f);
    killed->die();
    // Ten frames are well past the 100-ms delay. The one bullet still counted is the shot of the
    // first enemy, which is not stepped here.
    for (int frame = 0; frame < 10; ++frame) killed->onFrame(1.0f / 30.0f);
    EXPECT_EQ(bullets().size(), 1u) << "the killed enemy never fires";
}

TEST_F(EnemyStateTest, AnAreaEnemyFiresAtOnceAtTheHeroSide) {
    auto enemy = makeEnemy(4);  // enemy 3: area bullet 2, no delay
    enemy->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    enemy->attack(heroes->heroes[0]);
    // No frame has run since the order, so with no delay the shot is fired within the attack call
    // itself.
    ASSERT_EQ(bullets().size(), 1u);
    auto* bullet = dynamic_cast<AreaBullet*>(bullets()[0]);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->getTargetPoint(), engine::Vec2(266.0f, 250.0f));
    // It hits every hero of the hero side on arrival.
    for (int frame = 0; frame < 60 && heroes->heroes[1]->damages.empty(); ++frame) stepFrames(1);
    // The attack named hero 0, yet the loop waits for hero 1, the one that a shot at a single
    // target would miss. Both counts are read in the frame of the arrival.
    EXPECT_EQ(heroes->heroes[0]->damages.size(), 1u);
    EXPECT_EQ(heroes->heroes[1]->damages.size(), 1u);
}

class EnemyGoldTest : public enemytest::EnemyTest {
protected:
    // The class table is replaced with one where class 1 has just the first effect, class 2 just
    // the second and class 3 both at 0.5, so the cases can tell the two effects apart.
    MasterDataFixture masterData() override {
        return enemytest::enemyMasterData().table("player_class_effect",
                                                  "id,effect_1,effect_2\n0,0,0\n1,0.25,0\n"
                                                  "2,0,0.2\n3,0.5,0.5\n");
    }
};

TEST_F(EnemyGoldTest, TheDropTakesTheGoldArtifactsAndTheSoldierClass) {
    auto artifact = [](int id, float effect) {
        ArtifactEntity entity;
        entity.artifact_id = id;
        entity.level = 1;
        entity.effect = effect;
        return entity;
    };
    struct Case {
        std::vector<ArtifactEntity> owned;
        int playerClass;
        bool bonus;
        int gold;  // of a 1000-gold enemy
    };
    // The shares are added, not multiplied: 1 plus artifact 15, plus artifact 24 for a bonus
    // enemy, plus the first class effect, minus the second. Artifact 15 with class 1 gives 1 +
    // 0.25 + 0.25, or 1500. For class 3 the two effects of 0.5 cancel out. The sum is cut to whole
    // percent, and artifact 23 adds no gold.
    const Case cases[] = {
        {{}, 0, false, 1000},
        {{artifact(24, 0.5f)}, 0, true, 1500},
        {{artifact(24, 0.5f)}, 3, true, 1500},
        {{artifact(24, 0.5f)}, 0, false, 1000},
        {{artifact(15, 0.25f), artifact(24, 0.5f)}, 0, true, 1750},
        {{artifact(15, 0.25f)}, 1, false, 1500},
        {{artifact(15, 0.25f)}, 2, false, 1040},  // 1.25f - 0.2f is just below 1.05: 104 percent
        {{artifact(23, 3.0f)}, 0, true, 1000},
    };
    auto* owned = PlayerArtifact::getInstance();
    for (const Case& c : cases) {
        // The artifacts live in a shared instance that outlasts a case, so what the previous case
        // registered has to be removed first. The effect of 0 is a filler, as the removal concerns
        // the id.
        for (int id : {15, 23, 24}) owned->unregisterArtifact(artifact(id, 0.0f));
        for (const ArtifactEntity& a : c.owned) owned->registerArtifact(a, false);
        SaveDataManager::getInstance()->set("selected_player_number", c.playerClass);
        EnemyData data;
        data.gold = 1000;
        data.isBonus = c.bonus;
        // The amount is computed from the data without an enemy or a state object. The artifacts
        // and the selected class are read from shared instances, so they must be in place before
        // this call.
        EXPECT_EQ(EnemyStateDied::goldDropAmount(data), c.gold) << "class " << c.playerClass << " bonus " << c.bonus;
    }
}

}  // namespace
