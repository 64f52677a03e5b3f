/*
 * Steps the battle and moves it from stage to stage, level to level and in and out of boss fights.
 * An ordinary state runs the battle step until the enemy group is dead, then hands over to the
 * next-stage state, which works out the new stage and level, waits, spawns a group and hands back
 * to an ordinary or a boss state. The states pass no data to each other directly: stage, level and
 * the boss-escape flag travel through the save store, so they must be written before a hand-over.
 * Because a hand-over may destroy the running state, it comes last or is followed only by work on
 * locals.
 */
#include "game/battle/WorldState.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/base/Log.h"
#include "engine/base/Types.h"
#include "game/battle/Calc.h"
#include "game/battle/Gold.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/battle/WorldStateNextWorld.h"
#include "game/battle/WorldStatePrestige.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/online/AnalyticsManager.h"
#include "game/online/KvlAPI.h"
#include "game/widgets/TutorialPopup.h"

namespace {

constexpr float kWaitStage = 0.08f;
constexpr float kWaitLevel = 0.8f;
// Also serves as a marker: the next-stage state compares its delay with this value to decide
// whether to show the boss warning, so it must differ from the other waits.
constexpr float kWaitBoss = 1.8f;
constexpr float kWaitForever = 1000000.0f;
constexpr int kTapGoldSkill = 6;  // player skill 6: taps drop gold while it is in effect

SaveDataManager* save() { return SaveDataManager::getInstance(); }

// An empty manager slot is skipped, so a world with only some managers attached can still be
// stepped.
void step(const std::shared_ptr<Manager>& manager, float dt) {
    if (manager) manager->onFrame(dt);
}

}  // namespace

// ---- WorldState ----

void WorldState::onFrame(float /*dt*/) {
    // Outside the running battle the hero manager is not stepped, so the revival notification is
    // kept up to date from here.
    std::shared_ptr<World> world = World::getInstance().lock();
    if (world && world->getNpcManager()) world->getNpcManager()->updateNotification();
}

// ---- WorldStateNone ----

void WorldStateNone::nextStage() { handOver(std::make_shared<WorldStateNextStage>()); }

// ---- WorldStateNormal ----

void WorldStateNormal::onFrame(float dt) { battleStep(dt); }

// The clock is stepped before the pause check, so it advances even on frames where the battle
// itself stands still.
void WorldStateNormal::battleStep(float dt) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    TimeManager* time = TimeManager::getInstance();
    time->onFrame(dt);
    if (time->isPaused()) return;
    // The reference stays valid after a change of state, because the managers belong to the world
    // and the local pointer above keeps the world alive.
    const World::Managers& managers = world->getManagers();
    step(managers.gold, dt);
    step(managers.player, dt);
    step(managers.npc, dt);
    if (managers.enemy) {
        // The check comes before the enemy step, so a group that dies during a frame is noticed on
        // the next one. On the frame that ends the stage the enemies are not stepped, but the
        // supplies and skills below still are.
        if (managers.enemy->isEnemyGroupAllDied()) {
            world->nextStage();  // replaces this state; from here on only locals are used
        } else {
            managers.enemy->onFrame(dt);
        }
    }
    step(managers.supply, dt);
    PlayerSkillManager::getInstance()->onFrame(dt);
}

bool WorldStateNormal::onTouchBegan(engine::Touch* touch) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return false;
    // The tap attack, then the tap-gold skill. The touch is accepted either way (and counted as a
    // tap by the world).
    if (const std::shared_ptr<PlayerManager>& players = world->getPlayerManager()) {
        if (std::shared_ptr<Player> player = players->getPlayer()) {
            player->attack(false, touch);
            world->getTapNumberManager()->tapped();
        }
    }
    // Runs even when there is no player, so the gold does not depend on the attack above.
    dropTapGold(*world);
    return true;
}

