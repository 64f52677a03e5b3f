/*
 * Chooses each stage's enemy group, puts it on the field and runs it until it is beaten. A spawn
 * clears the old lists, creates one enemy per slot and enters it in both enemies and aliveEnemies;
 * dieEnemy takes it out of the second only, and the group is beaten when the first has entries and
 * the second has none. Heroes and player targeting are reached through two callbacks, and until
 * the hero callback is set and succeeds, onFrame does nothing. The spawn and the preview share one
 * draw routine and differ in the generator they give it.
 */
#include "game/battle/EnemyManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "game/battle/Enemy.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/WalkCopy.h"
#include "game/core/events/EnemyEvents.h"
#include "game/core/models/EnemyGroupModel.h"
#include "game/core/models/LevelModel.h"

namespace {

constexpr float kTouchHalfSide = 50.0f;  // a tap selects an enemy within 50 points of its hit point

int savedLevel() { return SaveDataManager::getInstance()->get("level", 1); }

std::vector<EnemyGroupContentEntity> groupContents(int groupId) {
    return EnemyGroupModel::getInstance()->get(groupId).contents;
}

}  // namespace

EnemyManager::EnemyManager() : groupRng(engine::randomDevice()) {}

EnemyManager::~EnemyManager() = default;

// ---- the group choice ----

float EnemyManager::getBonusEnemyRatio() {
    // The bonus effects of several artifacts add up with the base rate. If the total is 0.25 the
    // threshold is 0.75, and as the draw must exceed it, the remainders 76 to 99 bring a bonus
    // group.
    float chance = 0.0f;
    for (const ArtifactEntity& artifact : PlayerArtifact::getInstance()->getArtifactEntities()) {
        if (artifact.artifact_id == PlayerArtifact::ARTIFACT_BONUS_ENEMY_CHANCE) chance += artifact.effect;
    }
    return 1.0f - (chance + Define::BONUS_ENEMY_RATE);
}

EnemyGroupContents EnemyManager::bossGroup(const LevelEntity* level) {
    EnemyGroupContents group;
    group.kind = EnemyGroupKind::BOSS;
    // A missing level row still gives the kind BOSS, with no slots.
    if (level) group.contents = groupContents(level->enemy_group_id_boss);
    return group;
}

EnemyGroupContents EnemyManager::drawGroup(const LevelEntity* level, std::mt19937& rng) {
    EnemyGroupContents group;
    if (!level) {
        engine::log("EnemyManager: no level row to draw a group from");
        return group;
    }
    // This draw comes first in every case with a level row, and an ordinary group takes a second
    // one below. Changing the number or order of the draws would change every later choice from
    // the same generator.
    const float draw = static_cast<float>(rng() % 100u) / 100.0f;
    if (draw > getBonusEnemyRatio()) {
        engine::log("bonus");
        group.kind = EnemyGroupKind::BONUS;
        group.contents = groupContents(level->bonus_enemy_group_id);
        return group;
    }
    const auto count = static_cast<std::uint32_t>(level->enemy_group_ids.size());
    if (count == 0) {
        engine::log("EnemyManager: level %d lists no enemy group", level->id);
        return group;
    }
    // With 3 groups the remainder runs from 0 to 299, and 250 / 100 picks index 2; the index
    // therefore stays below count.
    const std::uint32_t index = static_cast<std::uint32_t>(rng() % (count * 100u)) / 100u;
    group.contents = groupContents(level->enemy_group_ids[index]);
    return group;
}

EnemyGroupContents EnemyManager::getEnemyGroupContentsEntities(int level, bool boss) {
    const LevelEntity* entity = LevelModel::getInstance()->get(level);
    if (boss) return bossGroup(entity);
    return drawGroup(entity, groupRng);
}

EnemyGroupContents EnemyManager::getCurrentEnemyGroupContentsEntities(bool boss) {
    return getEnemyGroupContentsEntities(savedLevel(), boss);
}

