/*
 * Carries out what a hero does while it appears, waits, attacks, is hit, dies and revives. A state
 * moves on by building the next one and passing it to handOver: the appearance and the attack do
 * so when their animation ends, the hit reaction and the revival directly from enter. Death and
 * revival also save the death mark and report to the hero manager, which keeps the living list. A
 * state may be destroyed by handOver, so its members must not be used afterwards.
 */
#include "game/battle/NpcState.h"

#include <chrono>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "game/battle/AreaBullet.h"
#include "game/battle/Bullet.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/models/BulletModel.h"

namespace {

// The world and its hero manager, or nothing when either is gone.
std::shared_ptr<NpcManager> heroManagerOf(const std::shared_ptr<World>& world) {
    return world ? world->getNpcManager() : nullptr;
}

}  // namespace

// ---- the base ----

void NpcState::died(bool playAnimation) { handOver(std::make_shared<NpcStateDied>(world, playAnimation)); }

void NpcState::revived() { handOver(std::make_shared<NpcStateRevived>(world)); }

void NpcState::appeared() { handOver(std::make_shared<NpcStateAppear>(world)); }

// Without a hero or its master row the pack is left empty, and "wait_0" gives "/wait_0".
std::string NpcState::getAnimeName(const std::string& name) const {
    std::shared_ptr<Npc> alive = npc.lock();
    const NpcEntity* row = alive ? alive->getNpcData().npcEntity : nullptr;
    return (row ? row->anime_name : std::string()) + "/" + name;
}

// T is built from the world alone, so this fits NpcStateWait but not NpcStateAttacked, which also
// needs a target. Being defined here, the template can be used only in this source file.
template <class T>
void NpcState::handOverAtAnimationEnd(Npc& owner) {
    owner.setSSCallback(deferred([](NpcState& state) { state.handOver(std::make_shared<T>(state.world)); }));
}

// ---- none ----

void NpcStateNone::wait() { handOver(std::make_shared<NpcStateWait>(world)); }

// ---- appear ----

void NpcStateAppear::enter() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<Npc> alive = npc.lock();
    if (!heroManagerOf(aliveWorld) || !alive) return;
    handOverAtAnimationEnd<NpcStateWait>(*alive);
    alive->ssPlay(getAnimeName("appear_0"), 1, 0);
}

void NpcStateAppear::exit() {
    if (std::shared_ptr<Npc> alive = npc.lock()) alive->ssStop();
}

// ---- wait ----

void NpcStateWait::enter() {
    std::shared_ptr<Npc> alive = npc.lock();
    if (!alive) return;
    const std::string name = getAnimeName("wait_0");
    // A play count of 0 loops, and the last argument is the frame to start from, as saved by exit.
    alive->ssPlay(name, 0, alive->loadSSCurrentFrame(name));
    // Paused at once, so that the loop moves only through ssStep in onFrame and keeps pace with
    // the battle frames.
    alive->ssPause();
}

void NpcStateWait::exit() {
    std::shared_ptr<Npc> alive = npc.lock();
    if (!alive) return;
    // Read before ssStop, while the animation is still the current one. The key must equal the one
    // enter builds with getAnimeName("wait_0"), or the loop would not resume where it stopped.
    alive->saveSSCurrentFrame(alive->getSSPackName() + "/" + alive->getSSAnimeName(), alive->getSSCurrentFrame());
    alive->ssStop();
}

void NpcStateWait::attacked(std::weak_ptr<CharacterBase> target) {
    handOver(std::make_shared<NpcStateAttacked>(world, std::move(target)));
}

bool NpcStateWait::damaged(const BigInt& damage) {
    handOver(std::make_shared<NpcStateDamaged>(world, damage));
    // A plain constant, because this state may be gone after the hand-over.
    return true;
}

void NpcStateWait::onFrame(float /*dt*/) {
    std::shared_ptr<Npc> alive = npc.lock();
    if (!alive) return;
    // Waiting is the only state that steps the orbit; the attack, death and appearance states do
    // not.
    alive->stepOrbit();
    alive->ssStep();
}

// ---- attacked ----

void NpcStateAttacked::enter() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<Npc> alive = npc.lock();
    if (!aliveWorld || !alive) return;
    handOverAtAnimationEnd<NpcStateWait>(*alive);
    alive->ssPlay(getAnimeName("attack_0"), 1, 0);
    // A delay of 0 fires here because onFrame fires only once the timer is above the delay, which
    // would be a frame later at best.
    if (alive->getNpcData().npcEntity->bullet_delay == 0) attack();
}

void NpcStateAttacked::exit() {
    if (std::shared_ptr<Npc> alive = npc.lock()) alive->ssStop();
}

void NpcStateAttacked::attacked(std::weak_ptr<CharacterBase> next) {
    // A new order restarts the attack; a shot not fired yet is dropped.
    handOver(std::make_shared<NpcStateAttacked>(world, std::move(next)));
}

