/*
 * Flies a shot to a fixed point and, once inside the hit box around it, damages each character the
 * target manager then supplies. createWith builds the bullet, and setting stores the shot through
 * settingFirst before play starts the per-frame update. update steers until arrival, lands the
 * hits and hands over to playHitEffect; from then on the shared state flags decide when the bullet
 * removes itself.
 */
#include "game/battle/AreaBullet.h"

#include "engine/loop/Director.h"
#include "game/core/SoundManager.h"

AreaBullet* AreaBullet::createWith(int bulletId, std::weak_ptr<CharacterBase> shooter, const engine::Vec2& targetPoint,
                                   TargetManager targetManager, bool critical, bool tapShot, float factor) {
    auto* bullet = new AreaBullet();
    bullet->autorelease();
    if (!bullet->init() || !bullet->setting(bulletId, std::move(shooter), targetPoint, std::move(targetManager),
                                            critical, tapShot, factor))
        return nullptr;
    return bullet;
}

bool AreaBullet::init() { return engine::Sprite::init(); }

bool AreaBullet::setting(int id, std::weak_ptr<CharacterBase> shooter_, const engine::Vec2& point,
                         TargetManager manager, bool critical_, bool tapShot_, float factor) {
    if (!settingFirst(id, std::move(shooter_), {}, critical_, tapShot_, point, factor)) return false;
    targetManager = std::move(manager);
    play();
    return true;
}

void AreaBullet::update(float dt) {
    removeEndedMuzzle();
    if (*stateFlags & ARRIVED) {
        if (*stateFlags & FINISHED) removeFromParentAndCleanup(true);
        return;
    }
    if (!insideHitBox()) {
        calcBulletAngle(getWorldPosition(), dt);
        return;
    }
    // The manager is asked only now, so the hits go by the state at arrival, not at firing. A
    // nullopt means no hits, yet the sound, the callback and the effect still follow.
    std::optional<Characters> characters = targetManager ? targetManager() : std::nullopt;
    if (characters)
        for (const std::shared_ptr<CharacterBase>& character : *characters) hit(character);
    if (bulletEntity) SoundManager::getInstance()->playSE(bulletEntity->se_hit, false);
    setRotation(0.0f);
    if (hitCallback) {
        HitCallback callback = hitCallback;
        callback(damage);
    }
    playHitEffect(std::nullopt, static_cast<int>(engine::Director::getInstance()->getVisibleSize().height));
}