EnemyGroupContents EnemyManager::getNextEnemyGroupContentsEntities() {
    auto* save = SaveDataManager::getInstance();
    const int level = save->get("level", 1);
    // The saved stage is the current one, so the preview looks one further. With a stage count of
    // 10, saved stage 9 previews the boss, or an ordinary draw after an escape, and saved stage 10
    // gives the empty boss answer.
    const int stage = save->get("stage", 1) + 1;
    const bool escaped = save->get("is_boss_escape", 0) == 1;
    const LevelEntity* entity = LevelModel::getInstance()->get(level);
    const int stageCount = Define::getStageCount();
    if (stage == stageCount && !escaped) return bossGroup(entity);
    if (stage > stageCount) {
        EnemyGroupContents none;
        none.kind = EnemyGroupKind::BOSS;
        return none;
    }
    // The draw of the next ordinary spawn, on a copy of the generator.
    std::mt19937 copy = groupRng;
    // The preview matches the coming spawn as long as the level and the artifacts' bonus chance
    // stay the same and nothing else draws from groupRng in between.
    return drawGroup(entity, copy);
}

// ---- the group on the field ----

void EnemyManager::spawnEnemyGroup(bool boss) {
    if (World::getInstance().expired()) return;
    // The old group goes first, since addEnemy appends to the lists and would otherwise mix two
    // groups.
    removeAllEnemys();
    bossBattle = boss;
    const EnemyGroupContents group = getCurrentEnemyGroupContentsEntities(boss);
    const float visibleHeight = engine::Director::getInstance()->getVisibleSize().height;
    for (const EnemyGroupContentEntity& row : group.contents) {
        const LevelEntity* level = LevelModel::getInstance()->get(savedLevel());
        std::shared_ptr<Enemy> enemy = Enemy::create(row.enemy_id, row, level);
        // A slot that fails is skipped and the rest of the group still appears.
        if (!enemy) {
            engine::log("EnemyManager: the slot %d of group %d stays empty", row.id, row.enemy_group_id);
            continue;
        }
        enemy->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        enemy->setPosition(row.pos_x, row.pos_y);
        // Enemies lower on the screen are drawn in front.
        enemy->setLocalZOrder(static_cast<int>(visibleHeight - row.pos_y - 100.0f));
        // The bonus mark and the place in the world are set before appear, so the appearing state
        // starts with a complete enemy.
        enemy->getEnemyData()->isBonus = group.kind == EnemyGroupKind::BONUS;
        addEnemy(enemy);
        enemy->appear();
    }
    auto byY = [](const std::shared_ptr<Enemy>& a, const std::shared_ptr<Enemy>& b) {
        return a->getPositionY() < b->getPositionY();
    };
    // Both lists get the same order, lowest enemy first, and enemies of equal height keep their
    // slot order. The sort comes before the event so that listeners receive the final order.
    std::stable_sort(enemies.begin(), enemies.end(), byY);
    std::stable_sort(aliveEnemies.begin(), aliveEnemies.end(), byY);
    if (EventManager* events = EventManager::getInstance())
        events->sendEvent(std::make_shared<EnemyGroupSpawnEvent>(enemies));
}

void EnemyManager::addEnemy(const std::shared_ptr<Enemy>& enemy) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world || !enemy) return;
    enemies.push_back(enemy);
    aliveEnemies.push_back(enemy);
    world->addNode(enemy.get(), enemy->getLocalZOrder());
}

void EnemyManager::dieEnemy(std::weak_ptr<Enemy> enemy) {
    if (World::getInstance().expired()) return;
    std::shared_ptr<Enemy> dying = enemy.lock();
    if (!dying) return;
    auto found = std::find(aliveEnemies.begin(), aliveEnemies.end(), dying);
    // Only the alive list loses the enemy; enemies still holds it, so its node stays for the death
    // animation. A second call for the same enemy finds nothing to erase.
    if (found != aliveEnemies.end()) aliveEnemies.erase(found);
    if (EventManager* events = EventManager::getInstance()) events->sendEvent(std::make_shared<EnemyDieEvent>(dying));
}

