/*
 * Builds the player's tap shot, flies it and plays its hit. create makes an autoreleased bullet
 * and passes it through init and setting; setting needs a living shooter with an attack point,
 * then starts the looped flight, the muzzle flash on the shooter and the tap sound. From then on
 * update advances the flight through flyStep until that returns the character reached, swaps the
 * flight loop for the hit frames and reports the damage through hitCallback. The frame lists come
 * from the shared source behind frameSource, which is asked again at the hit.
 */
#include "game/battle/SpriteBullet.h"

#include "engine/action/Animate.h"
#include "engine/action/Animation.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/loop/Director.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"

namespace {

constexpr int kFlightActionTag = 1;

const char* const kTapSounds[] = {"se/player_0.wav", "se/player_1.wav", "se/player_2.wav", "se/player_3.wav"};

// The frames played once, then the node removes itself (at once without frames).
engine::FiniteTimeAction* onceThenRemove(const std::vector<engine::SpriteFrame*>& frames, float delay) {
    if (frames.empty()) return engine::RemoveSelf::create();
    return engine::Sequence::create(engine::Animate::create(engine::Animation::create(frames, delay)),
                                    engine::RemoveSelf::create());
}

}  // namespace

SpriteBullet::FrameSource& SpriteBullet::frameSource() {
    static FrameSource source;
    return source;
}

void SpriteBullet::setFrameSource(FrameSource source) { frameSource() = std::move(source); }

SpriteBullet* SpriteBullet::create(int bulletId, std::weak_ptr<CharacterBase> shooter,
                                   std::weak_ptr<CharacterBase> target, bool critical, bool tapShot) {
    auto* bullet = new SpriteBullet();
    bullet->autorelease();
    // A failed step needs no delete here: the bullet is already in the autorelease pool, which
    // drops it later.
    if (!bullet->init() || !bullet->setting(bulletId, std::move(shooter), std::move(target), critical, tapShot))
        return nullptr;
    return bullet;
}

SpriteBullet::~SpriteBullet() { engine::releaseAndClear(muzzleSprite); }

bool SpriteBullet::init() { return engine::Sprite::init(); }

bool SpriteBullet::setting(int, std::weak_ptr<CharacterBase> shooter_, std::weak_ptr<CharacterBase> target_,
                           bool critical_, bool tapShot_) {
    if (!settingFirst(0, std::move(shooter_), std::move(target_), critical_, tapShot_, engine::Vec2(0.0f, 0.0f), 1.0f))
        return false;
    std::shared_ptr<CharacterBase> from = shooter.lock();
    CharacterBase::Position start = from ? from->getAttackPosition() : std::nullopt;
    // This check comes before any action, muzzle or schedule is set up, so a refused shot leaves
    // nothing behind on the shooter.
    if (!start) return false;

    const float delay = engine::Director::getInstance()->getAnimationInterval();
    const Frames* frames = frameSource() ? frameSource()() : nullptr;
    if (frames) {
        const auto& flight = critical ? frames->criticalFlight : frames->flight;
        if (!flight.empty()) {
            engine::Action* loop =
                engine::RepeatForever::create(engine::Animate::create(engine::Animation::create(flight, delay)));
            // The tag lets update stop this loop alone when the hit begins.
            loop->setTag(kFlightActionTag);
            runAction(loop);
        }
        engine::retainInto(muzzleSprite, engine::Sprite::create());
        muzzleSprite->runAction(onceThenRemove(critical ? frames->criticalMuzzle : frames->muzzle, delay));
        // The muzzle becomes a child of the shooter, so the attack point has to be turned into the
        // shooter's own coordinates first.
        muzzleSprite->setPosition(from->convertToNodeSpace(*start));
        from->addChild(muzzleSprite, -1);
    }

    const int playerClass = SaveDataManager::getInstance()->get(SaveKeys::SELECTED_PLAYER_NUMBER, 0);
    // The range test keeps the saved number inside the four entries of kTapSounds; another value
    // fires silently.
    if (playerClass >= 0 && playerClass <= 3) SoundManager::getInstance()->playBulletSE(kTapSounds[playerClass]);
    scheduleUpdate();
    return true;
}

void SpriteBullet::update(float dt) {
    // Once the hit has begun, later frames neither fly on nor report the damage again while the
    // hit frames play.
    if (hitStarted) return;
    std::shared_ptr<CharacterBase> aimed = flyStep(dt);
    if (!aimed) return;
    // The flight loop stops so that it does not fight the hit frames.
    stopActionByTag(kFlightActionTag);
    const Frames* frames = frameSource() ? frameSource()() : nullptr;
    static const std::vector<engine::SpriteFrame*> none;
    runAction(onceThenRemove(frames ? (critical ? frames->criticalHit : frames->hit) : none,
                             engine::Director::getInstance()->getAnimationInterval()));
    setScale(aimed->getScale());
    setRotation(static_cast<float>(Util::random() % 360));
    if (hitCallback) {
        // The local copy keeps the function alive during the call, even if the call replaces or
        // clears hitCallback.
        HitCallback callback = hitCallback;
        callback(damage);
    }
    hitStarted = true;
}
