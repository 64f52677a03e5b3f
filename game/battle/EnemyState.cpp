/*
 * Drives one enemy through its life as a chain of state objects: none, appear, wait, attack or
 * damage, died and back to none. Events and animation ends both lead to handOver, which replaces
 * the current state, so the data of a state, such as the elapsed time of an attack, lasts for that
 * one stay. The attack state creates the bullet, and the died state reports the death, saves it
 * and drops the gold. The enemy and the world are locked again in each operation, because either
 * may be gone by then.
 */
#include "game/battle/EnemyState.h"

#include "game/battle/GoldManager.h"

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "game/battle/AreaBullet.h"
#include "game/battle/Bullet.h"
#include "game/battle/Calc.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/models/BulletModel.h"
#include "game/core/models/PlayerClassModel.h"

// ---- the base ----

void EnemyState::died() { handOver(std::make_shared<EnemyStateDied>(world)); }

// Without an enemy or its row the pack part is empty, so "wait_0" gives "/wait_0".
std::string EnemyState::getAnimeName(const std::string& name) const {
    std::shared_ptr<Enemy> alive = enemy.lock();
    const EnemyEntity* row = alive ? alive->getEnemyData()->enemy : nullptr;
    return (row ? row->anime_name : std::string()) + "/" + name;
}

// ---- none ----

void EnemyStateNone::appeared() { handOver(std::make_shared<EnemyStateAppear>(world)); }

// ---- appear ----

void EnemyStateAppear::enter() {
    const std::uint32_t r = engine::randomDevice();
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return;
    // The remainder 0 to 2 becomes 0.1 to 0.3 s: r = 7 gives 7 % 3 + 1 = 2, which is 0.2 s.
    const float delay = static_cast<float>(r % 3u + 1u) / 10.0f;
    // The delay runs on the enemy and exit does not cancel it, so a hit may replace this state
    // first. The deferred call then does nothing, and appear_0 cannot start over the animation of
    // the next state.
    auto start = deferred([](EnemyState& state) {
        std::shared_ptr<Enemy> target = state.getEnemy().lock();
        if (!target) return;
        // The callback is set before playback starts, so that the end of the single run leads to
        // the wait state.
        state.setSSCallback<EnemyStateWait>();
        target->ssPlay(state.getAnimeName("appear_0"), 1, 0);
    });
    alive->runAction(engine::Sequence::create(engine::DelayTime::create(delay), engine::CallFunc::create(start)));
}

void EnemyStateAppear::exit() {
    if (std::shared_ptr<Enemy> alive = enemy.lock()) alive->ssStop();
}

void EnemyStateAppear::wait() { handOver(std::make_shared<EnemyStateWait>(world)); }

// Answers true whether or not the state changes. An enemy with a damage animation breaks off its
// appearance here and does not come back to it, since the damaged state goes on to wait.
bool EnemyStateAppear::damaged(const BigInt& damage) {
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return false;
    // An enemy without a real damage animation takes the hit where it stands.
    if (!alive->hasNoDamageAnime()) handOver(std::make_shared<EnemyStateDamaged>(world, damage));
    return true;
}

// ---- wait ----

void EnemyStateWait::enter() {
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return;
    const std::string name = getAnimeName("wait_0");
    // Resumes at the frame that exit stored for this animation, so that a short attack or hit does
    // not restart the idle loop.
    alive->ssPlay(name, 0, alive->loadSSCurrentFrame(name));
    // Paused at once, because onFrame moves the animation on by ssStep. Left running, it would
    // also advance by itself.
    alive->ssPause();
}

void EnemyStateWait::exit() {
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return;
    // The frame has to be read before ssStop. The key has the same form, pack, "/" and animation,
    // as the name that enter looks up.
    alive->saveSSCurrentFrame(alive->getSSPackName() + "/" + alive->getSSAnimeName(), alive->getSSCurrentFrame());
    alive->ssStop();
}

void EnemyStateWait::attacked(std::weak_ptr<CharacterBase> target) {
    handOver(std::make_shared<EnemyStateAttacked>(world, std::move(target)));
}

bool EnemyStateWait::damaged(const BigInt& damage) {
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return false;
    if (!alive->hasNoDamageAnime()) handOver(std::make_shared<EnemyStateDamaged>(world, damage));
    return true;
}

void EnemyStateWait::onFrame(float /*dt*/) {
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return;
    alive->stepOrbit();
    alive->ssStep();
}

// ---- attacked ----

void EnemyStateAttacked::enter() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!aliveWorld || !alive) return;
    setSSCallback<EnemyStateWait>();
    alive->ssPlay(getAnimeName("attack_0"), 1, 0);
    // A delay of 0 fires here, because onFrame waits for the elapsed time to be greater than the
    // delay and would fire a frame later. A longer delay has to run out before attack_0 ends,
    // since the wait state then takes over.
    if (alive->getEnemyData()->enemy->bullet_delay == 0) attack();
}

void EnemyStateAttacked::exit() {
    if (std::shared_ptr<Enemy> alive = enemy.lock()) alive->ssStop();
}

