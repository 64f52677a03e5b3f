/*
 * Owns the battle: it builds the managers and the stage state machine, feeds them frames and
 * touches, and carries out the operations that cross several of them. initialize creates the one
 * instance, run starts the managers and the first stage, and onFrame then advances the state
 * machine and saves periodically. Screen changes leave through optional listeners, so the battle
 * also runs without a scene attached. Progress lives in the save data, which the stage operations
 * change before they move the state machine on. The same save data holds the time stamp from which
 * gold for time away is worked out.
 */
#include "game/battle/World.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <optional>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/input/Touch.h"
#include "game/battle/AreaBullet.h"
#include "game/battle/Enemy.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/SupplyManager.h"
#include "game/battle/WorldStateMachine.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/GameHooks.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/WorldModel.h"
#include "game/online/PlatformUtil.h"

// The owning reference; getInstance gives out weak ones, so callers must lock and be ready for no
// world.
std::shared_ptr<World> World::instance;

namespace {

constexpr int kBackgroundGoldNotificationId = 1;
constexpr int kMinimumAwaySeconds = 59;  // this long away or less earns nothing

int savedLevel() { return SaveDataManager::getInstance()->get("level", 1); }

// Touches count only while they are enabled and no pause is active.
bool touchesAllowed(const World& world) { return world.touchEnabled && !TimeManager::getInstance()->isPaused(); }

}  // namespace

World::World() : stateMachine(std::make_unique<WorldStateMachine>()) {
    // The managers, built in this order: player, heroes, enemies,
    // gold, supplies, tap numbers.
    // The player comes from the master data; a world built without it (before the assets are
    // there) has no player manager and says why, instead of failing the whole battle.
    try {
        playerManager = std::make_shared<PlayerManager>();
    } catch (const std::exception& error) {
        engine::log("World: no player manager: %s", error.what());
    }
    npcManager = std::make_shared<NpcManager>();
    enemyManager = std::make_shared<EnemyManager>();
    goldManager = GoldManager::create();
    supplyManager = std::make_shared<SupplyManager>();
    tapNumberManager = std::make_shared<TapNumberManager>();
    // A touched enemy becomes the player's target.
    std::weak_ptr<PlayerManager> weakPlayer = playerManager;
    // The weak reference keeps the enemy manager from prolonging the player manager's life. The
    // answer false says that no player took the target.
    enemyManager->setPlayerTargeting([weakPlayer](std::weak_ptr<Enemy> enemy) {
        std::shared_ptr<PlayerManager> player = weakPlayer.lock();
        if (!player) return false;
        player->setTarget(std::move(enemy), false);
        return true;
    });
    // Enemies attack the heroes of the world's hero manager whose stealth time is over.
    enemyManager->setDamagableHeroes([](std::vector<std::weak_ptr<CharacterBase>>& heroes) {
        // The world is looked up at each call instead of captured. While this constructor runs,
        // initialize has not yet stored the new world, so the lambda does not reach it before it
        // is complete.
        std::shared_ptr<World> world = World::getInstance().lock();
        if (!world || !world->npcManager) return false;
        world->npcManager->getDamagableNpcs(heroes);
        return true;
    });
    // Each manager is held twice, by interface here and by concrete type in its own member. Both
    // must be kept in step, as attachManagers does.
    managers.player = playerManager;
    managers.npc = npcManager;
    managers.enemy = enemyManager;
    managers.gold = goldManager;
    managers.supply = supplyManager;
    startMeasureTotalPlayingTime();
}

World::~World() {
    // The managers go in this order: tap numbers, supplies, enemies, heroes, player, gold (the gold
    // manager outlives everything that can still drop or spend gold while being torn down).
    auto release = [](auto& slot, auto& typed) {
        // Both references have to go at this point; one left over would keep the manager alive
        // past its place in the order.
        slot.reset();
        typed.reset();
    };
    tapNumberManager.reset();
    release(managers.supply, supplyManager);
    release(managers.enemy, enemyManager);
    release(managers.npc, npcManager);
    release(managers.player, playerManager);
    release(managers.gold, goldManager);
}

void World::initialize() {
    std::shared_ptr<World> world(new World(), [](World* w) { delete w; });
    instance = world;
    BattleWorld::setInstance(world);
    PlacementHost::setInstance(world);
}

void World::finalize() {
    BattleWorld::setInstance({});
    PlacementHost::setInstance({});
    instance.reset();
}

