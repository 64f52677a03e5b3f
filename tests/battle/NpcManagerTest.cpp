// The hero manager: spawning at the start and hiring, the attack rhythm, the revival timing and its
// notification, the hero-wide actions and the world's hero figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/core/Define.h"
#include "game/core/SQLite.h"
#include "game/core/events/NpcEvents.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NpcTestSupport.h"

namespace {

using BigInt = Npc::BigInt;
using kvlma::test::LogCapture;

// One battle frame at 30 per second, kept in single precision so that sums made here match the
// heroes' timers bit for bit.
constexpr float kDt = 1.0f / 30.0f;

class NpcManagerTest : public npctest::HeroTest {
protected:
    // The HP must be in the save store before the spawn, because the hero takes them from there;
    // one spawned with 0 HP registers no skills.
    std::shared_ptr<Npc> livingHero(int id, int hp = 1000) {
        save()->setWithId("npc_hp_", BigInt(hp), id);
        return heroes->spawnNpc(id, 1, 1);
    }
    static void kill(const std::shared_ptr<Npc>& hero) {
        // Takes exactly the HP that are left, so the hero stands at 0 when die() records the
        // death.
        hero->damage(hero->getHp(), false);
        hero->die();
    }
    // Puts the wall clock (and the cached clock) at an instant in seconds.
    void at(double seconds) {
        // Rounded to the nearest nanosecond, since a plain cast would cut off a product that falls
        // just short of a whole number.
        clock->setNanos(static_cast<std::int64_t>(std::llround(seconds * 1e9)));
        Util::updateNow();
    }
    int countCalls(const std::string& prefix) const {
        const auto& calls = activity->calls();
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }
    // The heroes' return notification uses id 0, so at most one can be pending.
    bool returnScheduled() const { return activity->scheduledNotifications().count(0) == 1; }
};

TEST_F(NpcManagerTest, RunSpawnsTheHeroesWithBothLevelsSaved) {
    hire(1, 3, 2);
    // Hero 2 has a level but is not spawned, so it remains the next hero to hire.
    hire(2, 2, 0);  // an armour level of 0 is not hired
    int spawns = 0;
    EventManager::getInstance()->setEventHandler<NpcSpawnEvent>([&](std::shared_ptr<EventBase>) { ++spawns; });
    heroes->run();
    ASSERT_EQ(heroes->getNpcs().size(), 1u);
    auto hero = heroes->getNpcs()[0].lock();
    EXPECT_EQ(hero->getId(), 1);
    EXPECT_EQ(hero->getLevel(), 3);
    EXPECT_EQ(hero->getHpLevel(), 2);
    EXPECT_EQ(heroes->getLastNpcId(), 1);
    EXPECT_EQ(heroes->getNextNpcId(), 2);
    EXPECT_EQ(heroes->getAliveNpcs().size(), 1u);
    EXPECT_EQ(current(hero), "Appear");
    EXPECT_EQ(spawns, 1);
    EXPECT_EQ(hero->getParent(), layer);
    EXPECT_EQ(heroes->getAliveCharacters().size(), 1u);
}

TEST_F(NpcManagerTest, RunStopsQuietlyWhenTheSaveStoreFailsAndWritesNothing) {
    SQLite* db = save()->getSQLite();
    // Renaming the table makes each read of the saved levels fail, although the database itself
    // stays open.
    db->prepare("ALTER TABLE savedata_int RENAME TO savedata_int_away")->exec();
    LogCapture log;
    heroes->run();
    EXPECT_TRUE(log.contains("save data read of npc_level_1 failed"));
    EXPECT_TRUE(heroes->getNpcs().empty());
    db->prepare("ALTER TABLE savedata_int_away RENAME TO savedata_int")->exec();
    // Writes out whatever is still pending, so that a level set by the failed run would show up in
    // the database read below, which otherwise returns the default of -1.
    save()->confirmSQLite();
    EXPECT_EQ(save()->get("npc_level_1", -1, SaveDataManager::READ_DATABASE), -1) << "no level was written";
}

TEST_F(NpcManagerTest, HiringGivesFullHpAndRegistersTheSkillsOnlyLater) {
    hire(1, 1, 1);
    heroes->run();
    auto second = heroes->spawnNextNpc();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->getId(), 2);
    EXPECT_EQ(second->getLevel(), 1);
    EXPECT_EQ(second->getHp(), 1000);
    EXPECT_EQ(current(second), "Appear");
    for (const auto& [type, skill] : NpcSkillManager::getInstance()->getSkillEntities())
        EXPECT_NE(skill.npc_id, 2) << "hired with 0 HP: no skills until a level change or revival";
    second->appendLevel(1);
    // Copied into a local first, so that begin() and end() belong to the same container.
    const auto inForce = NpcSkillManager::getInstance()->getSkillEntities();
    EXPECT_TRUE(std::any_of(inForce.begin(), inForce.end(), [](const auto& pair) { return pair.second.npc_id == 2; }));
    // The third hero is the last in the master data; after that the next id is 0, which means
    // there is nobody left to hire.
    auto third = heroes->spawnNextNpc();
    ASSERT_TRUE(third);
    EXPECT_EQ(heroes->getNextNpcId(), 0);
    EXPECT_FALSE(heroes->spawnNextNpc()) << "every hero is hired";
    EXPECT_EQ(heroes->getNpcs().size(), 3u);
}