// The new state starts with its own clock and fired flag, so a shot still waiting for its delay is
// dropped and the delay begins again for the next target.
void EnemyStateAttacked::attacked(std::weak_ptr<CharacterBase> next) {
    handOver(std::make_shared<EnemyStateAttacked>(world, std::move(next)));
}

void EnemyStateAttacked::onFrame(float dt) {
    // Whole milliseconds, truncated every frame.
    elapsedMs = static_cast<int>(static_cast<float>(elapsedMs) + dt * 1000.0f);
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return;
    if (!fired && elapsedMs > alive->getEnemyData()->enemy->bullet_delay) attack();
}

void EnemyStateAttacked::attack() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!aliveWorld || !alive) return;
    // Set before the row is looked up, so a missing bullet row is logged once per attack and not
    // on each later frame.
    fired = true;
    const EnemyEntity& row = *alive->getEnemyData()->enemy;
    const BulletEntity* bullet = BulletModel::getInstance()->get(row.bullet_id);
    if (!bullet) {
        engine::log("Enemy: enemy %d has no bullet row %d", row.id, row.bullet_id);
        return;
    }
    BulletBase* shot = nullptr;
    // An area bullet gets a fixed point and the npc manager as its targets and ignores the target
    // of this attack. Other bullets are aimed at that target, which is held weakly and may be gone
    // by now.
    if (bullet->area == 1) {
        shot = AreaBullet::create(row.bullet_id, std::weak_ptr<CharacterBase>(alive),
                                  engine::Vec2(Define::enemy_area_bullet_x, Define::enemy_area_bullet_y),
                                  std::weak_ptr<Manager>(aliveWorld->getManagers().npc), false, false, 1.0f);
    } else {
        shot = Bullet::create(row.bullet_id, std::weak_ptr<CharacterBase>(alive), target, false, false);
    }
    if (shot) aliveWorld->addNode(shot, Define::ZORDER_BULLET);
}

// ---- damaged ----

void EnemyStateDamaged::enter() {
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return;
    setSSCallback<EnemyStateWait>();
    alive->ssPlay(getAnimeName("damage_0"), 1, 0);
}

void EnemyStateDamaged::wait() { handOver(std::make_shared<EnemyStateWait>(world)); }

void EnemyStateDamaged::attacked(std::weak_ptr<CharacterBase> target) {
    handOver(std::make_shared<EnemyStateAttacked>(world, std::move(target)));
}

// Each further hit starts damage_0 again in a new state. The check for a missing damage animation
// is not needed here, since the appear and wait states make it before they enter this one.
bool EnemyStateDamaged::damaged(const BigInt& next) {
    handOver(std::make_shared<EnemyStateDamaged>(world, next));
    return true;
}

// ---- died ----

void EnemyStateDied::enter() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!aliveWorld || !alive) return;
    if (const std::shared_ptr<EnemyManager>& manager = aliveWorld->getEnemyManager()) manager->dieEnemy(alive);
    SaveDataManager::getInstance()->setWithId("is_killed_enemy_", 1, alive->getEnemyData()->enemy->id);
    // The end of dead_0 installs the none state. That runs exit below, which takes the enemy off
    // the layer, so the body stays visible while the animation plays.
    setSSCallback<EnemyStateNone>();
    alive->ssPlay(getAnimeName("dead_0"), 1, 0);
    // The gold drop: without a hit position (or a gold manager) nothing drops.
    if (std::shared_ptr<GoldManager> gold = GoldManager::getInstance()) {
        if (const auto point = alive->getHitPosition()) {
            const EnemyData& data = *alive->getEnemyData();
            // The amount already holds the artifact and class factors. Passing true for the bonus
            // lets spawnGold multiply it again by the npc skills and the video effect.
            gold->spawnGold(goldDropAmount(data), data.goldCount, *point, Gold::GOLD, true, 0.0f);
        }
    }
}

void EnemyStateDied::exit() {
    std::shared_ptr<Enemy> alive = enemy.lock();
    if (!alive) return;
    alive->ssStop();
    // The local shared reference keeps the enemy alive until this function returns, even if its
    // parent held the last other one.
    alive->removeFromParentAndCleanup(true);
}

EnemyState::BigInt EnemyStateDied::goldDropAmount(const EnemyData& data) {
    float factor = 1.0f;
    for (const ArtifactEntity& artifact : PlayerArtifact::getInstance()->getArtifactEntities()) {
        if (artifact.artifact_id == PlayerArtifact::ARTIFACT_ENEMY_GOLD ||
            (data.isBonus && artifact.artifact_id == PlayerArtifact::ARTIFACT_BONUS_ENEMY_GOLD))
            factor += artifact.effect;
    }
    const int playerClass = SaveDataManager::getInstance()->get("selected_player_number", 0);
    if (playerClass == 1 || playerClass == 2) {
        if (const PlayerClassEntity* entity = PlayerClassModel::getInstance()->get(playerClass)) {
            if (playerClass == 1)
                factor += entity->effect_1;
            else
                factor -= entity->effect_2;
        }
    }
    return Calc::multifloat(data.gold, factor);
}
