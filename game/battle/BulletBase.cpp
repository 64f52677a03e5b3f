/*
 * Carries a projectile from its shooter to a target point and delivers damage fixed at firing.
 * settingFirst must succeed before play, which starts the sound, the effects and the per-frame
 * update; subclasses then steer through flyStep or calcBulletAngle, land the damage with hit and
 * end with playHitEffect. The effects' end callbacks only set bits in the shared stateFlags, and a
 * later update acts on them, so no effect is removed from inside its own callback.
 */
#include "game/battle/BulletBase.h"

#include <algorithm>
#include <cmath>

#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/anim/ResourceManager.h"
#include "engine/loop/Director.h"
#include "game/battle/Calc.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/BulletModel.h"
#include "game/widgets/NumberingUI.h"

namespace {
constexpr float kDefaultSpeed = 800.0f;
}

BulletBase::BulletBase() = default;

// Covers a bullet destroyed without a cleanup; after one, the pointer is already null and nothing
// happens.
BulletBase::~BulletBase() { removeMuzzle(); }

void BulletBase::cleanup() {
    removeMuzzle();
    engine::Sprite::cleanup();
}

// The member is cleared before the node is detached, so a nested or repeated call finds null and
// returns. The release pays back the retain in play, which keeps the pointer valid even if the
// shooter drops its children first.
void BulletBase::removeMuzzle() {
    if (!muzzleEffect) return;
    ss::Player* muzzle = muzzleEffect;
    muzzleEffect = nullptr;
    muzzle->removeFromParentAndCleanup(true);
    muzzle->release();
}

void BulletBase::removeEndedMuzzle() {
    if ((*stateFlags & MUZZLE_DONE) && muzzleEffect) removeMuzzle();
}

void BulletBase::setHitCallback(HitCallback callback) { hitCallback = std::move(callback); }

engine::Rect BulletBase::createHitBox(const engine::Vec2& point) {
    return engine::Rect(point.x - 10.0f, point.y - 10.0f, 20.0f, 20.0f);
}

bool BulletBase::settingFirst(int id, std::weak_ptr<CharacterBase> shooter_, std::weak_ptr<CharacterBase> target_,
                              bool critical_, bool tapShot_, const engine::Vec2& targetPoint_, float factor) {
    bulletId = id;
    shooter = std::move(shooter_);
    target = std::move(target_);
    critical = critical_;
    tapShot = tapShot_;
    targetPoint = targetPoint_;
    hitBox = createHitBox(targetPoint);
    // A remainder of 0 gives -9 and one of 17 gives 8. The offset is drawn once per shot, so
    // followTarget adds the same shift in each frame and the aim does not jitter.
    const float offsetX = static_cast<float>(static_cast<int>(Util::random() % 18) - 9);
    const float offsetY = static_cast<float>(static_cast<int>(Util::random() % 18) - 9);
    aimOffset = engine::Vec2(offsetX, offsetY);
    if (bulletId > 0) bulletEntity = BulletModel::getInstance()->get(bulletId);

    std::shared_ptr<CharacterBase> from = shooter.lock();
    if (!from) return false;
    // Worked out once, so later changes to the shooter, or its death, do not alter the shot. An
    // attack of 200 with a factor of 1.5 gives 300.
    damage = Calc::multifloat(from->getAtk(critical), factor);
    CharacterBase::Position start = from->getAttackPosition();
    if (!start) return false;
    setPosition(*start);
    return true;
}

float BulletBase::getSpeed() const {
    // A bullet id without its row (bad master data) flies at the default speed without effects.
    if (bulletId > 0 && bulletEntity) return bulletEntity->pixel_per_sec;
    return kDefaultSpeed;
}

engine::Vec2 BulletBase::getWorldPosition() const {
    engine::Node* parent = getParent();
    return parent ? parent->convertToWorldSpace(getPosition()) : getPosition();
}

