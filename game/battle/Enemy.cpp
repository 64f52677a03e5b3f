/*
 * Builds an enemy from its data rows and carries it through the fight. create runs init, which
 * computes the figures, makes the state machine and hangs up the orbit layout, the animation and
 * the gauge; the manager then starts it with appear and steps it with onFrame. HP and attack
 * timing are kept here, while waiting, attacking, taking damage and dying are passed on to the
 * state machine. setHp announces each value it stores with a status event.
 */
#include "game/battle/Enemy.h"

#include "engine/anim/ResourceManager.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/TimelineAction.h"
#include "engine/loop/Director.h"
#include "engine/ui/LoadingBar.h"
#include "game/battle/Calc.h"
#include "game/battle/EnemyStateMachine.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/EnemyEvents.h"
#include "game/core/models/EnemyModel.h"
#include "game/core/models/LevelEntity.h"

Enemy::Enemy() = default;

Enemy::~Enemy() {
    // The gauge is a child of the battle layer, so it would outlive the enemy if it were not taken
    // out here. Without a world there is no layer to ask, but its actions are still stopped and
    // the retained reference is still given back.
    if (hpBar) {
        if (std::shared_ptr<World> world = World::getInstance().lock()) world->removeNode(hpBar);
        hpBar->stopAllActions();
        engine::releaseAndClear(hpBar);
    }
}

std::shared_ptr<Enemy> Enemy::create(int enemyId, const EnemyGroupContentEntity& content, const LevelEntity* level) {
    std::shared_ptr<Enemy> enemy = shareRemoving(new Enemy());
    // init runs only once the shared pointer exists, because it hands weak_from_this to the state
    // machine and that would be empty before.
    if (!enemy->init(enemyId, content, level)) return nullptr;
    return enemy;
}

float Enemy::jitteredInterval(float interval, std::uint32_t draw) {
    // The remainder runs from 0 to 2000, so step runs from 0 to 2. For an interval of 2 and a draw
    // of 500, step is 0.5, the factor is 1 - 0.25 = 0.75 and the wait is 1.5.
    const float step = static_cast<float>(draw % 2001u) / 1000.0f;
    return interval * (1.0f + (step - 1.0f) * 0.5f);
}

bool Enemy::init(int enemyId, const EnemyGroupContentEntity& content, const LevelEntity* level) {
    if (!engine::Node::init()) return false;
    enemyData.enemy = EnemyModel::getInstance()->get(enemyId);
    enemyData.content = content;
    // The data names every enemy and level it uses; a hole in it leaves the slot empty.
    if (!enemyData.enemy) {
        engine::log("Enemy: no enemy row %d", enemyId);
        return false;
    }
    if (!level) {
        engine::log("Enemy: no level row for enemy %d", enemyId);
        return false;
    }
    const EnemyEntity& row = *enemyData.enemy;

    // The factors count as whole percentages: trunc(factor * 100) in single precision.
    enemyData.maxHp = Calc::multifloat(level->getHp(), content.hp_coefficient);
    enemyData.hp = Calc::multifloat(level->getHp(), content.hp_coefficient);
    // A level attack of 250 with a coefficient of 1.5 gives 250 * 150 / 100 = 375.
    enemyData.atk = Calc::multifloat(level->getAtk(), content.atk_coefficient);
    enemyData.gold = Calc::multifloat(level->getGold(), content.gold_coefficient);
    enemyData.goldCount = content.gold_count;

    stateMachine = std::make_unique<EnemyStateMachine>(World::getInstance(), weak_from_this());

    const float visibleHeight = engine::Director::getInstance()->getVisibleSize().height;
    setLocalZOrder(static_cast<int>(visibleHeight - content.pos_y));

    // The slot's layout takes precedence over the enemy row's own; the text "NULL" in the data
    // means the slot names none.
    const std::string orbitFile = content.orbit == "NULL" ? row.orbit : content.orbit;
    engine::Node* orbit = engine::LayoutLoader::createNode(orbitFile);
    if (!orbit) {
        engine::log("Enemy: enemy %d has no orbit layout \"%s\"", enemyId, orbitFile.c_str());
        return false;
    }
    addChild(orbit);
    engine::TimelineAction* timeline = engine::LayoutLoader::createTimeline(orbitFile);
    if (timeline) {
        orbit->runAction(timeline);
        timeline->gotoFrameAndPlay(0);
        timeline->pause();  // the waiting state steps it by hand
    }
    setOrbit(orbit, timeline);

    // The animation hangs on the "move" point; a layout without one carries it on its root instead.
    engine::Node* footNode = Util::findChildByName(orbit, "move");
    if (!footNode) engine::log("Enemy: orbit layout \"%s\" has no \"move\" point", orbitFile.c_str());
    ssAdd(footNode ? footNode : orbit, row.resource);

    setScale(content.scale);

    // The gauge is optional: without a world or its layout, init still succeeds and hpBar stays
    // null, which is why the later uses test it.
    if (std::shared_ptr<World> world = World::getInstance().lock()) {
        engine::Node* gauge = engine::LayoutLoader::createNode(HP_GAUGE_FILE);
        if (gauge) {
            engine::retainInto(hpBar, gauge);
            hpBar->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            hpBar->setVisible(false);
            world->addNode(hpBar, Define::ZORDER_DAMAGE);
        }
    }

    nextAttackTime = jitteredInterval(row.interval, Util::random());

    const int damageFrames =
        ss::ResourceManager::getInstance()->getMaxFrame(getDataName(), row.anime_name + "/damage_0");
    // A damage animation of three frames or fewer counts as none for the states.
    noDamageAnime = damageFrames <= 3;
    return true;
}

