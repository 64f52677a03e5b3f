#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/SpriteFrame.h"
#include "game/battle/BulletBase.h"

// The player's tap shot: drawn from the frame lists of the chosen soldier class (flight, muzzle
// and hit, each normal and critical), always at 800 points per second.
class SpriteBullet : public BulletBase {
public:
    struct Frames {
        std::vector<engine::SpriteFrame*> flight, muzzle, hit;
        std::vector<engine::SpriteFrame*> criticalFlight, criticalMuzzle, criticalHit;
    };
    // Where the shots find the frame lists the player manager loaded for the chosen class. The
    // player manager installs it while it exists; without one (or while it answers null) the shots
    // fly and hit undrawn.
    using FrameSource = std::function<const Frames*()>;
    static void setFrameSource(FrameSource source);

    // Autoreleased; null when the shooter is gone or has no attack point. The bullet id is ignored.
    [[nodiscard]] static SpriteBullet* create(int bulletId, std::weak_ptr<CharacterBase> shooter,
                                              std::weak_ptr<CharacterBase> target, bool critical, bool tapShot);
    ~SpriteBullet() override;

    [[nodiscard]] bool init() override;
    virtual bool setting(int bulletId, std::weak_ptr<CharacterBase> shooter, std::weak_ptr<CharacterBase> target,
                         bool critical, bool tapShot);
    void update(float dt) override;

    bool isHitStarted() const { return hitStarted; }
    engine::Sprite* getMuzzleSprite() const { return muzzleSprite; }

private:
    SpriteBullet() = default;
    static FrameSource& frameSource();

    engine::Sprite* muzzleSprite = nullptr;  // retained; a child of the shooter until its animation ends
    bool hitStarted = false;
};
