// The hero character: set-up from its rows and the save store, armour levels, attack rhythm,
// damage, regeneration, the damage log and the save store failing under it.
#include <gtest/gtest.h>

#include <chrono>

#include "engine/loop/Director.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/core/Define.h"
#include "game/core/SQLite.h"
#include "game/core/SaveKeys.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/models/NpcModel.h"
#include "tests/support/LogCapture.h"
#include "tests/support/NpcTestSupport.h"

namespace {

using BigInt = Npc::BigInt;
using kvlma::test::LogCapture;

class NpcTest : public npctest::HeroTest {
protected:
    // Spawns a hero with the given saved HP (written before the spawn, as a previous run leaves it).
    std::shared_ptr<Npc> spawn(int id, int level, int hpLevel, int savedHp) {
        save()->setWithId("npc_hp_", BigInt(savedHp), id);
        return heroes->spawnNpc(id, level, hpLevel);
    }
    static int savedInt(const std::string& key) { return save()->get(key, -99, SaveDataManager::READ_DATABASE); }
};

TEST_F(NpcTest, SetUpPlacesTheHeroAndCutsItsSavedHpToAWholePercent) {
    int statusEvents = 0;
    EventManager::getInstance()->setEventHandler<NpcStatusUpdateEvent>(
        [&](std::shared_ptr<EventBase>) { ++statusEvents; });
    auto hero = spawn(1, 1, 1, 999);
    ASSERT_TRUE(hero);
    EXPECT_EQ(hero->getHp(), 990);
    EXPECT_EQ(save()->getWithId("npc_hp_", BigInt(0), 1), 990);
    EXPECT_EQ(hero->getLevel(), 1);
    EXPECT_EQ(hero->getHpLevel(), 1);
    EXPECT_GT(statusEvents, 0);
    EXPECT_EQ(hero->getPosition(), engine::Vec2(150.0f, 600.0f));
    const float visibleHeight = engine::Director::getInstance()->getVisibleSize().height;
    EXPECT_EQ(hero->getLocalZOrder(), static_cast<int>(visibleHeight - 600.0f));
    EXPECT_EQ(hero->getStealthTime(), Define::NPC_STEALTH_TIME);
    ASSERT_TRUE(hero->getHpGauge());
    EXPECT_FALSE(hero->getHpGauge()->isVisible());
    EXPECT_EQ(hero->getHpGauge()->getParent(), layer);
    EXPECT_EQ(hero->getHpGauge()->getLocalZOrder(), Define::ZORDER_DAMAGE);
    // A living hero's skills of its level are in force from its set-up.
    ASSERT_EQ(NpcSkillManager::getInstance()->getSkillEntities().size(), 1u);
    EXPECT_EQ(NpcSkillManager::getInstance()->getSkillEntities()[0].second.id, 11);
    // Shots leave from the layout's "atk" point.
    EXPECT_TRUE(hero->getAttackPosition());
}

TEST_F(NpcTest, SetUpFailsWithoutAnyOfItsThreeRows) {
    struct Case {
        int id, level, hpLevel;
        const char* missing;
    };
    const Case cases[] = {{9, 1, 1, "hero record"}, {1, 9, 1, "level row"}, {1, 1, 9, "armour row"}};
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(Npc::create(world, c.id, c.level, c.hpLevel)) << c.missing;
        EXPECT_FALSE(heroes->spawnNpc(c.id, c.level, c.hpLevel)) << c.missing;
        EXPECT_TRUE(log.contains(c.missing)) << c.missing;
    }
    EXPECT_TRUE(heroes->getNpcs().empty());
}

TEST_F(NpcTest, ArmourLevelsKeepTheHpShareInWholePercent) {
    struct Case {
        int fromLevel, hp, toLevel, extra;
        int expected;
        const char* what;
    };
    const Case cases[] = {
        {1, 500, 2, 5, 1100, "50 % + 5 of 2000"},
        {1, 980, 2, 5, 2000, "98 % + 5 is capped at the new maximum"},
        {1, 999, 2, 0, 1980, "99 %"},
        {4, 0, 1, 0, 1000, "an old maximum of 0 counts as full HP"},
        {4, 0, 2, 50, 2000, "an old maximum of 0 with extra stays capped"},
        {1, 500, 9, 5, 500, "no row: nothing changes"},
    };
    for (const Case& c : cases) {
        auto hero = Npc::create(world, 1, 1, c.fromLevel);
        ASSERT_TRUE(hero) << c.what;
        hero->setHp(c.hp);
        hero->setHpLevel(c.toLevel, c.extra);
        EXPECT_EQ(hero->getHp(), c.expected) << c.what;
        EXPECT_EQ(hero->getHpLevel(), c.toLevel == 9 ? c.fromLevel : c.toLevel) << c.what;
        EXPECT_EQ(savedInt("npc_hp_level_1"), c.toLevel == 9 ? c.fromLevel : c.toLevel) << c.what;
    }
    // appendHpLevel adds to the current armour level.
    auto hero = Npc::create(world, 1, 1, 1);
    hero->setHp(500);
    hero->appendHpLevel(1, 5);
    EXPECT_EQ(hero->getHpLevel(), 2);
    EXPECT_EQ(hero->getHp(), 1100);
    EXPECT_EQ(hero->getPrevHp(), 500);
}