std::weak_ptr<World> World::getInstance() { return instance; }

void World::attachManagers(Managers attached) {
    managers = std::move(attached);
    // A manager of another type casts to null here. Operations that need the concrete type then do
    // nothing or return 0, while calls through the interface still work.
    goldManager = std::dynamic_pointer_cast<GoldManager>(managers.gold);
    playerManager = std::dynamic_pointer_cast<PlayerManager>(managers.player);
    npcManager = std::dynamic_pointer_cast<NpcManager>(managers.npc);
    enemyManager = std::dynamic_pointer_cast<EnemyManager>(managers.enemy);
    supplyManager = std::dynamic_pointer_cast<SupplyManager>(managers.supply);
}

World::BigInt World::getPlayerDmg() {
    if (!playerManager || !playerManager->getPlayer()) return 0;
    return playerManager->getPlayer()->getAtk(false);
}

World::BigInt World::getPlayerRealDps() {
    if (!playerManager || !playerManager->getPlayer()) return 0;
    return playerManager->getPlayer()->getRealDps();
}

void World::getGold(const BigInt& amount) {
    if (goldManager) goldManager->spawnGold(amount, 1, engine::Vec2(0, 0), Gold::Extension::GOLD, true, 0.0f);
}

// ---- listeners ----

void World::addNode(engine::Node* node, int depth) {
    if (nodeAddedListener) nodeAddedListener(node, depth);
}

void World::removeNode(engine::Node* node) {
    if (nodeRemovedListener) nodeRemovedListener(node);
}

void World::stageUpdated() {
    if (!newLevelListener) return;
    auto* save = SaveDataManager::getInstance();
    const int level = save->get("level", 1);
    const int stage = save->get("stage", 1);
    newLevelListener(level, stage);
}

void World::worldUpdated() {
    if (!newWorldListener) return;
    const WorldEntity* world = WorldModel::getInstance()->getByLevel(savedLevel());
    if (!world) {
        engine::log("World: no world for level %d", savedLevel());
        return;
    }
    newWorldListener(world->background, world->bgm);
}

void World::bossStageStarted() {
    if (!startBossListener) return;
    // The flag is set before the call, so the listener already sees the boss stage as running.
    inBossStage = true;
    startBossListener();
}

void World::bossStageEnded(bool escaped) {
    if (!endBossListener) return;
    inBossStage = false;
    endBossListener(escaped);
}

// ---- start and frame ----

void World::run() {
    // The cast gives the list one common pointer type. Empty slots are skipped, such as the player
    // manager when the master data could not be read.
    for (Manager* manager : {managers.player.get(), managers.npc.get(), static_cast<Manager*>(managers.enemy.get()),
                             managers.gold.get(), managers.supply.get()}) {
        if (manager) manager->run();
    }
    // The tap counter is not part of the Managers set, so it is started on its own. The first
    // stage follows once the managers are running.
    tapNumberManager->run();
    stateMachine->nextStage();
    worldUpdated();
}

void World::onFrame(float dt) {
    stateMachine->onFrame(dt);
    tapNumberManager->onFrame(dt);
    saveTimer += dt;
    pushTimer += dt;
    if (pushTimer > 5.0f) {
        // Refreshing the time stamp every five seconds or so means that an app ended without
        // notice still leaves a nearly exact start for the time away. The notification is
        // rescheduled along with it, so its delay counts from about the same moment.
        SaveDataManager::getInstance()->setBackGroundStartTime();
        setTotalPlayingTime();
        sendBackgroundGoldPush();
        pushTimer = 0.0f;
    }
    if (saveTimer > 1.0f) {
        SaveDataManager::getInstance()->confirmSQLite();
        saveTimer = 0.0f;
    }
}

// ---- touches ----

bool World::onTouchBegan(const std::vector<engine::Touch*>& touches) {
    if (!touchesAllowed(*this)) return false;
    bool taken = false;
    for (engine::Touch* touch : touches) {
        std::shared_ptr<Manager> owner;
        // Gold is asked first, and a touch it takes is not offered to the enemies.
        if (managers.gold && managers.gold->onTouchBegan(touch)) {
            owner = managers.gold;
        } else if (managers.enemy && managers.enemy->onTouchBegan(touch)) {
            owner = managers.enemy;
        }
        if (owner) touchOwners[touch->getId()] = owner;
        // The state machine sees each touch even if a manager owns it, because claiming a coin or
        // an enemy does not replace the tap. A touch it accepts counts for the taps achievement;
        // one taken by a manager alone does not.
        if (stateMachine->onTouchBegan(touch)) {
            auto* achievement = PlayerAchievement::getInstance();
            achievement->setAchievementProgress(
                PlayerAchievement::ACHIEVEMENT_TAPS,
                achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_TAPS) + 1);
            taken = true;
        } else if (owner) {
            taken = true;
        }
    }
    return taken;
}

