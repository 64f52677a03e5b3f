/*
 * Moves the player character between idling and attacking. A tap replaces the current Wait or
 * Attacked state with a new Attacked one, which fires the shot and plays the attack animation
 * once; the end of that animation hands over to Wait. Wait saves its idle frame on leaving and
 * loads it on entering, so the idle animation goes on where it stopped.
 */
#include "game/battle/PlayerState.h"

#include <chrono>

#include "engine/base/Clock.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/SpriteBullet.h"
#include "game/battle/World.h"
#include "game/core/Define.h"

namespace {

// The class must be 0 to 3, as the index is not checked.
const char* classPack(int soldierClass) {
    static const char* packs[] = {"ani_ch_player_0_0", "ani_ch_player_1_0", "ani_ch_player_2_0", "ani_ch_player_3_0"};
    return packs[soldierClass];
}

}  // namespace

std::string PlayerState::waitAnimation() { return std::string(classPack(Player::soldierClass())) + "/wait_0"; }

std::string PlayerState::attackAnimation() { return std::string(classPack(Player::soldierClass())) + "/attack_0"; }

void PlayerStateNone::wait() { handOver(std::make_shared<PlayerStateWait>()); }

void PlayerStateWait::enter() {
    std::shared_ptr<Player> owner = player.lock();
    if (!owner) return;
    const std::string name = waitAnimation();
    const int frame = owner->loadSSCurrentFrame(name);
    owner->ssPlay(name, 0, frame);
    // Paused at once, because onFrame moves the idle animation by hand.
    owner->ssPause();
}

void PlayerStateWait::exit() {
    std::shared_ptr<Player> owner = player.lock();
    if (!owner) return;
    // The frame must be read before the stop and before the next state plays another animation.
    owner->saveSSCurrentFrame(waitAnimation(), owner->getSSCurrentFrame());
    owner->ssStop();
}

void PlayerStateWait::attacked(std::weak_ptr<CharacterBase> target, bool critical, bool automatic) {
    handOver(std::make_shared<PlayerStateAttacked>(std::move(target), critical, automatic));
}

// Attacked keeps the empty base version, so it steps neither the orbit nor the idle animation.
void PlayerStateWait::onFrame(float) {
    std::shared_ptr<Player> owner = player.lock();
    if (!owner) return;
    owner->stepOrbit();
    owner->ssStep();
}

void PlayerStateAttacked::enter() {
    std::shared_ptr<World> world = World::getInstance().lock();
    std::shared_ptr<Player> owner = player.lock();
    if (!world || !owner) return;

    if (SpriteBullet* shot = SpriteBullet::create(0, owner, target, critical, true)) {
        // Copied out of the state, because a later tap may replace the state while the shot is
        // still flying.
        const bool criticalTap = critical;
        shot->setHitCallback([owner, criticalTap](const boost::multiprecision::cpp_int& dealt) {
            PlayerAchievement* achievements = PlayerAchievement::getInstance();
            // Only a larger hit is stored: 500 replaces 300, an equal one changes nothing.
            if (dealt > achievements->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_MAX_TAP_DAMAGE))
                achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_MAX_TAP_DAMAGE, dealt);
            if (criticalTap) {
                const int type = PlayerAchievement::ACHIEVEMENT_CRITICAL_TAPS;
                achievements->setAchievementProgress(type, achievements->getAchievementProgress(type) + 1);
            }
            owner->gaveDamageListener(std::chrono::time_point_cast<std::chrono::nanoseconds>(engine::now()), dealt);
        });
        world->addNode(shot, Define::ZORDER_BULLET);
    }

    // The end of the attack animation brings the idle state back, unless a later tap replaced this
    // state meanwhile (the machine then ignores the callback of the replaced state).
    owner->setSSCallback(deferred([](PlayerState& self) {
        // A local copy, since the call replaces the state it came from.
        Callback handOverTo = self.getCallback();
        if (handOverTo) handOverTo(std::make_shared<PlayerStateWait>());
    }));
    // Played after the callback is set, so that its end cannot be missed.
    owner->ssPlay(attackAnimation(), 1, 0);
}

// A tap during an attack does not wait: the new state fires again and restarts the animation at
// frame 0.
void PlayerStateAttacked::attacked(std::weak_ptr<CharacterBase> next, bool criticalTap, bool automaticTap) {
    handOver(std::make_shared<PlayerStateAttacked>(std::move(next), criticalTap, automaticTap));
}