void WorldStateNormal::dropTapGold(World& world) {
    // An empty result means the skill is not in effect and the tap drops nothing; otherwise the
    // value scales the gold of the current level.
    const std::optional<float> effect = PlayerSkillManager::getInstance()->effectInForce(kTapGoldSkill);
    if (!effect) return;
    const int level = save()->get("level", 1);
    const LevelEntity* row = LevelModel::getInstance()->get(level);
    if (!row) {
        engine::log("WorldStateNormal: no level record %d for the tap gold", level);
        return;
    }
    const World::BigInt amount = Calc::multifloat(row->getGold(), *effect);
    // For a non-negative random value x lies between 222 and 317; a value of 100, for example,
    // leaves 4 and gives 226.
    const auto x = static_cast<float>(Util::random() % 96 + 222);
    if (const std::shared_ptr<GoldManager>& gold = world.getGoldManager())
        gold->spawnGold(amount, 1, engine::Vec2(x, 0.0f), Gold::GOLD, true, 0.0f);
}

void WorldStateNormal::nextStage() {
    const int level = save()->get("level", 1);
    // The stage may go one past the stage count here; the next-stage state turns that into a level
    // rise. With a count of 10, beating stage 10 stores 11, which becomes stage 1 of the next
    // level. At the end of the levels the stage stays as it is.
    if (!LevelModel::getInstance()->isEndOfLevel(level)) save()->set("stage", save()->get("stage", 1) + 1);
    handOver(std::make_shared<WorldStateNextStage>());
}

void WorldStateNormal::prestige() {
    // This state stays alive until the hand-over has returned.
    [[maybe_unused]] const std::shared_ptr<WorldState> keepAlive = getSelf().lock();
    handOver(std::make_shared<WorldStatePrestige>());
}

// ---- WorldStateBossStart ----

void WorldStateBossStart::enter() {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // The start is announced before the hand-over, since the boss state's countdown begins with
    // its construction.
    world->bossStageStarted();
    handOver(std::make_shared<WorldStateBoss>());
}

// ---- WorldStateBoss ----

WorldStateBoss::WorldStateBoss() : remainingTime(static_cast<float>(Define::getBossTime())) {
    TutorialPopup::push(TUTORIAL_BOSS);
}

void WorldStateBoss::onFrame(float dt) {
    if (TimeManager::getInstance()->isPaused()) return;
    // The countdown is checked before the battle step, so time running out wins over a group found
    // dead on the same frame. With 0.01 left and a dt of 0.02 the fight ends as an escape.
    remainingTime -= dt;
    if (remainingTime <= 0.0f) {
        escapeBossStage();
        return;
    }
    if (EventManager* events = EventManager::getInstance())
        events->sendEvent(std::make_shared<BossTimerUpdateEvent>(remainingTime));
    // Comes last because the battle step may replace this state, after which its members must not
    // be touched.
    battleStep(dt);
}

void WorldStateBoss::nextStage() {
    std::shared_ptr<World> world = World::getInstance().lock();
    // The fight is reported as won before the stage is raised and the base class hands over.
    if (world) world->bossStageEnded(false);
    TutorialPopup::push(TUTORIAL_AFTER_BOSS);
    WorldStateNormal::nextStage();
}

void WorldStateBoss::escapeBossStage() {
    std::shared_ptr<World> world = World::getInstance().lock();
    // Without a callback there is no machine to take the successor, so the end of the fight is not
    // announced either.
    if (!world || !getCallback()) return;
    world->bossStageEnded(true);
    handOver(std::make_shared<WorldStateEscape>());
}

// ---- WorldStateEscape ----

void WorldStateEscape::enter() {
    // Puts the player one stage before the boss. While the flag stays 1, beating that stage raises
    // it to the stage count and the next-stage state sets it back again, so the ordinary stage
    // repeats instead of the boss returning.
    save()->set("stage", Define::getStageCount() - 1);
    save()->set("is_boss_escape", 1);
    handOver(std::make_shared<WorldStateNextStage>());
}

