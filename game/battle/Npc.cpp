/*
 * Builds a hero from its master rows, then lets its animations, shots and hits run through a state
 * machine while it keeps HP, levels and timers itself. Setters for HP and levels change the cached
 * data and announce the change by event; the level setters also write to the save store, so a
 * level survives a restart. Attacks depend on a timer that isAttackable advances and attack
 * resets. Damage, healing and armour changes all end in setHp, which does not clamp, so each of
 * them limits the value first. Skill registration follows life and death: damage to zero removes
 * it, revival restores it.
 */
#include "game/battle/Npc.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/TimelineAction.h"
#include "engine/loop/Director.h"
#include "engine/ui/LoadingBar.h"
#include "game/battle/Calc.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/NpcStateMachine.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/models/NpcHpModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/NpcModel.h"
#include "game/core/models/NpcSkillModel.h"

namespace {

constexpr int kSkillAttackInterval = 4;  // the player skill that shortens the heroes' attack interval
constexpr int kHealCheckFrames = 9;      // the away-time check runs every tenth frame

SaveDataManager* save() { return SaveDataManager::getInstance(); }

}  // namespace

Npc::Npc() = default;

// The gauge hangs in the battle layer, not under the hero, so it would stay on screen unless
// removed here. When the world is already gone only the retained reference is left to give back.
Npc::~Npc() {
    if (hpGauge) {
        if (std::shared_ptr<World> world = World::getInstance().lock()) world->removeNode(hpGauge);
        hpGauge->stopAllActions();
        engine::releaseAndClear(hpGauge);
    }
}

std::shared_ptr<Npc> Npc::create(std::weak_ptr<World> world, int id, int level, int hpLevel) {
    // The shared pointer must own the object before init runs: init hands out weak_from_this(),
    // which is empty while no shared pointer owns the hero.
    std::shared_ptr<Npc> npc = shareRetained(new Npc());
    if (!npc->init(std::move(world), id, level, hpLevel)) return nullptr;
    return npc;
}

bool Npc::init(std::weak_ptr<World> world, int id, int level, int hpLevel) {
    const NpcEntity* record = NpcModel::getInstance()->get(id);
    const NpcLevelEntity* levelRow = NpcLevelModel::getInstance()->get(id, level);
    const NpcHpEntity* hpRow = NpcHpModel::getInstance()->get(id, hpLevel);
    // Without its own record the hero has no animation, shot or place: it cannot fight.
    if (!record || !levelRow || !hpRow) {
        engine::log("Npc: hero %d cannot be set up at level %d, armour level %d (missing %s)", id, level, hpLevel,
                    !record ? "hero record" : (!levelRow ? "level row" : "armour row"));
        return false;
    }
    if (!engine::Node::init()) return false;
    // The rows go in before any setter is called. getId answers 0 without the hero record, and the
    // setters below build their save keys from it.
    npcData.npcEntity = record;
    npcData.levelEntity = levelRow;
    npcData.hpEntity = hpRow;

    // The saved HP must be in place before setLevel, which registers the skills only for a hero
    // with HP above 0, and before setHpLevel, which derives a percentage from it.
    setHp(save()->getWithId("npc_hp_", BigInt(0), id));
    setLevel(level);
    // Both maxima come from the same row here, so only the rounding shows: 299 of 300 HP is 99
    // percent and becomes 297.
    setHpLevel(hpLevel, 0);  // cuts the HP down to a whole percentage of the maximum

    setAnchorPoint(engine::Vec2(0.5f, 0.0f));
    setPosition(record->pos_x, record->pos_y);
    const float visibleHeight = engine::Director::getInstance()->getVisibleSize().height;
    // The lower a hero stands, the higher its order, so it is drawn over those standing further
    // up. With a visible height of 960, a hero at y 200 gets 760 and one at y 300 gets 660.
    setLocalZOrder(static_cast<int>(visibleHeight - record->pos_y));

    // The machine receives weak references only; a shared one back to the hero that owns it would
    // keep both alive for good.
    stateMachine = std::make_unique<NpcStateMachine>(world, weak_from_this());

    engine::Node* orbit = engine::LayoutLoader::createNode(record->orbit);
    if (!orbit) {
        engine::log("Npc: hero %d has no orbit layout \"%s\"", id, record->orbit.c_str());
        return false;
    }
    addChild(orbit);
    engine::TimelineAction* timeline = engine::LayoutLoader::createTimeline(record->orbit);
    if (timeline) {
        orbit->runAction(timeline);
        timeline->gotoFrameAndPause(0);  // the waiting state steps it by hand
    }
    setOrbit(orbit, timeline);
    engine::Node* footNode = Util::findChildByName(orbit, "move");
    if (!footNode) engine::log("Npc: orbit layout \"%s\" has no \"move\" point", record->orbit.c_str());
    ssAdd(footNode ? footNode : orbit, record->resource);
    setScale(record->scale);

    // Without a living world there is no layer to hold the gauge. The pointer then stays null,
    // which is why the destructor, onFrame and showHpBar test it.
    if (std::shared_ptr<World> alive = world.lock()) {
        if (engine::Node* gauge = engine::LayoutLoader::createNode(HP_GAUGE_FILE)) {
            engine::retainInto(hpGauge, gauge);
            hpGauge->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            hpGauge->setVisible(false);
            alive->addNode(hpGauge, Define::ZORDER_DAMAGE);
        }
    }
    stealthTime = Define::NPC_STEALTH_TIME;
    return true;
}

