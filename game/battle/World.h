#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/BattleWorld.h"
#include "game/battle/Manager.h"
#include "game/battle/TapNumberManager.h"
#include "game/battle/WorldEnemies.h"
#include "game/core/Placement.h"

namespace engine {
class Node;
class Touch;
}  // namespace engine
class WorldStateMachine;
class GoldManager;
class PlayerManager;
class NpcManager;
class EnemyManager;
class SupplyManager;

// The battle: owns the world state machine, the battle managers and the deferred UI-action queue;
// routes the game scene's touches, steps everything once per frame, keeps the playing time, flushes
// the save store about once a second and turns time spent away into offline gold. Reached through
// World::getInstance, a weak reference the caller locks for one call.
class World : public std::enable_shared_from_this<World>, public BattleWorld, public PlacementHost {
public:
    using BigInt = boost::multiprecision::cpp_int;
    using NodeAddedListener = std::function<void(engine::Node*, int)>;
    using NodeRemovedListener = std::function<void(engine::Node*)>;
    using NewLevelListener = std::function<void(int, int)>;
    using NewWorldListener = std::function<void(const std::string&, const std::string&)>;
    using StartBossStageListener = std::function<void()>;
    using EndBossStageListener = std::function<void(bool)>;

    // The slots of the managers the world steps and routes touches to: the gold manager, the player
    // manager, the hero manager, the enemy manager and the supply manager. The world fills them with
    // its own managers when it is built.
    struct Managers {
        std::shared_ptr<Manager> gold;
        std::shared_ptr<Manager> player;
        std::shared_ptr<Manager> npc;
        std::shared_ptr<WorldEnemies> enemy;
        std::shared_ptr<Manager> supply;
    };

    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static void initialize();
    static void finalize();
    static std::weak_ptr<World> getInstance();

    // Test seam: replaces the world's managers (for example by recording managers) before World::run.
    // Slots that hold the real manager types also become what the typed getters answer; any other
    // slot leaves the typed getter empty.
    void attachManagers(Managers managers);

    const std::shared_ptr<GoldManager>& getGoldManager() const { return goldManager; }
    const std::shared_ptr<PlayerManager>& getPlayerManager() const { return playerManager; }
    const std::shared_ptr<NpcManager>& getNpcManager() const { return npcManager; }
    const std::shared_ptr<EnemyManager>& getEnemyManager() const { return enemyManager; }
    const std::shared_ptr<SupplyManager>& getSupplyManager() const { return supplyManager; }

    // Battle touches are ignored until the game scene enables them.
    bool touchEnabled = false;
    // Functions run one per frame by the game scene, outside the battle step.
    std::deque<std::function<void()>> uiActionQueue;

    void setNodeAddedListener(NodeAddedListener listener) { nodeAddedListener = std::move(listener); }
    void setNodeRemovedListener(NodeRemovedListener listener) { nodeRemovedListener = std::move(listener); }
    void setNewLevelListener(NewLevelListener listener) { newLevelListener = std::move(listener); }
    void setNewWorldListener(NewWorldListener listener) { newWorldListener = std::move(listener); }
    void setStartBossStageListener(StartBossStageListener listener) { startBossListener = std::move(listener); }
    void setEndBossStageListener(EndBossStageListener listener) { endBossListener = std::move(listener); }

    void addNode(engine::Node* node, int depth) override;
    void queueUiAction(std::function<void()> action) override { uiActionQueue.push_back(std::move(action)); }
    void removeNode(engine::Node* node);
    void stageUpdated();
    void worldUpdated();
    void bossStageStarted();
    void bossStageEnded(bool escaped);

    void run();
    void onFrame(float dt);

    bool onTouchBegan(const std::vector<engine::Touch*>& touches);
    void onTouchMoved(const std::vector<engine::Touch*>& touches);
    void onTouchEnded(const std::vector<engine::Touch*>& touches);

    void nextStage();
    void escapeBossStage();
    void prestige();
    void revengeBossStage();
    void nextLevel();
    void nextWorld();

    // BattleWorld
    BigInt getNpcTotalDps() override;
    // The sum of the living heroes' real DPS (the damage of their last second of hits).
    BigInt getNpcTotalRealDps();
    // The damage of a non-critical tap of the player; 0 without a player.
    BigInt getPlayerDmg();
    // The damage the player dealt in the last second; 0 without a player.
    BigInt getPlayerRealDps();
    // Drops the amount as one gold coin at the field's origin, a bonus drop, at once.
    void getGold(const BigInt& amount);
    bool isInBossStage() const override { return inBossStage; }
    void attackSkill() override;
    void useHealSkill() override;

    void startMeasureTotalPlayingTime();
    double getTotalPlayingTime() const;
    void setTotalPlayingTime();
    void processingBackground();
    BigInt getBackgroundGoldPrice(int seconds);
    void sendBackgroundGoldPush();

    WorldStateMachine& getStateMachine() { return *stateMachine; }
    const std::shared_ptr<TapNumberManager>& getTapNumberManager() const { return tapNumberManager; }
    const Managers& getManagers() const { return managers; }

private:
    World();

    bool inBossStage = false;
    std::unique_ptr<WorldStateMachine> stateMachine;
    Managers managers;
    std::shared_ptr<PlayerManager> playerManager;
    std::shared_ptr<NpcManager> npcManager;
    std::shared_ptr<EnemyManager> enemyManager;
    std::shared_ptr<GoldManager> goldManager;
    std::shared_ptr<SupplyManager> supplyManager;
    std::shared_ptr<TapNumberManager> tapNumberManager;

    NodeAddedListener nodeAddedListener;
    NodeRemovedListener nodeRemovedListener;
    NewLevelListener newLevelListener;
    NewWorldListener newWorldListener;
    StartBossStageListener startBossListener;
    EndBossStageListener endBossListener;

    std::map<int, std::weak_ptr<Manager>> touchOwners;
    float saveTimer = 0.0f;
    float pushTimer = 0.0f;
    double savedPlayingTime = 0.0;
    double playingTimeStart = 0.0;

    static std::shared_ptr<World> instance;
};