void BulletBase::play() {
    std::shared_ptr<CharacterBase> from = shooter.lock();
    if (!from) return;
    CharacterBase::Position start = from->getAttackPosition();
    if (!start) return;
    if (bulletEntity) SoundManager::getInstance()->playSE(bulletEntity->se_fire, false);

    // At effect level 0, or without a row, both effects stay null, and playHitEffect then removes
    // the bullet at once on arrival.
    const int effectLevel = SaveDataManager::getInstance()->getEffectLevel();
    if (effectLevel > 0 && bulletEntity) {
        muzzleEffect = ss::Player::create();
        muzzleEffect->retain();
        bodyEffect = ss::Player::create();
        if (std::optional<std::string> dataName = ss::ResourceManager::dataNameOf(bulletEntity->resource)) {
            muzzleEffect->getResourceManager()->addData(bulletEntity->resource);
            muzzleEffect->setData(*dataName);
            bodyEffect->setData(*dataName);
            muzzleEffect->setQualityLevel(effectLevel);
            bodyEffect->setQualityLevel(effectLevel);
        }
        std::weak_ptr<unsigned> flags = stateFlags;
        muzzleEffect->setPlayEndCallback([flags](ss::Player*) {
            if (std::shared_ptr<unsigned> alive = flags.lock()) *alive |= MUZZLE_DONE;
        });
        muzzleEffect->play(bulletEntity->anime_name + "/attack_0_0", 1, 0);
        // The muzzle is a child of the shooter and moves with it, so the point is converted into
        // the shooter's space. It is drawn in front of an enemy (1) and behind any other shooter
        // (-1).
        muzzleEffect->setPosition(from->convertToNodeSpace(*start));
        from->addChild(muzzleEffect, from->isEnemy() ? 1 : -1);

        bodyEffect->play(bulletEntity->anime_name + "/attack_0_1", 0, 0);
        addChild(bodyEffect);
    }
    scheduleUpdate();
}

void BulletBase::calcBulletAngle(const engine::Vec2& p, float dt) {
    const float dx = targetPoint.x - p.x;
    const float dy = targetPoint.y - p.y;
    // The angle runs from straight up, positive to the right; acos yields only 0 to pi, so a
    // target to the left flips the sign. For dx 30 and dy 40, d is 50 and theta about 36.9
    // degrees; at speed 800 and dt 0.01 the step is 8 points, 4.8 across and 6.4 up. At distance 0
    // the cosine is taken as 1, which avoids a division by zero.
    const float d = std::sqrt(dx * dx + dy * dy);
    // Rounding can put the cosine a hair outside [-1, 1]; clamped, so the angle is never NaN.
    float theta = std::acos(std::clamp(d > 0.0f ? dy / d : 1.0f, -1.0f, 1.0f));
    if (dx < 0.0f) theta = -theta;
    setRotation(static_cast<float>(static_cast<double>(theta) * 57.29577791868205));

    const float v = getSpeed();
    engine::Vec2 q(p.x + v * dt * std::sin(theta), p.y + v * dt * std::cos(theta));
    // On each axis a step past the far edge of the hit box is pulled back to 1 point inside it, so
    // a fast bullet or a long frame cannot jump over the box. With a box from 90 to 110, a step
    // from 80 to 150 ends at 109.
    if (p.x <= q.x) {
        if (q.x > hitBox.getMaxX()) q.x = hitBox.getMaxX() - 1.0f;
    } else if (q.x < hitBox.getMinX()) {
        q.x = hitBox.getMinX() + 1.0f;
    }
    if (p.y <= q.y) {
        if (q.y > hitBox.getMaxY()) q.y = hitBox.getMaxY() - 1.0f;
    } else if (q.y < hitBox.getMinY()) {
        q.y = hitBox.getMinY() + 1.0f;
    }
    // The step is worked out in world coordinates and set in the parent's space.
    engine::Node* parent = getParent();
    setPosition(parent ? parent->convertToNodeSpace(q) : q);
}