int Npc::getId() const { return npcData.npcEntity ? npcData.npcEntity->id : 0; }

Npc::BigInt Npc::getMaxHp() const { return npcData.hpEntity ? npcData.hpEntity->getHp() : BigInt(0); }

// ---- CharacterBase ----

CharacterBase::Position Npc::getAttackPosition() {
    return SSCharacter::getAttackPosition().value_or(engine::Vec2(0.0f, 0.0f));
}

CharacterBase::Position Npc::getHitPosition() {
    return SSCharacter::getHitPosition().value_or(engine::Vec2(0.0f, 0.0f));
}

bool Npc::isWaiting() { return stateMachine->isWaiting(); }

// Each call adds dt to the timer, so it should be called once per frame. Effects in force
// multiply: an interval of 2 seconds with two effects of 0.5 becomes 0.5 seconds. The answer stays
// true on later frames until attack really fires and clears the timer.
bool Npc::isAttackable(float dt) {
    attackTimer += dt;
    float interval = npcData.levelEntity->interval;
    PlayerSkillManager::getInstance()->forEachInEffect([&interval](const PlayerSkillEntity& skill) {
        if (skill.skill_id == kSkillAttackInterval) interval *= skill.effect;
    });
    return interval < attackTimer;
}

void Npc::setHp(BigInt hp) {
    prevHp = npcData.hp;
    npcData.setHp(hp);
    sendStatusUpdateEvent();
}

Npc::BigInt Npc::getAtk(bool /*critical*/) {
    return Calc::npcAtk(npcData, NpcSkillManager::getInstance()->getSkillEntities());
}

void Npc::wait() { stateMachine->wait(); }

void Npc::attack(std::weak_ptr<CharacterBase> target) {
    std::shared_ptr<CharacterBase> alive = target.lock();
    if (!alive || !alive->isWaiting()) return;  // the timer runs on: the next frame tries again
    stateMachine->attacked(alive);
    attackTimer = 0.0f;
}

// The HP stops at 0, so 50 damage on 30 HP leaves 0, while the state machine still receives the
// full 50. It is told last, when the new HP is already stored, and its answer is returned.
bool Npc::damage(BigInt amount, bool /*critical*/) {
    BigInt hp = getHp() - amount;
    if (hp < 0) hp = 0;
    // A dying hero's skills stop counting at once.
    if (hp == 0) NpcSkillManager::getInstance()->unregisterNpcSkill(*this);
    setHp(hp);
    showHpBar(0.8f);
    return stateMachine->damaged(amount);
}

void Npc::die() { stateMachine->died(true); }

void Npc::gaveDamageListener(TimePoint when, BigInt amount) { damageLog.add(when, std::move(amount)); }

// ---- the hero's own operations ----

