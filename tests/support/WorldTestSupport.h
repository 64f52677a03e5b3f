#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/base/FileUtils.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "game/battle/Manager.h"
#include "game/battle/World.h"
#include "game/battle/WorldEnemies.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/scenes/GameScene.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/NullPlatform.h"
#include "tests/support/SearchPaths.h"

namespace worldtest {

// A manager that writes every call it gets into a shared log and captures the touch ids it is told to.
class RecordingManager : public Manager {
public:
    RecordingManager(std::string name_, std::vector<std::string>* log_) : name(std::move(name_)), log(log_) {}
    virtual ~RecordingManager() = default;

    void run() override { note("run"); }
    bool onTouchBegan(engine::Touch* touch) override {
        note("began " + std::to_string(touch->getId()));
        for (int id : captures)
            if (id == touch->getId()) return true;
        return false;
    }
    void onTouchMoved(engine::Touch* touch) override { note("moved " + std::to_string(touch->getId())); }
    void onTouchEnded(engine::Touch* touch) override { note("ended " + std::to_string(touch->getId())); }
    void onFrame(float /*dt*/) override {
        if (logFrames) note("frame");
    }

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
    bool isEnemyGroupAllDied() override { return groupDead; }
    void removeAllEnemys() override { log->push_back("enemy removeAll"); }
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
    FileStore() { setDatabaseKey(SaveDataManager::getInstance()->getDatabaseKey()); }
};

inline const char* kLevels =
    "id,gold,gold_exponential,boss_event_resource,boss_event_name\n"
    "1,50,0,warning.png,boss\n2,7,0,,\n3,1,0,,\n4,1,0,,\n5,1,0,,\n6,1,0,,\n7,1,0,,\n8,1,0,,\n9,1,0,,\n10,1,0,,\n"
    "11,1,0,,\n12,1,0,,\n17,1,0,,\n18,1,0,,\n";
inline const char* kWorlds = "id,background,bgm\n1,bg_1,bgm_1\n2,bg_2,bgm_2\n";

// A world over the master rows above with recording managers attached, on the null platform (its
// desktop activity records the notification calls).
class WorldTest : public battletest::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        writeMasterData(kvlma::test::MasterDataFixture().table("levels", kLevels).table("worlds", kWorlds));
        Util::updateNow();
        World::initialize();
        world = World::getInstance().lock();
        gold = std::make_shared<RecordingManager>("gold", &log);
        player = std::make_shared<RecordingManager>("player", &log);
        npc = std::make_shared<RecordingManager>("npc", &log);
        supply = std::make_shared<RecordingManager>("supply", &log);
        enemy = std::make_shared<RecordingEnemies>(&log);
        world->attachManagers({gold, player, npc, enemy, supply});
    }
    void TearDown() override {
        world.reset();
        World::finalize();
        BattleTest::TearDown();
    }

    std::string stateName() { return world->getStateMachine().getState()->getName(); }
    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    std::vector<std::string> log;
    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    std::shared_ptr<World> world;
    std::shared_ptr<RecordingManager> gold, player, npc, supply;
    std::shared_ptr<RecordingEnemies> enemy;
};

// The game's own data and files: the build's master database copied into the writable folder, the
// project's asset tree on the search paths (as the launch adds them), sound calls recorded, the null
// platform, and a running scene with one layer.
class GameFilesTest : public battletest::BattleTest {
protected:
    void SetUp() override {
        BattleTest::SetUp();
        std::filesystem::copy_file(std::filesystem::path(KVLMA_BINARY_DIR) / "masterdata" / "data.db", dataDbPath(),
                                   std::filesystem::copy_options::overwrite_existing);
        kvlma::test::addAssetSearchPaths();
        engine::AudioEngine::setCallRecording(true);
        TimeManager::getInstance()->init();
        Util::seedRandom(7);
        Util::updateNow();
        layer = kvlma::test::runSceneWithLayer();
        kvlma::test::stepFrames(1);
    }
    void TearDown() override {
        engine::AudioEngine::setCallRecording(false);
        BattleTest::TearDown();
    }

    static SaveDataManager* save() { return SaveDataManager::getInstance(); }
    // The files the audio engine was asked to play, in order.
    static std::vector<std::string> playedFiles() {
        std::vector<std::string> files;
        for (const auto& call : engine::AudioEngine::calls())
            if (call.kind == engine::AudioEngine::CallKind::Play) files.push_back(call.file);
        return files;
    }

    kvlma::test::NullPlatform phone;
    const std::shared_ptr<platform::DesktopJavaActivity>& activity = phone.activity;
    const std::shared_ptr<platform::DesktopAdSdk>& adSdk = phone.adSdk;
    engine::Layer* layer = nullptr;
};

// A battle world with its own managers over the game's data and files, as the game scene runs it:
// its nodes go into the test layer (remembering their depths), and frame() is the game scene's frame
// (the world's step, then at most one deferred UI action while nothing is full screen or paused,
// then the engine's frame).
class GameWorldTest : public GameFilesTest {
protected:
    void SetUp() override {
        GameFilesTest::SetUp();
        // What the game scene loads before it builds the battle: the sheets of coins, items and
        // world names.
        Util::addSpriteFrame(Plist::PARTS);
        Util::addSpriteFrame(Plist::PARTS_SPECIAL);
        Util::addSpriteFrame(Plist::MISSION);
        world = battletest::startWorldOn(layer, [this](engine::Node* node, int depth) { depths[node] = depth; });
        world->setNewWorldListener([this](const std::string& background, const std::string& music) {
            newWorlds.push_back(background + " " + music);
        });
    }
    void TearDown() override {
        world.reset();
        World::finalize();
        GameFilesTest::TearDown();
    }

    void frame(float dt = kvlma::test::kFrame) {
        if (world) {
            world->onFrame(dt);
            GameScene::runDeferredUiAction(*world);
        }
        engine::Director::getInstance()->stepFrame(dt);
    }
    // Frames until the predicate holds (at most `limit`); the number of frames, or -1.
    int framesUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (done()) return i;
        }
        return -1;
    }
    std::string stateName() { return world->getStateMachine().getState()->getName(); }
    // The first child of the test layer of that class, or null.
    template <class T>
    T* find() const {
        for (engine::Node* child : layer->getChildren())
            if (auto* found = dynamic_cast<T*>(child)) return found;
        return nullptr;
    }

    std::shared_ptr<World> world;
    std::map<engine::Node*, int> depths;
    std::vector<std::string> newWorlds;
};

}  // namespace worldtest