TEST_F(NpcTest, LevelsChangeTheSkillsOnlyOfALivingHero) {
    auto hero = spawn(1, 1, 1, 1000);
    int levelUps = 0;
    EventManager::getInstance()->setEventHandler<NpcLevelupEvent>([&](std::shared_ptr<EventBase>) { ++levelUps; });
    hero->appendLevel(1);
    EXPECT_EQ(hero->getLevel(), 2);
    EXPECT_EQ(savedInt("npc_level_1"), 2);
    EXPECT_EQ(levelUps, 1);
    EXPECT_EQ(NpcSkillManager::getInstance()->getSkillEntities().size(), 2u);
    EXPECT_EQ(hero->getDps(), 220) << "200 DPS with its own type-5 skill of 0.1";
    hero->setLevel(9);
    EXPECT_EQ(hero->getLevel(), 2) << "no row";
    EXPECT_EQ(levelUps, 1);

    // A hero with 0 HP keeps its old registration.
    NpcSkillManager::getInstance()->unregisterAll();
    hero->setHp(0);
    hero->setLevel(3);
    EXPECT_TRUE(NpcSkillManager::getInstance()->getSkillEntities().empty());
    EXPECT_EQ(hero->getNpcData().skills.size(), 2u) << "the data still follows the level";
}

TEST_F(NpcTest, AttackRhythmFollowsTheIntervalAndTheAttackSpeedSkill) {
    auto hero = spawn(1, 1, 1, 1000);  // interval 1 s
    EXPECT_FALSE(hero->isAttackable(0.5f));
    EXPECT_FALSE(hero->isAttackable(0.5f)) << "1.0 is not above 1.0";
    EXPECT_TRUE(hero->isAttackable(0.5f));

    // Player skill 4 in effect multiplies the interval by its effect.
    PlayerSkillEntity skill;
    skill.skill_id = 4;
    skill.level = 1;
    skill.effect = 0.5f;
    skill.effect_time = 30000;
    skill.delay_time = 60000;
    save()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 1, 4);
    PlayerSkillManager::getInstance()->registerPlayerSkill({skill});
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(4, false));
    auto quick = spawn(2, 1, 1, 1000);  // interval 0.5 s, 0.25 s with the skill
    EXPECT_FALSE(quick->isAttackable(0.25f));
    EXPECT_TRUE(quick->isAttackable(0.01f));
    auto slow = Npc::create(world, 1, 1, 1);
    EXPECT_FALSE(slow->isAttackable(0.5f));
    EXPECT_TRUE(slow->isAttackable(0.01f));
    PlayerSkillManager::getInstance()->unregisterPlayerSkill();
}

TEST_F(NpcTest, DamageLowersTheHpWhateverTheStateAndADeadlyHitTakesTheSkills) {
    auto hero = spawn(1, 1, 1, 1000);
    ASSERT_EQ(current(hero), "Appear");
    EXPECT_FALSE(hero->damage(100, false)) << "appearing heroes answer false";
    EXPECT_EQ(hero->getHp(), 900);
    EXPECT_TRUE(hero->getHpGauge()->isVisible()) << "the gauge flashes";
    EXPECT_EQ(NpcSkillManager::getInstance()->getSkillEntities().size(), 1u);

    hero->wait();  // Appear ignores it; put it into the waiting state by hand
    hero->getStateMachine().setNpcState(std::make_shared<NpcStateWait>(world));
    EXPECT_TRUE(hero->damage(5000, false));
    EXPECT_EQ(hero->getHp(), 0);
    EXPECT_TRUE(NpcSkillManager::getInstance()->getSkillEntities().empty());
    EXPECT_EQ(current(hero), "Wait") << "the hit flash goes back to waiting at once";
}

TEST_F(NpcTest, LivingHeroesRegainOnePerMillePerSecondOfPlay) {
    struct Case {
        int hpLevel;
        int startHp;
        int expected;
    };
    // Max 1000 from 1 HP: 1 per second; max 100: the minimum of 1 per second as well.
    for (const Case& c : {Case{1, 1, 4}, Case{3, 1, 4}}) {
        auto hero = Npc::create(world, 1, 1, c.hpLevel);
        hero->setHp(c.startHp);
        for (int i = 0; i < 105; ++i) {  // 3.5 s
            stepFrames(1);
            Util::updateNow();
            hero->onFrame(1.0f / 30.0f);
        }
        EXPECT_EQ(hero->getHp(), c.expected) << c.hpLevel;
        EXPECT_NEAR(hero->getHealTimer(), 0.5f, 0.01f);
        EXPECT_GE(TimeManager::getInstance()->getNpcHealTime(1), 0.0) << "the heal time point is kept";
    }
}

