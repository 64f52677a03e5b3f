#pragma once

#include "game/battle/BulletBase.h"

// The shot of a hero or an enemy at one target character, drawn by the effects of its bullets row.
// It follows the target's hit point and is removed without damage when the target vanishes.
class Bullet : public BulletBase {
public:
    // Autoreleased; null when the shooter is gone or has no attack point.
    [[nodiscard]] static Bullet* create(int bulletId, std::weak_ptr<CharacterBase> shooter,
                                        std::weak_ptr<CharacterBase> target, bool critical, bool tapShot);

    [[nodiscard]] bool init() override;
    virtual bool setting(int bulletId, std::weak_ptr<CharacterBase> shooter, std::weak_ptr<CharacterBase> target,
                         bool critical, bool tapShot);
    void update(float dt) override;

private:
    Bullet() = default;
};