// ---- WorldStateNextStage ----

void WorldStateNextStage::enter() {
    elapsed = 0.0f;
    delay = kWaitStage;
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    if (world->getManagers().enemy) world->getManagers().enemy->removeAllEnemys();

    int level = save()->get("level", 1);
    // At the end of the levels nothing is advanced or saved, and the short stage wait applies; the
    // event and the stage update below are still sent.
    if (!LevelModel::getInstance()->isEndOfLevel(level)) {
        int stage = save()->get("stage", 1);
        const int count = Define::getStageCount();
        bool levelRose = false;
        if (stage == count) {
            if (save()->get("is_boss_escape", 0) == 1) {
                stage = count - 1;  // the player stays before the boss
            } else {
                delay = kWaitBoss;
            }
        } else if (stage > count) {
            level += 1;
            stage = 1;
            delay = kWaitLevel;
            levelRose = true;
            // A world spans ten levels: rising from 10 to 11 starts a new one, from 11 to 12 does
            // not.
            newWorld = level % 10 == 1;
        }
        // Saved before the event below, which carries no values of its own, so a listener reading
        // the store finds the new stage and level.
        save()->set("stage", stage);
        save()->set("level", level);
        AnalyticsManager::getInstance()->logLevel(level);
        if (levelRose) KvlAPI::updateUserSetting([] {});
        engine::log("level: %d, stage: %d", level, save()->get("stage", 1));
    }

    if (EventManager* events = EventManager::getInstance()) events->sendEvent(std::make_shared<LevelUpdateEvent>());

    if (newWorld) {
        // No group is spawned from here: the mission-clear sequence of the new world takes over.
        delay = kWaitForever;
        handOver(std::make_shared<WorldStateNextWorld>());
        return;
    }
    // Not reached when a new world begins, as that branch returns after its hand-over.
    world->stageUpdated();
}

void WorldStateNextStage::onFrame(float dt) {
    // The elapsed time is exactly zero until the first dt is added below, which ties the warning
    // to the start of a boss wait.
    if (elapsed == 0.0f && delay == kWaitBoss) {
        const LevelEntity* level = LevelModel::getInstance()->get(save()->get("level", 1));
        if (level) {
            SoundManager::getInstance()->playSE(level->se_boss_appear, false);
            // A warning file that is no SpriteStudio file gives no player: the warning is skipped.
            if (ss::Player* warning =
                    Util::createSSPlayer(level->boss_event_resource, level->boss_event_name, 1, true)) {
                warning->setPosition(engine::Vec2(270.0f, 480.0f));
                if (std::shared_ptr<World> world = World::getInstance().lock())
                    world->addNode(warning, Define::ZORDER_BOSS_EVENT);
            } else {
                engine::log("World: boss warning \"%s\" is not a SpriteStudio file; skipped",
                            level->boss_event_resource.c_str());
            }
        }
    }
    elapsed += dt;
    TimeManager::getInstance()->onFrame(dt);
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    const World::Managers managers = world->getManagers();
    step(managers.gold, dt);
    // Stepped without asking whether the group is dead: the field was cleared on entry, and an
    // empty field must not count as another beaten stage. The player, hero and supply managers
    // rest during the wait.
    if (managers.enemy) managers.enemy->onFrame(dt);
    PlayerSkillManager::getInstance()->onFrame(dt);
    // The wait ends on the first frame that reaches the delay: with 0.08 and a dt of 0.03 that is
    // the third frame, at 0.09.
    if (elapsed < delay) return;
    const bool boss = save()->get("stage", 1) >= Define::getStageCount();
    // The group is spawned before the hand-over, so the next state's first check for a dead group
    // already meets the new enemies.
    if (managers.enemy) managers.enemy->spawnEnemyGroup(boss);
    if (boss) {
        handOver(std::make_shared<WorldStateBossStart>());
    } else {
        handOver(std::make_shared<WorldStateNormal>());
    }
}
