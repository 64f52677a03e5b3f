/*
 * Turns taps into attacks. Each tap, from a touch or from the automatic-tap skill in onFrame, goes
 * through attack(bool, Touch*), which rolls for a critical hit, asks getTarget for the kept enemy
 * or draws a random living one, and passes the result to the state machine. The target, its tap
 * count and the automatic flag change together in setTarget, which getTarget uses to let go of an
 * enemy. Damage and critical chance are worked out anew on each call from the skills, hero skills
 * and artifacts then in force, so a change counts from the next tap.
 */
#include "game/battle/Player.h"

#include <algorithm>

#include "engine/action/Animate.h"
#include "engine/action/Animation.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/input/Touch.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/battle/Calc.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/PlayerStateMachine.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/core/models/PlayerClassModel.h"
#include "game/core/models/PlayerModel.h"

namespace {

struct ClassAssets {
    const char* orbit;
    const char* ssFile;
    const char* dataName;
};

// The index is not checked here: soldierClass must be 0 to 3, which Player::soldierClass
// guarantees.
const ClassAssets& assetsOf(int soldierClass) {
    static const ClassAssets assets[] = {
        {"orbit_player/player_0_0_0.csb", "spritestudio/player/player.ssbp", "player"},
        {"orbit_player/player_1_0_0.csb", "spritestudio/player/player_1_0.ssbp", "player_1_0"},
        {"orbit_player/player_2_0_0.csb", "spritestudio/player/player_2_0.ssbp", "player_2_0"},
        {"orbit_player/player_3_0_0.csb", "spritestudio/player/player_3_0.ssbp", "player_3_0"},
    };
    return assets[soldierClass];
}

constexpr int kSkillAutoTap = 2;
constexpr int kSkillCriticalChance = 3;
constexpr int kSkillTapDamage = 5;
// Must stay equal to PlayerArtifact::ARTIFACT_CRITICAL_CHANCE, as it is compared with the same
// artifact_id.
constexpr int kArtifactCriticalChance = 14;
constexpr int kCriticalClass = 3;
constexpr const char* kTapEffectSheet = "lumaform/effect_ui/tap/images.plist";

}  // namespace

int Player::soldierClass() {
    const int value = SaveDataManager::getInstance()->get("selected_player_number", 0);
    // The fallback to 0 keeps the result inside the four-entry tables it indexes, here and in
    // PlayerManager.
    return value >= 1 && value <= 3 ? value : 0;
}

std::shared_ptr<Player> Player::create(const PlayerEntity& entity) {
    // A shared_ptr must own the player before init runs, because init calls weak_from_this, which
    // gives an empty pointer for an unowned object.
    std::shared_ptr<Player> player = shareRetained(new Player());
    if (!player->init(entity)) return nullptr;
    return player;
}

Player::~Player() {
    // Balances the retain that prepareTapEffect made for each listed frame.
    for (engine::SpriteFrame* frame : tapEffectFrames) frame->release();
}

bool Player::init(const PlayerEntity& level) {
    if (!engine::Node::init()) return false;
    Util::addSpriteFrame(Plist::TAP);
    const ClassAssets& assets = assetsOf(soldierClass());
    engine::Node* orbit = engine::LayoutLoader::createNode(assets.orbit);
    engine::TimelineAction* timeline = nullptr;
    if (orbit) {
        addChild(orbit);
        timeline = engine::LayoutLoader::createTimeline(assets.orbit);
        if (timeline) {
            orbit->runAction(timeline);
            timeline->gotoFrameAndPause(0);
        }
        footNode = orbit->getChildByName("move");
        attackNode = orbit->getChildByName("atk");
        hitNode = orbit->getChildByName("dmg");
        hpBarNode = orbit->getChildByName("hp");
    } else {
        engine::log("Player: no orbit layout %s", assets.orbit);
    }
    setOrbit(orbit, timeline);
    // Without a layout, or without a "move" point in it, the animation hangs on the player node
    // itself, so the character still shows.
    ssAdd(footNode ? footNode : this, assets.ssFile, assets.dataName);
    entity = level;
    stateMachine = std::make_unique<PlayerStateMachine>(weak_from_this());
    setScale(Define::player_scale);
    criticalGenerator.seed(engine::randomDevice());
    return true;
}

// The player claims no touch: PlayerManager passes this false on, and attacks arrive through
// attack instead.
bool Player::onTouchBegan(engine::Touch*) { return false; }
void Player::onTouchMoved(engine::Touch*) {}
void Player::onTouchEnded(engine::Touch*) {}

