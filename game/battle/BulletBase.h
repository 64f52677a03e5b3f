#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/anim/Player.h"
#include "engine/scene/Sprite.h"
#include "game/battle/CharacterBase.h"
#include "game/core/models/BulletEntity.h"

// What every projectile shares: the damage fixed when it is fired, the flight toward the target
// point on the node's own per-frame update (so pauses of the battle world do not stop it), the
// 20 x 20 hit box around the target point and the delivery of the damage on arrival.
class BulletBase : public engine::Sprite {
public:
    using BigInt = boost::multiprecision::cpp_int;
    using HitCallback = std::function<void(const BigInt&)>;

    enum StateFlag : unsigned {
        ARRIVED = 1,      // no more flight
        FINISHED = 2,     // remove at the next update
        MUZZLE_DONE = 4,  // the muzzle effect has ended and goes at the next update
    };

    ~BulletBase() override;

    virtual void setHitCallback(HitCallback callback);
    // A 20 x 20 square centred on the point.
    virtual engine::Rect createHitBox(const engine::Vec2& point);

    // Stores the shot, draws the aim offset, fixes the damage (the shooter's attack by the
    // percentage rule of `factor`) and places the bullet at the shooter's attack point; false when
    // the shooter is gone or has no attack point.
    bool settingFirst(int bulletId, std::weak_ptr<CharacterBase> shooter, std::weak_ptr<CharacterBase> target,
                      bool critical, bool tapShot, const engine::Vec2& targetPoint, float factor);
    // Starts the sound, the effects and the per-frame update.
    void play();
    // Delivers the damage to one character.
    void hit(const std::shared_ptr<CharacterBase>& character);
    // One flight step from the world position p over dt seconds, never past the hit box.
    void calcBulletAngle(const engine::Vec2& p, float dt);

    // Removing the bullet takes its muzzle effect off the shooter.
    void cleanup() override;

    int getBulletId() const { return bulletId; }
    const BigInt& getDamage() const { return damage; }
    bool isCritical() const { return critical; }
    const engine::Vec2& getTargetPoint() const { return targetPoint; }
    const engine::Rect& getHitBox() const { return hitBox; }
    const engine::Vec2& getAimOffset() const { return aimOffset; }
    unsigned getStateFlags() const { return *stateFlags; }
    ss::Player* getMuzzleEffect() const { return muzzleEffect; }
    ss::Player* getBodyEffect() const { return bodyEffect; }
    // The speed in points per second: the row's, or 800 without one.
    float getSpeed() const;
    // The bullet's position in world coordinates.
    engine::Vec2 getWorldPosition() const;

protected:
    BulletBase();

    // Drops the muzzle effect once it has ended.
    void removeEndedMuzzle();
    void removeMuzzle();
    // Follows a living target's hit point; false when the target lives but has no hit point.
    bool followTarget();
    bool insideHitBox() const;
    // One flight step: follows the target and steers toward it; on arrival lands the hit and
    // returns the target. Null while the bullet flies on, or when it has removed itself because its
    // target is gone (the caller then returns at once).
    std::shared_ptr<CharacterBase> flyStep(float dt);
    // The damage number over a hit enemy, added to the battle layer.
    void showDamageNumber(CharacterBase& enemy);
    // Plays the hit effect (or removes the bullet when there is none) after arrival.
    void playHitEffect(std::optional<float> scale, std::optional<int> localZ);

    int bulletId = 0;
    ss::Player* muzzleEffect = nullptr;  // retained; a child of the shooter
    ss::Player* bodyEffect = nullptr;    // a child of the bullet
    const BulletEntity* bulletEntity = nullptr;
    BigInt damage = 0;
    bool critical = false;
    bool tapShot = false;
    std::weak_ptr<CharacterBase> shooter;
    std::weak_ptr<CharacterBase> target;
    HitCallback hitCallback;
    engine::Vec2 targetPoint;
    engine::Rect hitBox;
    engine::Vec2 aimOffset;
    // Shared with the effects' end callbacks, which hold it weakly: a callback that fires after the
    // bullet is gone changes nothing.
    std::shared_ptr<unsigned> stateFlags = std::make_shared<unsigned>(0u);
};