TEST_F(NpcManagerTest, LivingHeroesAttackAWaitingEnemyWhenTheirIntervalHasPassed) {
    auto hero = livingHero(2);  // interval 0.5 s, shot at once
    // No enemy: the timer keeps running.
    float sum = 0.0f;
    int frames = 0;
    for (; frames < 30; ++frames) {
        frame();
        // Thirty frames are about 1 s, twice the interval. The timer is not reset while no enemy
        // is there, so the hero is already due when one arrives.
        sum += kDt;
    }
    EXPECT_EQ(hero->getAttackTimer(), sum);
    EXPECT_TRUE(bullets().empty());
    auto enemy = addEnemy(1);
    ASSERT_TRUE(enemy);
    frame();
    EXPECT_EQ(current(hero), "Attacked") << "attacks in the first frame an enemy waits";
    EXPECT_EQ(hero->getAttackTimer(), 0.0f);
    EXPECT_EQ(bullets().size(), 1u);

    // Then one attack each time the timer passes 0.5 s.
    int expected = 0;
    // Fifteen steps come to about 0.5, so float rounding decides whether frame 15 or 16 passes it.
    // Repeating the hero's own additions gives the right frame.
    for (float t = 0.0f; !(0.5f < t); ++expected) t += kDt;
    int attackFrame = 0;
    for (int i = 1; i <= 30 && attackFrame == 0; ++i) {
        frame();
        if (bullets().size() == 2u) attackFrame = i;
    }
    EXPECT_EQ(attackFrame, expected);
}

TEST_F(NpcManagerTest, DeadHeroesReturnOnTimeAndTheNotificationFollowsTheLongestWait) {
    auto hero = livingHero(1);
    kill(hero);
    ASSERT_TRUE(returnScheduled());
    // The revival time counts from the whole second of the death, so the fraction is dropped here
    // as well.
    const double died = std::trunc(TimeManager::getInstance()->getNpcDieTime(1));
    struct Step {
        double beforeRevival;  // seconds until trunc(death) + 1800
        int longestWait;
        bool scheduled;
        bool alive;
    };
    // The wait is cut to whole seconds, and that number decides both results. At 10.5 s it is 10
    // and the notification stays; at 9.5 s it is 9 and the notification is withdrawn. At 0.5 s it
    // is 0, so the hero returns half a second before the full 1800 s are over.
    const Step steps[] = {
        {1799.5, 1799, true, false}, {10.5, 10, true, false}, {9.5, 9, false, false},
        {1.5, 1, false, false},      {0.5, 0, false, true},
    };
    for (const Step& s : steps) {
        at(died + 1800.0 - s.beforeRevival);
        heroes->onFrame(kDt);
        EXPECT_EQ(heroes->getLongestReviveWait(), s.longestWait) << s.beforeRevival;
        EXPECT_EQ(returnScheduled(), s.scheduled) << s.beforeRevival;
        EXPECT_EQ(heroes->getAliveNpcs().size(), s.alive ? 1u : 0u) << s.beforeRevival;
    }
    EXPECT_EQ(hero->getHp(), 1000);
    EXPECT_FALSE(hero->isDied());
    // Withdrawn once, it is not withdrawn again on every quiet frame.
    const int cancels = countCalls("cancelLocalNotification(0)");
    for (int i = 0; i < 3; ++i) heroes->onFrame(kDt);
    EXPECT_EQ(countCalls("cancelLocalNotification(0)"), cancels);
}

TEST_F(NpcManagerTest, EachDeathMovesTheNotificationAndAMissingDeathTimeRevivesAtOnce) {
    auto first = livingHero(1), second = livingHero(2);
    kill(first);
    advance(100);
    kill(second);
    EXPECT_EQ(countCalls("showLocalNotification"), 2);
    EXPECT_EQ(countCalls("cancelLocalNotification(0)"), 2);
    ASSERT_TRUE(returnScheduled());
    // The delay is the full 1800 s of the later death. Keeping the first schedule would bring the
    // notification 100 s before the second hero is back.
    EXPECT_EQ(activity->scheduledNotifications().at(0).delaySeconds, 1800);
    heroes->reviveAllNpc();
    EXPECT_EQ(heroes->getAliveNpcs().size(), 2u);
    EXPECT_FALSE(returnScheduled()) << "the last dead hero is back";

    // A hero marked dead without a stored death time comes back in the next frame.
    save()->setWithId("npc_died_", 1, 3);
    auto third = heroes->spawnNpc(3, 1, 1);
    EXPECT_TRUE(third->isDied());
    heroes->onFrame(kDt);
    EXPECT_FALSE(third->isDied());
}