void Player::appendLevel(int n) {
    const PlayerEntity* next = PlayerModel::getInstance()->get(entity.level + n);
    if (!next) {
        // The menu offers only levels that exist; keep the current one rather than a broken record.
        engine::log("Player: no player level %d", entity.level + n);
        return;
    }
    // The row is copied whole, so getAtk uses the new level at once. Nothing is saved until the
    // row is known to exist.
    entity = *next;
    SaveDataManager::getInstance()->set(LEVEL_KEY, entity.level);
}

Player::BigInt Player::getAtk(bool critical) { return Calc::playerAtk(entity, Player::tapFactors(), critical); }

Calc::TapFactors Player::tapFactors() {
    // Effects are added to 1, not multiplied: two skills of 0.5 and 0.25 give a factor of 1.75.
    float skillFactor = 1.0f;
    PlayerSkillManager::getInstance()->forEachInEffect([&skillFactor](const PlayerSkillEntity& skill) {
        if (skill.skill_id == kSkillTapDamage) skillFactor += skill.effect;
    });
    return Calc::tapFactors(skillFactor, NpcSkillManager::getInstance()->getSkillEntities(),
                            PlayerArtifact::getInstance()->getArtifactEntities());
}

void Player::wait() { stateMachine->wait(); }

float Player::getCriticalChance() {
    float chance = Define::BASE_CRITICAL_RATIO;
    PlayerSkillManager::getInstance()->forEachInEffect([&chance](const PlayerSkillEntity& skill) {
        if (skill.skill_id == kSkillCriticalChance) chance += skill.effect;
    });
    for (const auto& [type, skill] : NpcSkillManager::getInstance()->getSkillEntities())
        if (type == NpcSkillManager::NPC_SKILL_CRITICAL_CHANCE) chance += skill.effect;
    for (const ArtifactEntity& artifact : PlayerArtifact::getInstance()->getArtifactEntities())
        if (artifact.artifact_id == kArtifactCriticalChance) chance += artifact.effect;
    // For this class effect_2 is subtracted, so its sign decides the direction: -0.1 raises the
    // chance by 0.1. The sum is not clamped; isCriticalRoll copes with values outside 0 to 1.
    if (soldierClass() == kCriticalClass) {
        if (const PlayerClassEntity* cls = PlayerClassModel::getInstance()->get(kCriticalClass))
            chance -= cls->effect_2;
    }
    return chance;
}

bool Player::isCriticalRoll(float chance, std::uint32_t r) {
    // A chance of 0.25 gives a threshold of 7500, so remainders 7501 to 9999 are critical. At 0 or
    // below the threshold is at least 10000, which no remainder exceeds; above 1 it is negative
    // and each draw wins.
    const float threshold = 10000.0f - chance * 10000.0f;
    return threshold < static_cast<float>(r % 10000);
}

void Player::showTapEffect(engine::Touch* touch) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    engine::Sprite* effect = engine::Sprite::create();
    world->addNode(effect, Define::ZORDER_TAP_EFFECT);
    effect->setRotation(static_cast<float>(Util::random() % 360));
    engine::Vec2 at = touch->getLocation();
    // Touches come in screen coordinates, so the point is converted into the layer's space before
    // the sprite is placed.
    if (engine::Node* layer = Util::getRunningSceneLayer()) at = layer->convertToNodeSpace(at);
    effect->setPosition(at);
    // With no frames there is nothing to animate, but the sprite is already in the world and still
    // has to be removed.
    if (tapEffectFrames.empty()) {
        effect->runAction(engine::RemoveSelf::create());
        return;
    }
    engine::Animation* animation = engine::Animation::createWithSpriteFrames(
        tapEffectFrames, engine::Director::getInstance()->getAnimationInterval(), 1);
    effect->runAction(engine::Sequence::create(engine::Animate::create(animation), engine::RemoveSelf::create()));
}

