/*
 * Joins a playback clock to the scene's per-frame update and keeps the state of the pack's parts
 * in step with the playhead. play looks the animation up in the resource manager, takes effect
 * places and starts the clock; update then advances the clock, which calls back into the player,
 * and refreshParts recomputes the parts. Effect places are held from play until stop, the end of
 * the play, the next play or destruction. The data must stay registered while it plays, because
 * the player holds plain pointers into it.
 */
#include "engine/anim/Player.h"

#include <algorithm>

#include "engine/anim/EffectManager.h"
#include "engine/base/Log.h"

namespace ss {

Player* Player::create(ResourceManager* resourceManager) {
    auto* player = new Player;
    player->resourceManager_ = resourceManager ? resourceManager : ResourceManager::getInstance();
    if (!player->init()) {
        delete player;
        return nullptr;
    }
    player->autorelease();
    return player;
}

Player::~Player() { releaseEffects(); }

bool Player::init() {
    if (!Node::init()) return false;
    EffectManager::getInstance();  // its global step joins the frame from the first player on
    scheduleUpdate();
    return true;
}

void Player::setData(const std::string& dataName) {
    if (!resourceManager_->isDataKeyExists(dataName))
        engine::log("ss::Player: no data \"%s\" is registered", dataName.c_str());
    dataName_ = dataName;
}

void Player::play(const std::string& packAndAnimation, int loopCount, int startFrame) {
    std::string pack, animation;
    if (!splitAnimationName(packAndAnimation, pack, animation)) {
        engine::log("ss::Player: \"%s\" is no pack/animation name", packAndAnimation.c_str());
        pack = packAndAnimation;
    }
    play(pack, animation, loopCount, startFrame);
}

void Player::play(const std::string& pack, const std::string& animation, int loopCount, int startFrame) {
    // The old play's places go back first, so that the new play can be granted them.
    releaseEffects();
    const AnimationData* data = resourceManager_->findAnimation(dataName_, pack + "/" + animation);
    if (!data) {
        engine::log("ss::Player: no animation \"%s/%s\" in data \"%s\"", pack.c_str(), animation.c_str(),
                    dataName_.c_str());
        packName_.clear();
        animeName_.clear();
        startFrame_ = 0;
        // Playing null also changes the clock's generation, so if a callback made this call, the
        // advance under way drops its remaining reports.
        playback_.play(nullptr, 0, 0);
        refreshParts();
        return;
    }
    packName_ = pack;
    animeName_ = animation;
    startFrame_ = startFrame;
    if (qualityLevel_ > 1) {
        const AnimationPackData* packData = resourceManager_->getData(dataName_)->findPack(pack);
        // The grant can be smaller than the pack's effect part count; keeping the granted number
        // makes releaseEffects return just that many.
        builtEffects_ = EffectManager::getInstance()->acquire(packData ? packData->effectPartCount() : 0);
    }
    playback_.play(data, loopCount, startFrame);
    refreshParts();
}

void Player::refreshParts() {
    const AnimationData* animation = playback_.animation();
    if (!animation) {
        pack_ = nullptr;
        partStates_.clear();
        statesOf_ = nullptr;
        return;
    }
    // The states depend only on the animation and the frame, so an update that reaches no new
    // frame costs nothing here.
    if (animation == statesOf_ && playback_.getFrameNo() == statesFrame_) return;
    // The pack is looked up only when the animation changes, so a setData during a play does not
    // swap the pack under it.
    if (animation != statesOf_) {
        const AnimationFileData* file = resourceManager_->getData(dataName_);
        pack_ = file ? file->findPack(packName_) : nullptr;
    }
    statesOf_ = animation;
    statesFrame_ = playback_.getFrameNo();
    animation->partStatesAt(statesFrame_, pack_ ? pack_->parts.size() : 0, partStates_);
}

void Player::stop() {
    playback_.stop();
    releaseEffects();
}

void Player::releaseEffects() {
    if (builtEffects_ > 0) EffectManager::getInstance()->release(builtEffects_);
    // Zeroing the count makes a second call harmless, for example stop followed by the destructor.
    builtEffects_ = 0;
}

void Player::setColor(int r, int g, int b) {
    auto channel = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); };
    Node::setColor(engine::Color3B(channel(r), channel(g), channel(b)));
}

void Player::setAlpha(int alpha) { alpha_ = std::clamp(alpha, 0, 255); }

void Player::update(float dt) {
    // Return at once after the removal, which may give up the last reference to this player.
    if (markedForRemoval_) {
        removeFromParentAndCleanup(true);
        return;
    }
    Node::update(dt);
    AnimationPlayback::Listener listener;
    listener.onUserData = [this](const UserData& data) {
        // A copy: the callback may replace itself.
        if (UserDataCallback callback = userDataCallback_) callback(this, data);
    };
    listener.onEnd = [this] {
        // Release before the callback: if it calls play, the places that play acquires must not be
        // released afterwards.
        releaseEffects();
        if (PlayEndCallback callback = playEndCallback_) callback(this);
    };
    playback_.advance(dt, listener);
    // Parts are refreshed once, after all the reports, so a callback still sees the part states
    // from before this advance unless it calls play or setFrameNo itself.
    refreshParts();
}

}  // namespace ss