void World::onTouchMoved(const std::vector<engine::Touch*>& touches) {
    if (!touchesAllowed(*this)) return;
    for (engine::Touch* touch : touches) {
        auto found = touchOwners.find(touch->getId());
        // Moves follow the owner recorded when the touch began; without an owner they go to the
        // state machine.
        if (found == touchOwners.end()) {
            stateMachine->onTouchMoved(touch);
        } else if (std::shared_ptr<Manager> owner = found->second.lock()) {
            owner->onTouchMoved(touch);
        } else {
            // The owner is gone, so its entry is dropped and further moves of this finger go to
            // the state machine.
            touchOwners.erase(found);
        }
        // A finger sliding over coins collects them whoever owns the touch.
        if (managers.gold) managers.gold->onTouchMoved(touch);
    }
}

void World::onTouchEnded(const std::vector<engine::Touch*>& touches) {
    if (!touchesAllowed(*this)) return;
    for (engine::Touch* touch : touches) {
        auto found = touchOwners.find(touch->getId());
        if (found == touchOwners.end()) {
            stateMachine->onTouchEnded(touch);
            continue;
        }
        if (std::shared_ptr<Manager> owner = found->second.lock()) owner->onTouchEnded(touch);
        // The entry goes even if the owner no longer exists, so a later touch with the same id
        // starts without an owner.
        touchOwners.erase(found);
    }
}

// ---- battle operations ----

void World::nextStage() { stateMachine->nextStage(); }

void World::escapeBossStage() { stateMachine->escapeBossStage(); }

void World::prestige() { stateMachine->prestige(); }

void World::revengeBossStage() {
    SaveDataManager::getInstance()->set("is_boss_escape", 0);
    sendBackgroundGoldPush();
    stateMachine->nextStage();
}

void World::nextLevel() {
    auto* save = SaveDataManager::getInstance();
    save->set("stage", Define::getStageCount());
    save->set("is_boss_escape", 0);
    sendBackgroundGoldPush();
    stateMachine->nextStage();
}

void World::nextWorld() {
    auto* save = SaveDataManager::getInstance();
    // The jump is ten levels from the present one, not to a round number: level 7 becomes 17, with
    // the stage back at 0.
    const int level = save->get("level", 1) + 10;
    save->set("level", level);
    save->set("stage", 0);
    save->set("is_boss_escape", 0);
    // Without a record for the new level this is null. The event still carries it, while
    // worldUpdated logs and the achievement is left alone.
    const WorldEntity* world = WorldModel::getInstance()->getByLevel(level);
    if (EventManager* events = EventManager::getInstance())
        events->sendEvent(std::make_shared<WorldUpdateEvent>(world));
    worldUpdated();
    if (world) {
        auto* achievement = PlayerAchievement::getInstance();
        // The achievement keeps the highest world reached: a stored 3 is not lowered by a world
        // with id 2.
        if (achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS) < world->id)
            achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_WORLDS, world->id);
    }
    // The level has changed, and with it the gold the notification quotes, so it is scheduled
    // again.
    sendBackgroundGoldPush();
    stateMachine->nextStage();
}

World::BigInt World::getNpcTotalDps() {
    BigInt total = 0;
    if (!npcManager) return total;
    for (const std::shared_ptr<Npc>& npc : npcManager->getLivingNpcs()) total += npc->getDps();
    return total;
}

World::BigInt World::getNpcTotalRealDps() {
    BigInt total = 0;
    if (!npcManager) return total;
    for (const std::shared_ptr<Npc>& npc : npcManager->getLivingNpcs()) total += npc->getRealDps();
    return total;
}