void Player::attack(bool automatic, engine::Touch* touch) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    std::shared_ptr<WorldEnemies> enemies = world->getManagers().enemy;
    if (!enemies) return;

    // Automatic taps pass a null touch and so show no effect; a saved "effect_level" of 0 turns it
    // off for real touches too.
    if (touch && SaveDataManager::getInstance()->get("effect_level", 2) > 0) showTapEffect(touch);

    const bool critical = isCriticalRoll(getCriticalChance(), criticalGenerator());
    if (critical) {
        if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::make_shared<ShakeEvent>());
    }

    // getTarget counts the tap, so it must be called once per tap. Tests that only look at the
    // target use getStoredTarget.
    std::shared_ptr<CharacterBase> enemy = getTarget().lock();
    if (!enemy || !enemy->isEnemy()) {
        std::vector<std::weak_ptr<CharacterBase>> alive = enemies->getAliveCharacters();
        // Also protects the modulo below from a size of zero.
        if (alive.empty()) return;
        const std::uint32_t value = engine::randomDevice();
        enemy = alive[value % alive.size()].lock();
        if (!enemy) return;
        // The enemy is kept only if a normal hit leaves it alive. With an attack of 50, one with
        // 80 hit points is stored for the next taps, while one with 50 is attacked but not stored.
        if (getAtk(false) < enemy->getHp()) setTarget(enemy, true);
    }
    // A tap on an enemy that is not waiting is spent without an attack.
    if (enemy->isWaiting()) attack(std::weak_ptr<CharacterBase>(enemy), critical, automatic);
}

void Player::attack(std::weak_ptr<CharacterBase> victim, bool critical, bool automatic) {
    stateMachine->attacked(std::move(victim), critical, automatic);
}

// Restarts the count, so a new target gets its full run of taps. A target set with automatic false
// is exempt from the tap limit in getTarget and stays until it is gone, dead or about to be
// finished.
void Player::setTarget(std::weak_ptr<CharacterBase> next, bool automatic) {
    target = std::move(next);
    autoTarget = automatic;
    tapCount = 0;
}

void Player::clearTarget() { setTarget({}, true); }

std::weak_ptr<CharacterBase> Player::getTarget() {
    std::shared_ptr<CharacterBase> current = target.lock();
    if (!current) {
        clearTarget();
        return {};
    }
    // The tap that drew the target is not in tapCount, hence the minus one. With ATTACK_COUNT at
    // 5, the drawing tap and four more go to the same enemy, and the next call finds tapCount at 4
    // and lets go.
    if (autoTarget && tapCount >= Define::ATTACK_COUNT - 1) {
        clearTarget();
        return {};
    }
    if (current->getHp() <= 0) {
        clearTarget();
        return {};
    }
    if (autoTarget) ++tapCount;
    // Only the stored pointer is dropped; current still holds the enemy, so the caller can attack
    // it.
    if (getAtk(false) >= current->getHp()) clearTarget();  // this tap finishes it: choose anew next time
    return current;
}

void Player::onFrame(float dt) {
    accumulatedTime += dt;
    // Runs before the automatic taps, so their attacks reach a state machine already advanced to
    // this frame.
    stateMachine->onFrame(dt);
    const std::optional<float> autoTap = PlayerSkillManager::getInstance()->effectInForce(kSkillAutoTap);
    if (!autoTap) {
        // Moving the mark along while the skill is off keeps idle time from turning into a burst
        // of taps when it starts.
        lastAutoTapTime = accumulatedTime;
        return;
    }
    const float interval = 1.0f / *autoTap;
    // The effect is a rate in taps per second. With an effect of 4 the interval is 0.25 s, and 0.6
    // s since the mark gives 2 taps. Below one interval the mark stays put, so short frames add
    // up; after tapping it moves to now and the remaining 0.1 s is not carried over.
    const int n = static_cast<int>((accumulatedTime - lastAutoTapTime) / interval);
    if (n <= 0) return;
    for (int i = 0; i < n; ++i) attack(true, nullptr);
    lastAutoTapTime = accumulatedTime;
}

void Player::gaveDamageListener(TimePoint when, BigInt amount) { damageLog.add(when, std::move(amount)); }

void Player::removeExpiredDamageLog() { damageLog.removeExpired(); }

Player::BigInt Player::getRealDps() { return damageLog.realDps(); }

// May be called again: the old frames are released before the list is refilled. It only looks
// frames up in the cache and does not load the sheet, so names not cached by then are skipped.
void Player::prepareTapEffect() {
    for (engine::SpriteFrame* frame : tapEffectFrames) frame->release();
    tapEffectFrames.clear();
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    for (const std::string& key : Util::getSpriteSheetKeysFromPlist(kTapEffectSheet)) {
        if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(key)) {
            frame->retain();
            tapEffectFrames.push_back(frame);
        }
    }
}