const Npc::BigInt& Npc::getDps() {
    const NpcLevelEntity& row = *npcData.levelEntity;
    const float factor = Calc::npcDpsFactor(NpcSkillManager::getInstance()->getSkillEntities());
    return dpsMemo.get(row, factor, [&] { return Calc::npcDps(row, factor); });
}

const Npc::BigInt& Npc::getBaseDps() {
    const NpcLevelEntity& row = *npcData.levelEntity;
    return baseDpsMemo.get(row, 1.0f, [&] { return row.getDps(); });
}

void Npc::die(bool playAnimation) {
    stateMachine->died(playAnimation);
    savedFrames.clear();
}

// The skills are fetched again by level because damage unregistered them when the HP reached 0.
void Npc::revive() {
    stealthTime = Define::NPC_STEALTH_TIME;
    if (!isDied()) return;
    NpcSkillManager::getInstance()->registerNpcSkill(*this, NpcSkillModel::getInstance()->get(getId(), getLevel()));
    stateMachine->revived();
}

void Npc::appear() { stateMachine->appeared(); }

bool Npc::isDied() { return save()->getWithId("npc_died_", 0, getId()) == 1; }

// An empty result means the read failed, while 0 also stands for a key that was never saved.
// Callers need the difference before they write a level back.
std::optional<int> Npc::readLevel(const char* prefix) {
    try {
        return save()->getWithId(prefix, 0, getId());
    } catch (const std::exception& error) {
        // Writing 0 here would fire the hero for good; keep what is known and try again next time.
        engine::log("Npc: hero %d: reading \"%s\" failed: %s", getId(), prefix, error.what());
        return std::nullopt;
    }
}

int Npc::getLevel() {
    // 0 doubles as "not read yet", so a hero whose saved level is 0 goes to the save store on
    // every call.
    if (npcData.cachedLevel != 0) return npcData.cachedLevel;
    if (std::optional<int> level = readLevel("npc_level_")) npcData.cachedLevel = *level;
    return npcData.cachedLevel;
}

int Npc::getHpLevel() {
    if (npcData.cachedHpLevel != 0) return npcData.cachedHpLevel;
    if (std::optional<int> level = readLevel("npc_hp_level_")) npcData.cachedHpLevel = *level;
    return npcData.cachedHpLevel;
}

void Npc::setLevel(int level) {
    const NpcLevelEntity* row = NpcLevelModel::getInstance()->get(getId(), level);
    if (!row) return;
    npcData.levelEntity = row;
    std::vector<NpcSkillEntity> skills = NpcSkillModel::getInstance()->get(getId(), level);
    npcData.cachedLevel = level;
    save()->setWithId("npc_level_", level, getId());
    npcData.skills = std::move(skills);
    // A hero with 0 HP keeps its old registration (none while dead).
    if (getHp() > 0) NpcSkillManager::getInstance()->registerNpcSkill(*this, npcData.skills);
    if (EventManager* events = EventManager::getInstance())
        events->sendEvent(std::make_shared<NpcLevelupEvent>(weak_from_this()));
    sendStatusUpdateEvent();
}

void Npc::appendLevel(int n) {
    if (npcData.cachedLevel == 0) {
        // An unreadable level must not become n: buying one level would wipe the bought ones.
        std::optional<int> level = readLevel("npc_level_");
        if (!level) return;
        npcData.cachedLevel = *level;
    }
    // With level 12 and n 10 this asks for 22; if no row exists for 22, setLevel returns early and
    // the hero stays at 12.
    setLevel(npcData.cachedLevel + n);
}

void Npc::setHpLevel(int level, int extra) {
    // The old maximum must be read before the row is replaced, or the share would be measured
    // against the new one.
    const BigInt oldMax = getMaxHp();
    // A maximum of 0 cannot give a share: the HP counts as full.
    const BigInt percent = oldMax > 0 ? BigInt(getHp() * 100 / oldMax) : BigInt(100);
    const NpcHpEntity* row = NpcHpModel::getInstance()->get(getId(), level);
    if (!row) return;
    npcData.hpEntity = row;
    npcData.cachedHpLevel = level;
    save()->setWithId("npc_hp_level_", level, getId());
    const BigInt newMax = row->getHp();
    // With 50 of 200 HP, an extra of 10 and a new maximum of 400, the share is 25 + 10 = 35
    // percent, giving 140. An extra of 80 would give 420 and is cut to 400.
    setHp(std::min<BigInt>(newMax * (percent + extra) / 100, newMax));
    sendStatusUpdateEvent();
}