bool Enemy::isWaiting() { return stateMachine->isWaiting(); }

bool Enemy::isNone() { return stateMachine->isNone(); }

bool Enemy::isAttackable(float dt) {
    // Time adds up even when no attack follows, so an overdue enemy stays ready. An interval of 0
    // means it never attacks; its computed wait would be 0 and it would otherwise be ready on
    // every frame.
    attackTimer += dt;
    if (enemyData.enemy->interval == 0.0f) return false;
    return attackTimer > nextAttackTime;
}

void Enemy::setHp(BigInt hp) {
    enemyData.hp = std::move(hp);
    sendStatusUpdateEvent();
}

Enemy::BigInt Enemy::getAtk(bool /*critical*/) { return Calc::enemyAtk(enemyData); }

void Enemy::wait() { stateMachine->wait(); }

void Enemy::appear() { stateMachine->appeared(); }

void Enemy::attack(std::weak_ptr<CharacterBase> target) {
    std::shared_ptr<CharacterBase> alive = target.lock();
    if (!alive || !alive->isWaiting()) return;  // the timer runs on: the next frame tries again
    stateMachine->attacked(target);
    attackTimer = 0.0f;
    nextAttackTime = jitteredInterval(enemyData.enemy->interval, static_cast<std::uint32_t>(attackRng()));
}

bool Enemy::damage(BigInt amount, bool /*critical*/) {
    BigInt hp = getHp() - amount;
    if (hp < 0) hp = 0;
    setHp(hp);
    // maxHp is the divisor below, and it can be 0 when a small level HP times the coefficient
    // truncates to nothing.
    if (hpBar && enemyData.maxHp > 0) {
        Util::flashGauge(hpBar, engine::Color3B(33, 33, 33), engine::Color3B(255, 66, 66), engine::Color3B(100, 50, 50),
                         engine::Color3B(255, 209, 209), 0.8f, 0.1f);
        if (auto* bar = dynamic_cast<engine::ui::LoadingBar*>(hpBar->getChildByName("bar"))) {
            // Multiplying before the whole-number division keeps the percentage: 45 of 200 HP
            // gives 4500 / 200 = 22, whereas dividing first would give 0.
            const BigInt percent = getHp() * 100 / enemyData.maxHp;
            bar->setPercent(static_cast<float>(percent.convert_to<int>()));
        }
    }
    // The state machine comes last, so it finds the HP already lowered. It gets the full amount,
    // not the part that the clamp at 0 left.
    return stateMachine->damaged(amount);
}

void Enemy::die() {
    auto* achievement = PlayerAchievement::getInstance();
    achievement->setAchievementProgress(
        PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED,
        achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED) + 1);
    SoundManager::getInstance()->playDieSE(enemyData.enemy->se_death);
    stateMachine->died();
}

void Enemy::onFrame(float dt) {
    // The state steps first, so the gauge is placed by where the "hp" point is after this frame's
    // movement. If the layout has no such point, the gauge stays where it was.
    stateMachine->onFrame(dt);
    if (!hpBar) return;
    if (Position position = getHpBarPosition()) hpBar->setPosition(*position);
}

void Enemy::sendStatusUpdateEvent() {
    if (EventManager* events = EventManager::getInstance())
        events->sendEvent(std::make_shared<EnemyStatusUpdateEvent>(weak_from_this()));
}