TEST_F(NpcManagerTest, HeroWideActionsOnlyTouchTheLivingHeroes) {
    auto living = livingHero(1, 500), dead = livingHero(2, 500);
    kill(dead);
    world->useHealSkill();
    EXPECT_EQ(living->getHp(), 1000);
    EXPECT_EQ(dead->getHp(), 0);
    EXPECT_TRUE(living->getHpGauge()->isVisible());

    // continueNpc: no change for a living hero; a dead one becomes a target again without any event.
    int events = 0;
    EventManager::getInstance()->setEventHandler<NpcSpawnEvent>([&](std::shared_ptr<EventBase>) { ++events; });
    // The hero is already a target, so this must not list it a second time.
    heroes->continueNpc(living);
    EXPECT_EQ(heroes->getAliveNpcs().size(), 1u);
    heroes->continueNpc(dead);
    EXPECT_EQ(heroes->getAliveNpcs().size(), 2u);
    EXPECT_EQ(events, 0);
}

TEST_F(NpcManagerTest, TheWorldSumsTheLivingHeroesFigures) {
    auto first = livingHero(1), second = livingHero(2);
    // Both type-5 skills (0.1 each) count for every hero: 100 DPS x 1.2 each.
    EXPECT_EQ(world->getNpcTotalDps(), 240);
    EXPECT_EQ(heroes->getLivingBaseDps(), 200);
    // The hits are stamped with the test clock's time, the one advance() moves, so that they fall
    // into the period the real DPS looks at.
    first->gaveDamageListener(CharacterBase::TimePoint(std::chrono::nanoseconds(clock->nowNanos())), 70);
    second->gaveDamageListener(CharacterBase::TimePoint(std::chrono::nanoseconds(clock->nowNanos())), 30);
    advance(0.5);
    EXPECT_EQ(world->getNpcTotalRealDps(), 100);
    kill(second);
    EXPECT_EQ(world->getNpcTotalDps(), 110) << "a dead hero and its skill no longer count";
    EXPECT_EQ(world->getNpcTotalRealDps(), 70);
    EXPECT_EQ(heroes->getLivingBaseDps(), 100);
}

TEST_F(NpcManagerTest, EnemiesPickOnlyHeroesWhoseStealthIsOver) {
    auto hero = livingHero(1);
    auto enemy = addEnemy(1);  // attacks every 2 s give or take half
    const auto enemyState = [&] { return enemytest::stateName(enemy->getStateMachine().getState()); };
    // The hero's own frame only (its stealth runs down), so that it does not shoot the enemy.
    const auto step = [&] {
        stepFrames(1);
        Util::updateNow();
        hero->onFrame(kDt);
        world->getEnemyManager()->onFrame(kDt);
    };
    bool attacked = false;
    for (int i = 0; i < 145; ++i) {  // 4.83 s: the hero is hidden
        step();
        // Remembered across frames, because the enemy can leave the Attacked state again before
        // the loop ends.
        attacked = attacked || enemyState() == "Attacked";
    }
    EXPECT_FALSE(attacked);
    std::vector<std::weak_ptr<CharacterBase>> damagable;
    heroes->getDamagableNpcs(damagable);
    EXPECT_TRUE(damagable.empty());
    // The longest possible wait is 3 s, so after 4.83 s the enemy is held back only by the lack of
    // a target. Without this check a late attack below could be mere timing.
    ASSERT_GT(enemy->getAttackTimer(), enemy->getNextAttackTime()) << "the enemy is overdue";
    for (int i = 0; i < 10 && !attacked; ++i) {
        step();
        attacked = enemyState() == "Attacked";
    }
    // The first call left the vector empty, so the single entry comes from this one.
    heroes->getDamagableNpcs(damagable);
    EXPECT_EQ(damagable.size(), 1u);
    EXPECT_TRUE(attacked) << "an overdue enemy attacks in the first frame a hero can be hit";
}

TEST_F(NpcManagerTest, WithoutAnEnemyManagerTheFrameDoesNothing) {
    auto hero = livingHero(1);
    // heroes is passed again so that it stays attached; only the enemy manager goes. The frame of
    // a whole second must then leave even the stealth time as it was.
    world->attachManagers({nullptr, nullptr, heroes, nullptr, nullptr});
    EXPECT_EQ(world->getNpcManager(), heroes);
    EXPECT_FALSE(world->getEnemyManager());
    heroes->onFrame(1.0f);
    EXPECT_EQ(hero->getStealthTime(), Define::NPC_STEALTH_TIME);
}

TEST_F(NpcManagerTest, ADestroyedManagerLeavesNoHandlerBehind) {
    auto other = std::make_shared<NpcManager>();
    other.reset();
    // A handler left behind would write into the freed manager here (caught by the sanitizers).
    livingHero(1);
    EXPECT_EQ(heroes->getLivingBaseDps(), 100);
}

}  // namespace