bool BulletBase::followTarget() {
    std::shared_ptr<CharacterBase> aimed = target.lock();
    if (!aimed) return true;  // gone: the last target point stays
    CharacterBase::Position point = aimed->getHitPosition();
    if (!point) return false;
    targetPoint = *point + aimOffset;
    hitBox = createHitBox(targetPoint);
    return true;
}

bool BulletBase::insideHitBox() const { return hitBox.containsPoint(getWorldPosition()); }

// The target is followed first, so the box test uses this frame's point. A bullet whose target has
// vanished still flies to the last point and is removed only there.
std::shared_ptr<CharacterBase> BulletBase::flyStep(float dt) {
    if (!followTarget()) {
        removeFromParentAndCleanup(true);
        return nullptr;
    }
    if (!insideHitBox()) {
        calcBulletAngle(getWorldPosition(), dt);
        return nullptr;
    }
    std::shared_ptr<CharacterBase> aimed = target.lock();
    if (!aimed) {
        removeFromParentAndCleanup(true);
        return nullptr;
    }
    hit(aimed);
    return aimed;
}

// When the character's damage call answers false, neither a number nor a death follows. The number
// comes before die, so the hit point is read from a character not yet told to die.
void BulletBase::hit(const std::shared_ptr<CharacterBase>& character) {
    if (!character) return;
    if (!character->damage(damage, critical)) return;
    if (character->isEnemy()) showDamageNumber(*character);
    if (character->getHp() == 0) character->die();
}

void BulletBase::showDamageNumber(CharacterBase& enemy) {
    std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return;
    // Critical hits use the larger glyphs.
    const NumberImg glyphs = critical ? NUMBER_IMG_WAVE_TEXT : NUMBER_IMG_GAME_FIELD_TEXT;
    NumberingUI* label = NumberingUI::create("-" + Util::cppIntToSymbol(damage), glyphs, critical ? 17.0f : 14.0f);
    if (!label) return;
    label->setScale(critical ? 1.04f : 1.02f);
    label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    label->setColor(engine::Color3B(255, 66, 66));
    if (CharacterBase::Position point = enemy.getHitPosition()) label->setPosition(*point);
    engine::FiniteTimeAction* motion = nullptr;
    if (tapShot) {
        // A tap's number hops aside; the others rise a little.
        const float r = static_cast<float>(static_cast<int>(Util::random() % 96) - 48);
        motion = engine::Spawn::create(
            engine::JumpBy::create(1.0f, engine::Vec2(r, 72.0f), 72.0f, 1),
            engine::Sequence::create(engine::DelayTime::create(0.8f), engine::FadeOut::create(0.2f)));
    } else {
        motion = engine::Spawn::create(engine::MoveBy::create(0.5f, engine::Vec2(0.0f, 16.0f)),
                                       engine::EaseIn::create(engine::FadeOut::create(0.5f), 4.0f));
    }
    // The label hangs on the world, not on the bullet, so it outlives the shot. RemoveSelf takes
    // it away when the motion ends: after 1 second for a tap, half a second otherwise.
    label->runAction(engine::Sequence::create(motion, engine::RemoveSelf::create()));
    world->addNode(label, Define::ZORDER_DAMAGE);
}

void BulletBase::playHitEffect(std::optional<float> scale, std::optional<int> localZ) {
    if (!bodyEffect) {
        removeFromParentAndCleanup(true);  // may destroy this bullet: nothing may follow
        return;
    }
    if (scale) bodyEffect->setScale(*scale);
    // ARRIVED is set below without waiting for the effect, so the next update neither flies nor
    // hits again. FINISHED comes with the effect's end and lets update remove the bullet.
    std::weak_ptr<unsigned> flags = stateFlags;
    bodyEffect->setPlayEndCallback([flags](ss::Player*) {
        if (std::shared_ptr<unsigned> alive = flags.lock()) *alive |= ARRIVED | FINISHED;
    });
    // A body effect exists only where play found a row, so bulletEntity is not null here.
    bodyEffect->play(bulletEntity->anime_name + "/attack_0_2", 1, 0);
    if (localZ) setLocalZOrder(*localZ);
    *stateFlags |= ARRIVED;
}