void EnemyManager::removeAllEnemys() {
    if (World::getInstance().expired()) return;
    // Enemies of a beaten group survive this, because finishedGroups holds its own references to
    // them.
    aliveEnemies.clear();
    enemies.clear();
}

void EnemyManager::killingAllEnemys() {
    // A copy is walked because a death that reaches dieEnemy erases from aliveEnemies, which would
    // invalidate the loop's iterator.
    const std::vector<std::shared_ptr<Enemy>> living = aliveEnemies;
    for (const std::shared_ptr<Enemy>& enemy : living) enemy->die();
}

bool EnemyManager::isEnemyGroupAllDied() {
    // Beaten groups are kept until every enemy of theirs has finished its death animation.
    std::erase_if(finishedGroups, [](const std::vector<std::shared_ptr<Enemy>>& group) {
        return std::all_of(group.begin(), group.end(), [](const std::shared_ptr<Enemy>& e) { return e->isNone(); });
    });
    // An empty field is not a victory: before the first spawn, or after removeAllEnemys, the
    // answer is false.
    if (enemies.empty()) return false;
    if (!aliveEnemies.empty()) return false;
    // Holding the group here lets its death animations finish even after the next spawn has
    // cleared the lists. The answer stays true on later calls until the lists change.
    finishedGroups.push_back(enemies);
    return true;
}

// ---- frame and touch ----

void EnemyManager::onFrame(float dt) {
    // This first query only tells whether there is a hero manager. An empty hero list does not
    // stop the frame, so enemies still move and their timers still run.
    if (World::getInstance().expired() || !damagableHeroes || !damagableHeroes(frameHeroes)) return;
    // A copy: an attack only makes bullets, but the walk stays safe whatever an enemy does.
    for (const std::shared_ptr<Enemy>& enemy : WalkCopy(frameEnemies, aliveEnemies)) {
        enemy->onFrame(dt);
        // This call also advances the attack timer, so it has to run exactly once per enemy and
        // frame, before the heroes are looked at.
        if (!enemy->isAttackable(dt)) continue;
        // Asked again for each attack: the enemies before may have changed who can be hit.
        if (!damagableHeroes(frameHeroes) || frameHeroes.empty())
            continue;  // the timer runs on; it attacks once a hero can be hit
        const std::uint32_t pick = engine::randomDevice();
        enemy->attack(frameHeroes[pick % frameHeroes.size()]);
    }
    // Drops the weak references but keeps the vector's room for the next frame.
    frameHeroes.clear();
}

bool EnemyManager::onTouchBegan(engine::Touch* touch) {
    const engine::Vec2& at = touch->getLocation();
    // The list is sorted from the bottom of the screen up, so where the squares of two enemies
    // overlap, the lower one, drawn in front, is taken.
    for (const std::shared_ptr<Enemy>& enemy : aliveEnemies) {
        const CharacterBase::Position hit = enemy->getHitPosition();
        if (!hit) continue;
        // The edges count as hits: a hit point at x 200 accepts taps from 150 to 250.
        if (at.x < hit->x - kTouchHalfSide || at.x > hit->x + kTouchHalfSide || at.y < hit->y - kTouchHalfSide ||
            at.y > hit->y + kTouchHalfSide)
            continue;
        if (World::getInstance().expired() || !playerTargeting) return false;
        // The first match decides; if the targeting refuses it, no enemy behind it is tried.
        return playerTargeting(enemy);
    }
    return false;
}

std::vector<std::weak_ptr<Enemy>> EnemyManager::getEnemys() const { return {enemies.begin(), enemies.end()}; }

std::vector<std::weak_ptr<Enemy>> EnemyManager::getAliveEnemys() const {
    return {aliveEnemies.begin(), aliveEnemies.end()};
}

std::vector<std::weak_ptr<CharacterBase>> EnemyManager::getAliveCharacters() {
    return {aliveEnemies.begin(), aliveEnemies.end()};
}
