/*
 * Replaces the managers of a battle world with recorders that append each call of interest to one
 * log owned by the fixture. A test sets which touch ids a recorder captures and whether the enemy
 * group counts as beaten, drives the world, then takes the log and compares it. SetUp installs
 * master data and the desktop activity before the world is created, and TearDown releases them in
 * the reverse direction.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/input/Touch.h"
#include "game/battle/Manager.h"
#include "game/battle/World.h"
#include "game/battle/WorldEnemies.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/SaveDataManager.h"
#include "platform/DesktopJavaActivity.h"
#include "tests/battle/BattleTestSupport.h"

namespace worldtest {

// A manager that writes every call it gets into a shared log and captures the touch ids it is told to.
class RecordingManager : public Manager {
public:
    // The log is borrowed, not owned. The fixture declares it ahead of the managers, so it is
    // destroyed after them.
    RecordingManager(std::string name_, std::vector<std::string>* log_) : name(std::move(name_)), log(log_) {}
    virtual ~RecordingManager() = default;

    void run() override { note("run"); }
    // The call is noted before the ids are checked, so a touch that is declined also appears in
    // the log.
    bool onTouchBegan(engine::Touch* touch) override {
        note("began " + std::to_string(touch->getId()));
        for (int id : captures)
            if (id == touch->getId()) return true;
        return false;
    }
    void onTouchMoved(engine::Touch* touch) override { note("moved " + std::to_string(touch->getId())); }
    void onTouchEnded(engine::Touch* touch) override { note("ended " + std::to_string(touch->getId())); }
    // Silent unless logFrames is set, because an entry for every step would break the exact log
    // comparisons in tests that run frames.
    void onFrame(float /*dt*/) override {
        if (logFrames) note("frame");
    }

    // Ids this manager claims. With the default empty list it declines all touches.
    std::vector<int> captures;
    bool logFrames = false;

protected:
    void note(const std::string& what) { log->push_back(name + " " + what); }

private:
    std::string name;
    std::vector<std::string>* log;
};

// An enemy manager whose group is beaten when the test says so.
class RecordingEnemies : public WorldEnemies {
public:
    explicit RecordingEnemies(std::vector<std::string>* log_) : log(log_) {}
    virtual ~RecordingEnemies() = default;

    bool onTouchBegan(engine::Touch* touch) override {
        log->push_back("enemy began " + std::to_string(touch->getId()));
        for (int id : captures)
            if (id == touch->getId()) return true;
        return false;
    }
    void onTouchMoved(engine::Touch* touch) override {
        log->push_back("enemy moved " + std::to_string(touch->getId()));
    }
    void onTouchEnded(engine::Touch* touch) override {
        log->push_back("enemy ended " + std::to_string(touch->getId()));
    }
    // Answers from the flag alone, so a test decides when the group is beaten without any real
    // enemies.
    bool isEnemyGroupAllDied() override { return groupDead; }
    void removeAllEnemys() override { log->push_back("enemy removeAll"); }
    // A fresh group is alive, so the flag is cleared here; a test has to set it again for each
    // group it wants beaten.
    void spawnEnemyGroup(bool boss) override {
        groupDead = false;
        log->push_back(boss ? "enemy spawn boss" : "enemy spawn normal");
    }

    std::vector<int> captures;
    bool groupDead = false;

private:
    std::vector<std::string>* log;
};

// A second store on the same save.db: what is committed to the file.
class FileStore : public SaveDataManager {
public:
    // Takes the key from the running store, since both must open the same database. Being a
    // separate object, it does not share values that the running store has set but not yet
    // committed.
    FileStore() { setDatabaseKey(SaveDataManager::getInstance()->getDatabaseKey()); }
};

// The gold values are picked for the offline gold tests: 50 at level 1 gives round amounts, and 1
// at level 3 rounds down to nothing for a minute away. Levels 13 to 16 have no row, so a test must
// not step into them.
inline const char* kLevels =
    "id,gold,gold_exponential,boss_event_resource,boss_event_name\n"
    "1,50,0,warning.png,boss\n2,7,0,,\n3,1,0,,\n4,1,0,,\n5,1,0,,\n6,1,0,,\n7,1,0,,\n8,1,0,,\n9,1,0,,\n10,1,0,,\n"
    "11,1,0,,\n12,1,0,,\n17,1,0,,\n18,1,0,,\n";
inline const char* kWorlds = "id,background,bgm\n1,bg_1,bgm_1\n2,bg_2,bgm_2\n";

// A world over the master rows above with recording managers attached and a desktop activity that
// records the notification calls.
class WorldTest : public battletest::BattleTest {
protected:
    // The order matters: the master rows, the activity and the current time are in place before
    // the world is created, so it can rely on them from its first call.
    void SetUp() override {
        BattleTest::SetUp();
        writeMasterData(kvlma::test::MasterDataFixture().table("levels", kLevels).table("worlds", kWorlds));
        activity = std::make_shared<platform::DesktopJavaActivity>();
        platform::installJavaActivity(activity);
        Util::updateNow();
        World::initialize();
        world = World::getInstance().lock();
        gold = std::make_shared<RecordingManager>("gold", &log);
        player = std::make_shared<RecordingManager>("player", &log);
        npc = std::make_shared<RecordingManager>("npc", &log);
        supply = std::make_shared<RecordingManager>("supply", &log);
        enemy = std::make_shared<RecordingEnemies>(&log);
        // The list is positional: gold, player, npc, enemy, supply. Four of the five share one
        // type, so swapping them would compile and only show up as wrong log entries.
        world->attachManagers({gold, player, npc, enemy, supply});
    }
    void TearDown() override {
        // The fixture's reference goes first so that finalize() can really destroy the world while
        // the activity and the base fixture still exist.
        world.reset();
        World::finalize();
        platform::installJavaActivity(nullptr);
        BattleTest::TearDown();
    }

    std::string stateName() { return world->getStateMachine().getState()->getName(); }
    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    // Hands over the entries and leaves an empty log behind, so successive calls split the record
    // into separate steps.
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    std::shared_ptr<platform::DesktopJavaActivity> activity;
    std::shared_ptr<World> world;
    std::shared_ptr<RecordingManager> gold, player, npc, supply;
    std::shared_ptr<RecordingEnemies> enemy;
};

}  // namespace worldtest