void World::attackSkill() {
    const std::vector<PlayerSkillEntity> skills = PlayerSkillManager::getInstance()->getSkillEntities();
    const auto skill = std::find_if(skills.begin(), skills.end(), [](const PlayerSkillEntity& entity) {
        return entity.skill_id == PlayerSkillManager::SKILL_AREA_ATTACK;
    });
    if (skill == skills.end()) return;
    // The shot leaves from the player character; with no player the shooter is empty and no bullet
    // is made.
    std::weak_ptr<CharacterBase> shooter;
    if (playerManager && playerManager->getPlayer()) shooter = playerManager->getPlayer();
    // The skill level picks the bullet record: level 3 gives id 5003.
    AreaBullet* bullet = AreaBullet::create(5000 + skill->level, shooter,
                                            engine::Vec2(Define::player_area_bullet_x, Define::player_area_bullet_y),
                                            std::weak_ptr<WorldEnemies>(managers.enemy), false, false, skill->effect);
    if (bullet) addNode(bullet, Define::ZORDER_BULLET);
}

void World::useHealSkill() {
    if (npcManager) npcManager->useHealSkill();
}

// ---- playing time and time away ----

void World::startMeasureTotalPlayingTime() {
    savedPlayingTime = static_cast<double>(SaveDataManager::getInstance()->getTotalPlayingTime().count());
    // The total is the saved time plus the time since this instant: 100 seconds saved and 30
    // elapsed give 130.
    playingTimeStart = engine::nowSeconds();
}

double World::getTotalPlayingTime() const { return savedPlayingTime + (engine::nowSeconds() - playingTimeStart); }

void World::setTotalPlayingTime() {
    // Saving leaves savedPlayingTime and playingTimeStart as they are, so repeated saves write the
    // growing total without adding the same seconds twice.
    SaveDataManager::getInstance()->setTotalPlayingTime(std::chrono::duration<double>(getTotalPlayingTime()));
}

void World::processingBackground() {
    // Util::now returns a cached time, so it is refreshed first; otherwise the seconds spent away
    // would not show.
    Util::updateNow();
    auto* save = SaveDataManager::getInstance();
    const double start = std::chrono::duration<double>(save->getBackGroundStartTime().time_since_epoch()).count();
    // The old start has been read by now, and overwriting it keeps the same absence from being
    // paid again on the next return.
    save->setBackGroundStartTime();
    // Zero or less is taken as no recorded start, so nothing is earned.
    if (start <= 0) return;
    const auto away = static_cast<std::int64_t>(Util::now() - start);
    if (away <= kMinimumAwaySeconds) return;  // also a start time in the future (clock set back)
    // An absence of 60 seconds is the shortest that counts. The cap is applied in 64 bits before
    // narrowing, so a very long absence cannot overflow the int.
    const int counted = static_cast<int>(std::min<std::int64_t>(away, Define::GOLD_PUSH_TIME));
    const BigInt gold = getBackgroundGoldPrice(counted);
    // Run by the game scene outside the battle step: the popup offers the gold and credits it.
    if (gold > 0)
        uiActionQueue.push_back([gold]() {
            if (const auto& offer = GameHooks::offerBackgroundGold()) offer(gold);
        });
    sendBackgroundGoldPush();
}

World::BigInt World::getBackgroundGoldPrice(int seconds) {
    const LevelEntity* level = LevelModel::getInstance()->get(savedLevel());
    // Without a level record the time away is worth nothing, but the gold carried over is still
    // paid.
    const BigInt perEnemy = level ? level->getGold() : BigInt(0);
    if (!level) engine::log("World: no level record %d for the offline gold", savedLevel());
    const BigInt carry = SaveDataManager::getInstance()->getBackgroundGold();
    // Multiplying before the whole-number division keeps small amounts from being lost. With a
    // rate of 60, 120 seconds at 50 gold give 6000 / 60 = 100, and a carry of 7 makes 107.
    return BigInt(seconds) * perEnemy / Define::BACK_GROUND_GOLD_RATE + carry;
}

void World::sendBackgroundGoldPush() {
    // The earlier notification is cancelled first, so frequent rescheduling does not pile up
    // several of them.
    PlatformUtil::cancelNotification(kBackgroundGoldNotificationId);
    std::string text = Define::MEDAL_GET_PUSH[static_cast<std::size_t>(Util::getLang())];
    const std::string placeholder = "(num)";
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos)
        text.replace(at, placeholder.size(), Util::cppIntToSymbol(getBackgroundGoldPrice(Define::GOLD_PUSH_TIME)));
    // The delay equals the time used for the quoted amount, which is also the cap in
    // processingBackground, so waiting longer adds nothing to the figure shown.
    PlatformUtil::sendNotification(text, Define::GOLD_PUSH_TIME, kBackgroundGoldNotificationId);
}
