/*
 * Sends a shot after one target character and lands its damage on arrival. create sets the bullet
 * up through setting, which starts the per-frame update by calling play. Each update leaves the
 * steering and the hit to flyStep, then adds the sound, the callback and the hit effect in the
 * frame of arrival.
 */
#include "game/battle/Bullet.h"

#include "engine/loop/Director.h"
#include "game/core/SoundManager.h"

Bullet* Bullet::create(int bulletId, std::weak_ptr<CharacterBase> shooter, std::weak_ptr<CharacterBase> target,
                       bool critical, bool tapShot) {
    auto* bullet = new Bullet();
    bullet->autorelease();
    if (!bullet->init() || !bullet->setting(bulletId, std::move(shooter), std::move(target), critical, tapShot))
        return nullptr;  // the pool drops it
    return bullet;
}

bool Bullet::init() { return engine::Sprite::init(); }

bool Bullet::setting(int id, std::weak_ptr<CharacterBase> shooter_, std::weak_ptr<CharacterBase> target_,
                     bool critical_, bool tapShot_) {
    if (!settingFirst(id, std::move(shooter_), std::move(target_), critical_, tapShot_, engine::Vec2(0.0f, 0.0f), 1.0f))
        return false;
    play();
    return true;
}

void Bullet::update(float dt) {
    removeEndedMuzzle();
    if (*stateFlags & ARRIVED) {
        if (*stateFlags & FINISHED) removeFromParentAndCleanup(true);
        return;
    }
    std::shared_ptr<CharacterBase> aimed = flyStep(dt);
    if (!aimed) return;
    if (bulletEntity) SoundManager::getInstance()->playSE(bulletEntity->se_hit, false);
    setRotation(0.0f);
    if (hitCallback) {
        // The copy keeps the callable alive if it replaces hitCallback while it runs.
        HitCallback callback = hitCallback;
        callback(damage);
    }
    // Left empty for a target that is no enemy, which keeps the bullet's z-order.
    std::optional<int> depth;
    if (aimed->isEnemy()) depth = static_cast<int>(engine::Director::getInstance()->getVisibleSize().height * 0.5f);
    playHitEffect(aimed->getScale(), depth);
}