void Npc::appendHpLevel(int n, int extra) {
    if (npcData.cachedHpLevel == 0) {
        std::optional<int> level = readLevel("npc_hp_level_");
        if (!level) return;
        npcData.cachedHpLevel = *level;
    }
    setHpLevel(npcData.cachedHpLevel + n, extra);
}

void Npc::heal(int n) {
    const BigInt max = getMaxHp();
    // At full HP the sum below always comes to the maximum (the amount is at least 1).
    if (npcData.hp >= max) return setHp(max);
    // A maximum of 5000 and n 3 give 15 HP; a maximum of 200 gives 0 after the integer division,
    // hence the floor of 1.
    BigInt amount = max * n / 1000;
    if (amount <= 0) amount = 1;
    setHp(std::min<BigInt>(getHp() + amount, max));
}

void Npc::onFrame(float dt) {
    stateMachine->onFrame(dt);
    if (hpGauge) {
        if (Position position = getHpBarPosition()) hpGauge->setPosition(*position);
    }
    if (stealthTime > 0.0f) {
        stealthTime -= dt;
        if (stealthTime <= 0.0f) stealthTime = 0.0f;
    }
    if (isDied()) return;  // a dead hero neither regenerates nor records heal times

    healTimer += dt;
    ++healFrameCount;
    if (healFrameCount > kHealCheckFrames) {
        healFrameCount = 0;
        TimeManager* time = TimeManager::getInstance();
        const double now = Util::now();
        const double last = time->getNpcHealTime(getId());
        if (last >= 0) {
            // The current time loses its fraction before the subtraction and the result is cut
            // again. From 100.4 to 103.2 gives 2.6, so 2 seconds are healed; from 100.4 to 102.3
            // gives 1, which is left to the ordinary timer.
            const int away = static_cast<int>(std::trunc(now) - last);
            if (away > 1) {
                // The seconds spent away (or with the frame loop standing still) are applied at once.
                engine::log("バックグラウンド用のNPC回復処理\n   past_count = %f\n\n", static_cast<double>(away));
                // The seconds gathered in the timer lie within the time away; keeping them would
                // heal them twice.
                healTimer = 0.0f;
                heal(away);
                time->setNpcHealTime(getId(), now);
                return;
            }
        }
        time->setNpcHealTime(getId(), now);
    }
    // Only whole seconds are spent and the fraction carries over: 1.25 heals one second's worth
    // and leaves 0.25. One per mille a second means about 1000 seconds from empty to full for a
    // large maximum.
    const int whole = static_cast<int>(healTimer);
    if (whole > 0) {
        healTimer -= static_cast<float>(whole);
        heal(whole);
    }
}

void Npc::showHpBar(float seconds) {
    const BigInt max = getMaxHp();
    // The test on the maximum also guards the division below.
    if (!hpGauge || max <= 0) return;
    Util::flashGauge(hpGauge, engine::Color3B(33, 33, 33), engine::Color3B(0, 233, 233), engine::Color3B(100, 50, 50),
                     engine::Color3B(191, 249, 249), seconds, 0.1f);
    if (auto* bar = dynamic_cast<engine::ui::LoadingBar*>(hpGauge->getChildByName("bar"))) {
        // The division is done on big integers and only the small quotient is converted, so huge
        // HP values cannot overflow the int. 45 of 200 shows as 22.
        const BigInt percent = getHp() * 100 / max;
        bar->setPercent(static_cast<float>(percent.convert_to<int>()));
    }
}

void Npc::removeExpiredDamageLog() { damageLog.removeExpired(); }

Npc::BigInt Npc::getRealDps() { return damageLog.realDps(); }

// The event carries a weak reference, so one still waiting to be handled does not keep a removed
// hero alive.
void Npc::sendStatusUpdateEvent() {
    if (EventManager* events = EventManager::getInstance())
        events->sendEvent(std::make_shared<NpcStatusUpdateEvent>(weak_from_this()));
}