// Each frame drops its fraction of a millisecond, so the timer runs a little slow. At 60 frames
// per second it goes 16, 32, 48 and so on; a delay of 100 is passed in the seventh frame, at 112,
// not in the sixth, at 96.
void NpcStateAttacked::onFrame(float dt) {
    // Whole milliseconds, truncated every frame.
    shotTimer = static_cast<int>(static_cast<float>(shotTimer) + dt * 1000.0f);
    // One shot per state: after it the state only waits for the end of the animation.
    if (hasShot) return;
    std::shared_ptr<Npc> alive = npc.lock();
    if (!alive) return;
    if (shotTimer > alive->getNpcData().npcEntity->bullet_delay) attack();
}

void NpcStateAttacked::attack() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<Npc> alive = npc.lock();
    if (!aliveWorld || !alive) return;
    // Set before the bullet row is looked up, so a hero without one logs once per attack and not
    // in every frame.
    hasShot = true;
    const NpcEntity& row = *alive->getNpcData().npcEntity;
    const BulletEntity* bullet = BulletModel::getInstance()->get(row.bullet_id);
    if (!bullet) {
        engine::log("Npc: hero %d has no bullet row %d", row.id, row.bullet_id);
        return;
    }
    BulletBase* shot = nullptr;
    // An area shot gets a fixed point and the enemy manager in place of the target this state was
    // given; other shots get that target.
    if (bullet->area == 1) {
        shot = AreaBullet::create(row.bullet_id, std::weak_ptr<CharacterBase>(alive),
                                  engine::Vec2(Define::npc_area_bullet_x, Define::npc_area_bullet_y),
                                  std::weak_ptr<EnemyManager>(aliveWorld->getEnemyManager()), false, false, 1.0f);
    } else {
        shot = Bullet::create(row.bullet_id, std::weak_ptr<CharacterBase>(alive), target, false, false);
    }
    if (!shot) return;
    // The hero's damage log: what the shot delivered, stamped when it landed.
    shot->setHitCallback([alive](const BigInt& dealt) {
        // Uses only the captured hero, since this state may be over when the shot lands. The
        // strong pointer keeps the hero in memory for as long as the shot holds the callback.
        alive->gaveDamageListener(std::chrono::time_point_cast<std::chrono::nanoseconds>(engine::now()), dealt);
    });
    aliveWorld->addNode(shot, Define::ZORDER_BULLET);
}

// ---- damaged ----

void NpcStateDamaged::enter() {
    std::shared_ptr<Npc> alive = npc.lock();
    if (!alive) return;
    // Holds the hero itself and nothing of this state, which is usually gone before the first tint
    // runs.
    auto tint = [alive](int r, int g, int b) {
        return engine::CallFunc::create([alive, r, g, b]() { alive->setColor(r, g, b); });
    };
    // Red comes at 0.05, 0.25 and 0.45 s, white at 0.15, 0.35 and 0.55 s. The sequence has to end
    // on white, or the hero would stay red. It runs on the hero, so the change of state below does
    // not cut it short.
    alive->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.05f), tint(255, 0, 0), engine::DelayTime::create(0.1f), tint(255, 255, 255),
        engine::DelayTime::create(0.1f), tint(255, 0, 0), engine::DelayTime::create(0.1f), tint(255, 255, 255),
        engine::DelayTime::create(0.1f), tint(255, 0, 0), engine::DelayTime::create(0.1f), tint(255, 255, 255)));
    handOver(std::make_shared<NpcStateWait>(world));  // may destroy this state: nothing after it
}

void NpcStateDamaged::wait() { handOver(std::make_shared<NpcStateWait>(world)); }

void NpcStateDamaged::attacked(std::weak_ptr<CharacterBase> target) {
    handOver(std::make_shared<NpcStateAttacked>(world, std::move(target)));
}

bool NpcStateDamaged::damaged(const BigInt& next) {
    handOver(std::make_shared<NpcStateDamaged>(world, next));
    return true;
}

// ---- died ----

void NpcStateDied::enter() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<NpcManager> manager = heroManagerOf(aliveWorld);
    std::shared_ptr<Npc> alive = npc.lock();
    if (!manager || !alive) return;
    SaveDataManager::getInstance()->setWithId("npc_died_", 1, alive->getId());
    // No end callback is set, so the state lasts until an event such as the revival moves it on.
    if (playAnimation) alive->ssPlay(getAnimeName("dead_0"), 1, 0);  // stays on its last frame
    // The manager ignores a hero that is not on its living list, so a hero spawned dead keeps its
    // stored death time and causes no second death event.
    manager->dieNpc(alive);
}

void NpcStateDied::exit() {
    if (std::shared_ptr<Npc> alive = npc.lock()) alive->ssStop();
}

// ---- revived ----

void NpcStateRevived::enter() {
    std::shared_ptr<World> aliveWorld = world.lock();
    std::shared_ptr<NpcManager> manager = heroManagerOf(aliveWorld);
    std::shared_ptr<Npc> alive = npc.lock();
    if (!manager || !alive) return;
    SaveDataManager::getInstance()->setWithId("npc_died_", 0, alive->getId());
    // Filled before the manager lists the hero again, so nobody finds a living hero with the HP it
    // died with.
    alive->setHp(alive->getMaxHp());
    // From here the hero is listed as living although it still has to appear. NpcStateAppear keeps
    // the base versions of attacked and damaged, so until its animation ends it ignores attack
    // orders and refuses hits.
    manager->reviveNpc(alive);
    handOver(std::make_shared<NpcStateAppear>(world));  // may destroy this state: nothing after it
}
