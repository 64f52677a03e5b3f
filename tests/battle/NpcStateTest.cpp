// The hero states: the transition table, the frame-exact shot, the hit flash, death and revival.
#include <gtest/gtest.h>

#include "engine/anim/Player.h"
#include "game/battle/AreaBullet.h"
#include "game/core/Define.h"
#include "game/core/events/NpcEvents.h"
#include "tests/support/NpcTestSupport.h"

namespace {

using BigInt = Npc::BigInt;
using battletest::ToyCharacter;
using npctest::stateName;

// One frame step: 33.33 ms, which the delayed-shot test cuts to 33 per frame. It must equal the
// step that frame() runs with, because that test compares its own sum with the timer of the state.
constexpr float kDt = 1.0f / 30.0f;

// Heroes attack a ToyCharacter, which records the hits it takes. Tests of behaviour over time
// start from waitingHero and step with frame(); the transition table builds its states with make()
// and installs them directly.
class NpcStateTest : public npctest::HeroTest {
protected:
    // The base set-up has to run first, as the target is added to its layer.
    void SetUp() override {
        HeroTest::SetUp();
        target = ToyCharacter::create(ToyCharacter::Ownership::Retained, "orbit_chara.csb");
        target->setPosition(270.0f, 300.0f);
        layer->addChild(target.get());
    }
    // Drops the fixture's hold on the target while the base fixture is still up, the reverse of
    // the set-up order.
    void TearDown() override {
        target.reset();
        HeroTest::TearDown();
    }
    // A living hero with full HP, appeared and waiting.
    std::shared_ptr<Npc> waitingHero(int id) {
        // Written before the spawn, because the hero reads its saved HP while it is set up. 1000
        // is the maximum at armour level 1.
        save()->setWithId("npc_hp_", BigInt(1000), id);
        auto hero = heroes->spawnNpc(id, 1, 1);
        // The bound of ten frames turns a hero that never finishes appearing into a failed
        // expectation instead of an endless loop.
        for (int i = 0; i < 10 && current(hero) != "Wait"; ++i) frame();
        EXPECT_EQ(current(hero), "Wait");
        return hero;
    }
    std::shared_ptr<NpcState> make(const std::string& name) {
        if (name == "None") return std::make_shared<NpcStateNone>(world);
        if (name == "Appear") return std::make_shared<NpcStateAppear>(world);
        if (name == "Wait") return std::make_shared<NpcStateWait>(world);
        if (name == "Attacked") return std::make_shared<NpcStateAttacked>(world, target);
        if (name == "Damaged") return std::make_shared<NpcStateDamaged>(world, 5);
        if (name == "Died") return std::make_shared<NpcStateDied>(world, true);
        // The fallback: a name that matches nothing above, even a misspelt one, gives a Revived
        // state.
        return std::make_shared<NpcStateRevived>(world);
    }
    std::shared_ptr<ToyCharacter> target;
};

// Each row installs one state in a new hero, sends one event and checks where the machine ends up.
// For Wait + damaged the machine passes through Damaged and is back in Wait before the call
// returns, so the row expects "Wait" with the answer true.
TEST_F(NpcStateTest, TransitionTable) {
    struct Case {
        const char* from;
        const char* event;
        const char* to;
        bool answer;  // of damaged
    };
    // Damaged and Revived hand over as they enter, so they are installed through their successors.
    const Case cases[] = {
        {"None", "wait", "Wait", false},           {"None", "attacked", "None", false},
        {"None", "damaged", "None", false},        {"None", "died", "Died", false},
        {"None", "revived", "Appear", false},      {"None", "appeared", "Appear", false},
        {"Appear", "wait", "Appear", false},       {"Appear", "attacked", "Appear", false},
        {"Appear", "damaged", "Appear", false},    {"Appear", "died", "Died", false},
        {"Wait", "wait", "Wait", false},           {"Wait", "attacked", "Attacked", false},
        {"Wait", "damaged", "Wait", true},         {"Wait", "died", "Died", false},
        {"Wait", "appeared", "Appear", false},     {"Attacked", "wait", "Attacked", false},
        {"Attacked", "damaged", "Attacked", true}, {"Attacked", "attacked", "Attacked", false},
        {"Attacked", "died", "Died", false},       {"Died", "wait", "Died", false},
        {"Died", "attacked", "Died", false},       {"Died", "damaged", "Died", false},
        {"Died", "revived", "Appear", false},
    };
    for (const Case& c : cases) {
        // A new hero per row keeps one transition from leaking into the next; setNpcState then
        // replaces whatever state the creation left.
        auto hero = Npc::create(world, 2, 1, 1);
        ASSERT_TRUE(hero);
        NpcStateMachine& machine = hero->getStateMachine();
        machine.setNpcState(make(c.from));
        // Taken after the installation, so the comparison below is with the state that received
        // the event.
        std::shared_ptr<NpcState> before = machine.getState();
        bool answer = false;
        const std::string event = c.event;
        if (event == "wait") machine.wait();
        if (event == "attacked") machine.attacked(target);
        // Only this event has an answer; for the others it stays false, which their rows must
        // list.
        if (event == "damaged") answer = machine.damaged(7);
        if (event == "died") machine.died(true);
        if (event == "revived") machine.revived();
        if (event == "appeared") machine.appeared();
        EXPECT_EQ(current(hero), c.to) << c.from << " + " << c.event;
        EXPECT_EQ(answer, c.answer) << c.from << " + " << c.event;
        // Ending under the same name does not always mean the same object: attacked restarts an
        // attack in a new state, and damaged leaves Wait and comes back. Those two events are left
        // out of the identity check.
        if (std::string(c.from) == c.to && event != "attacked" && event != "damaged") {
            EXPECT_EQ(machine.getState(), before) << c.from << " + " << c.event << " keeps the same state";
        }
        const std::string to = c.to;
        // An attacking hero counts as waiting too, so isWaiting() does not tell the two states
        // apart.
        EXPECT_EQ(machine.isWaiting(), to == "Wait" || to == "Attacked");
    }
    // A new order while attacking restarts the attack in a new state.
    auto hero = Npc::create(world, 2, 1, 1);
    hero->getStateMachine().setNpcState(make("Attacked"));
    // Holding the old state keeps its address in use, so the new state cannot be given the same
    // one and compare equal by chance.
    auto first = hero->getStateMachine().getState();
    hero->getStateMachine().attacked(target);
    EXPECT_NE(hero->getStateMachine().getState(), first);
}

TEST_F(NpcStateTest, ADelayedShotLeavesInTheFirstFrameItsTimerPassesTheDelay) {
    auto hero = waitingHero(1);  // bullet_delay 300 ms
    // The frame in which the millisecond timer, truncated every frame in single precision, first
    // passes 300: 33, 66, 99, 132, ..., 297, then 330 in the tenth frame.
    int expectedFrame = 0;
    int expectedTimer = 0;
    // The limit is strict, so a timer of exactly 300 would not fire. Without the truncation nine
    // frames would add up to about 300, right on the limit; with it they give 297 and the tenth
    // frame decides.
    while (expectedTimer <= 300) {
        expectedTimer = static_cast<int>(static_cast<float>(expectedTimer) + kDt * 1000.0f);
        ++expectedFrame;
    }
    // Pins the reference calculation itself, so a changed kDt shows up here and not as a puzzling
    // shot frame.
    ASSERT_EQ(expectedFrame, 10);
    ASSERT_EQ(expectedTimer, 330);

    hero->attack(target);
    ASSERT_EQ(current(hero), "Attacked");
    EXPECT_EQ(hero->getAttackTimer(), 0.0f);
    EXPECT_TRUE(bullets().empty()) << "no shot in enter";
    int shotFrame = 0;
    // Stops at the first shot. If none leaves within 20 frames, shotFrame stays 0 and the
    // comparison with 10 fails.
    for (int i = 1; i <= 20 && shotFrame == 0; ++i) {
        frame();
        // The unchecked cast is valid only while the hero is still attacking, so the attack
        // animation has to outlast the delay.
        auto state = std::static_pointer_cast<NpcStateAttacked>(hero->getStateMachine().getState());
        if (!bullets().empty()) {
            shotFrame = i;
            EXPECT_EQ(state->getShotTimer(), expectedTimer);
        }
    }
    EXPECT_EQ(shotFrame, expectedFrame);
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(bullets().size(), 1u) << "one shot per attack";

    // A new order before the shot drops it and starts over.
    for (int i = 0; i < 30 && current(hero) != "Wait"; ++i) frame();
    ASSERT_EQ(current(hero), "Wait") << "the attack animation ends";
    hero->attack(target);
    // Five frames bring the timer to 165 ms, short of the delay. If the second order kept that
    // time, the shot would leave five frames later; starting from 0, nine frames reach only 297
    // and the tenth fires.
    for (int i = 0; i < 5; ++i) frame();
    hero->attack(target);
    for (int i = 0; i < 9; ++i) frame();
    EXPECT_EQ(bullets().size(), 1u);
    frame();
    EXPECT_EQ(bullets().size(), 2u) << "ten frames after the second order";
}

TEST_F(NpcStateTest, AShotWithoutDelayLeavesInEnterOnlyOnceAndItsHitIsLogged) {
    auto hero = waitingHero(2);  // bullet_delay 0
    hero->attack(target);
    ASSERT_EQ(bullets().size(), 1u) << "the shot leaves in enter";
    target->hp = 1000000;
    // Two seconds give the shot time to land. A landed shot still counts in bullets(), so the size
    // of 1 below covers the whole period.
    for (int i = 0; i < 60; ++i) frame();
    EXPECT_EQ(bullets().size(), 1u) << "onFrame never fires a second one";
    ASSERT_EQ(target->damages.size(), 1u) << "the shot landed";
    EXPECT_EQ(target->damages[0].amount, hero->getAtk(false));
    EXPECT_FALSE(target->damages[0].critical);
    EXPECT_EQ(hero->getDamageLogSize(), 1u) << "stamped by the game clock";
}

TEST_F(NpcStateTest, AnAreaShotHitsEveryLivingEnemy) {
    auto first = addEnemy(1), second = addEnemy(2);  // 200 HP each
    ASSERT_TRUE(first && second);
    auto hero = waitingHero(3);  // bullet 2 is an area shot; 100 DPS at one attack a second
    hero->attack(target);
    ASSERT_EQ(bullets().size(), 1u);
    EXPECT_NE(dynamic_cast<AreaBullet*>(bullets()[0]), nullptr);
    // Waits on the first enemy only. The second is then checked in the same frame, which shows
    // that one landing hits both: 200 - 100 = 100 each.
    for (int i = 0; i < 90 && first->getHp() == 200; ++i) frame();
    EXPECT_EQ(first->getHp(), 100);
    EXPECT_EQ(second->getHp(), 100);
    EXPECT_TRUE(target->damages.empty()) << "the aimed target is not what an area shot hits";
}

TEST_F(NpcStateTest, AHitWhileWaitingFlashesRedThreeTimes) {
    auto hero = waitingHero(1);
    EXPECT_TRUE(hero->damage(10, false));
    EXPECT_EQ(current(hero), "Wait");
    ss::Player* player = hero->getSSPlayer();
    struct Sample {
        int frame;
        bool red;
    };
    // Red from 0.05 s, 0.25 s and 0.45 s, white again from 0.15 s, 0.35 s and 0.55 s.
    const Sample samples[] = {{1, false}, {2, true}, {5, false}, {8, true}, {11, false}, {14, true}, {17, false}};
    int at = 0;
    for (const Sample& s : samples) {
        while (at < s.frame) {
            frame();
            ++at;
        }
        // Green tells the colours apart: it is 0 in red and 255 in white, while the red channel is
        // full in both.
        EXPECT_EQ(player->getColor().g, s.red ? 0 : 255) << "frame " << s.frame;
    }

    // A hit while attacking counts, but neither flashes nor interrupts the attack.
    hero->attack(target);
    auto attacking = hero->getStateMachine().getState();
    EXPECT_TRUE(hero->damage(10, false));
    // Three frames are 0.1 s, inside the first red phase (0.05 s to 0.15 s), so a flash would be
    // visible now.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(hero->getStateMachine().getState(), attacking);
    EXPECT_EQ(player->getColor().g, 255);
    EXPECT_EQ(hero->getHp(), 980);
}

TEST_F(NpcStateTest, DeathMarksTheHeroTellsTheManagerAndSchedulesTheReturn) {
    auto hero = waitingHero(1);
    int deaths = 0;
    EventManager::getInstance()->setEventHandler<NpcDieEvent>([&](std::shared_ptr<EventBase> event) {
        ++deaths;
        EXPECT_EQ(std::static_pointer_cast<NpcDieEvent>(event)->npc.lock(), hero);
    });
    // The hit only takes the HP to 0 and the skills away; the move to Died comes from die().
    hero->damage(5000, false);
    hero->die();  // what a landed shot does at 0 HP
    EXPECT_EQ(current(hero), "Died");
    EXPECT_EQ(save()->getWithId("npc_died_", 0, 1), 1);
    EXPECT_TRUE(hero->isDied());
    EXPECT_EQ(hero->getSSAnimeName(), "dead_0");
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(heroes->getAliveNpcs().empty());
    // Exact equality holds because no frame runs between the death and this check.
    EXPECT_EQ(TimeManager::getInstance()->getNpcDieTime(1), Util::now());
    // Has to stop the test on failure, because at(0) throws when nothing is scheduled.
    ASSERT_EQ(activity->scheduledNotifications().count(0), 1u);
    EXPECT_EQ(activity->scheduledNotifications().at(0).text, "Allies have returned to the fight!");
    EXPECT_EQ(activity->scheduledNotifications().at(0).delaySeconds, 1800);
    EXPECT_FALSE(hero->damage(1, false)) << "a dead hero takes no hit";
}

TEST_F(NpcStateTest, RevivalRestoresFullHpTheSkillsAndTheAppearance) {
    auto hero = waitingHero(1);
    hero->damage(5000, false);
    hero->die();
    EXPECT_TRUE(NpcSkillManager::getInstance()->getSkillEntities().empty());
    int spawns = 0;
    // Set after the first spawn, so the count covers the revival alone.
    EventManager::getInstance()->setEventHandler<NpcSpawnEvent>([&](std::shared_ptr<EventBase>) { ++spawns; });
    hero->revive();
    EXPECT_EQ(current(hero), "Appear");
    EXPECT_EQ(hero->getSSAnimeName(), "appear_0");
    EXPECT_FALSE(hero->isDied());
    EXPECT_EQ(hero->getHp(), 1000);
    EXPECT_EQ(spawns, 1);
    EXPECT_EQ(heroes->getAliveNpcs().size(), 1u);
    EXPECT_EQ(NpcSkillManager::getInstance()->getSkillEntities().size(), 1u);
    EXPECT_EQ(hero->getStealthTime(), Define::NPC_STEALTH_TIME);
    EXPECT_EQ(activity->scheduledNotifications().count(0), 0u) << "nobody is dead any more";
    for (int i = 0; i < 10; ++i) frame();
    EXPECT_EQ(current(hero), "Wait");
}

TEST_F(NpcStateTest, AHeroSpawnedDeadShowsNoDeathAndAppearsOnRevival) {
    // The death mark and its time must be stored before the spawn, which picks the hero's first
    // state from them.
    save()->setWithId("npc_died_", 1, 1);
    TimeManager::getInstance()->setNpcDieTime(1, Util::now());
    auto hero = heroes->spawnNpc(1, 1, 1);
    ASSERT_TRUE(hero);
    EXPECT_EQ(current(hero), "Died");
    EXPECT_FALSE(std::static_pointer_cast<NpcStateDied>(hero->getStateMachine().getState())->playsAnimation());
    EXPECT_FALSE(hero->getSSPlayer()->isPlaying());
    EXPECT_TRUE(heroes->getAliveNpcs().empty());
    EXPECT_EQ(activity->scheduledNotifications().count(0), 0u) << "no new death";
    EXPECT_EQ(TimeManager::getInstance()->getNpcDieTime(1), Util::now()) << "its stored death time is kept";
    hero->revive();
    EXPECT_EQ(hero->getSSAnimeName(), "appear_0");
    for (int i = 0; i < 10 && current(hero) != "Wait"; ++i) frame();
    EXPECT_EQ(current(hero), "Wait");
    EXPECT_EQ(hero->getSSCurrentFrame(), 2) << "the idle animation starts at 0, then one hand step";
}

TEST_F(NpcStateTest, OnlyADeathWithoutAnimationForgetsTheSavedIdleFrames) {
    auto hero = waitingHero(2);
    for (int i = 0; i < 7; ++i) frame();
    hero->attack(target);  // the waiting state saves its frame as it exits
    const int saved = hero->loadSSCurrentFrame("ani_npc_test/wait_0");
    // A saved frame of 0 would make the next check pass even if the death had forgotten it, as 0
    // is also what a forgotten frame reads as.
    EXPECT_GT(saved, 0);
    hero->die();
    EXPECT_EQ(hero->loadSSCurrentFrame("ani_npc_test/wait_0"), saved);
    hero->die(false);
    EXPECT_EQ(hero->loadSSCurrentFrame("ani_npc_test/wait_0"), 0);
}

TEST_F(NpcStateTest, TheIdleAnimationGoesOnWhereItStoppedAfterAnAttack) {
    auto hero = waitingHero(2);
    for (int i = 0; i < 7; ++i) frame();
    // Read before the attack, because leaving the waiting state is what saves the frame.
    const int stopped = hero->getSSCurrentFrame();
    hero->attack(target);
    EXPECT_EQ(hero->loadSSCurrentFrame("ani_npc_test/wait_0"), stopped);
    for (int i = 0; i < 40 && current(hero) != "Wait"; ++i) frame();
    ASSERT_EQ(current(hero), "Wait");
    // The loop stops in the very frame that returns to Wait, and that frame already moves the
    // animation on by two.
    EXPECT_EQ(hero->getSSCurrentFrame(), stopped + 2) << "resumed at the saved frame, then one hand step";
}

}  // namespace