TEST_F(NpcTest, TimeAwayIsHealedAtOnceFromTheHealTimePoint) {
    struct Case {
        double away;
        int expected;
    };
    // 600 s away restore 600 per mille; a gap of exactly 1 s is not away time; 5000 s cap at the maximum.
    for (const Case& c : {Case{600, 700}, Case{1, 100}, Case{5000, 1000}}) {
        auto hero = Npc::create(world, 1, 1, 1);
        hero->setHp(100);
        TimeManager::getInstance()->setNpcHealTime(1, std::trunc(Util::now()) - c.away);
        hero->onFrame(1.0f / 30.0f);
        EXPECT_EQ(hero->getHp(), c.expected) << c.away;
        EXPECT_EQ(TimeManager::getInstance()->getNpcHealTime(1), Util::now()) << c.away;
    }
    // A dead hero neither heals nor records heal times.
    auto hero = Npc::create(world, 1, 1, 1);
    hero->setHp(100);
    save()->setWithId("npc_died_", 1, 1);
    TimeManager::getInstance()->setNpcHealTime(1, Util::now() - 600);
    for (int i = 0; i < 60; ++i) hero->onFrame(1.0f / 30.0f);
    EXPECT_EQ(hero->getHp(), 100);
    EXPECT_EQ(TimeManager::getInstance()->getNpcHealTime(1), Util::now() - 600);
}

TEST_F(NpcTest, RealDpsSumsTheLastSecondOfHitsOnTheGameClock) {
    auto hero = Npc::create(world, 1, 1, 1);
    EXPECT_EQ(hero->getRealDps(), 0) << "empty log";
    const auto at = [this](double secondsAgo) {
        return CharacterBase::TimePoint(std::chrono::nanoseconds(clock->nowNanos() - std::int64_t(secondsAgo * 1e9)));
    };
    hero->gaveDamageListener(at(0.8), 100);
    hero->gaveDamageListener(at(0.3), 200);
    EXPECT_EQ(hero->getRealDps(), 300) << "oldest below a second: the sum";
    hero->gaveDamageListener(at(0.0), 50);
    advance(0.5);  // entries 1.3 s, 0.8 s and 0.5 s old: the first expires
    EXPECT_EQ(hero->getRealDps(), 250);
    EXPECT_EQ(hero->getDamageLogSize(), 2u);
    advance(0.35);  // 1.15 s and 0.85 s old
    EXPECT_EQ(hero->getRealDps(), 50);
    advance(5.0);
    EXPECT_EQ(hero->getRealDps(), 0);
    EXPECT_EQ(hero->getDamageLogSize(), 0u);
}

TEST_F(NpcTest, AFailedSaveReadKeepsTheLevelAndWritesNothing) {
    auto hero = spawn(1, 2, 1, 1000);
    // Hero 3's levels are in the file but not read yet: the hero forgets its cached level and takes
    // hero 3's record, so its next read goes to the file.
    SQLite* db = save()->getSQLite();
    db->prepare("INSERT INTO savedata_int (key, value) VALUES ('npc_level_3', 1)")->exec();
    NpcData& data = hero->getNpcData();
    data.npcEntity = NpcModel::getInstance()->get(3);
    data.cachedLevel = 0;
    db->prepare("ALTER TABLE savedata_int RENAME TO savedata_int_away")->exec();
    {
        LogCapture log;
        EXPECT_EQ(hero->getLevel(), 0);
        hero->appendLevel(1);  // must not write level 1 over the unknown one
        EXPECT_TRUE(log.contains("save data read of npc_level_3 failed"));
        EXPECT_NE(save()->confirmSQLite(), SQLITE_OK) << "the save store writes nothing after a failed read";
    }
    db->prepare("ALTER TABLE savedata_int_away RENAME TO savedata_int")->exec();
    EXPECT_EQ(save()->get("npc_level_3", -1, SaveDataManager::READ_DATABASE), 1) << "nothing was written";
    EXPECT_EQ(hero->getLevel(), 1) << "read again once the file answers";
}

TEST_F(NpcTest, ReviveOfALivingHeroOnlyRestoresItsStealth) {
    auto hero = spawn(1, 1, 1, 500);
    for (int i = 0; i < 200; ++i) frame();
    EXPECT_EQ(hero->getStealthTime(), 0.0f);
    hero->revive();
    EXPECT_EQ(hero->getStealthTime(), Define::NPC_STEALTH_TIME);
    EXPECT_LT(hero->getHp(), 1000);
    EXPECT_EQ(current(hero), "Wait");
}

}  // namespace
