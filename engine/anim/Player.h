#pragma once

#include <functional>
#include <string>

#include "engine/anim/AnimationPlayback.h"
#include "engine/anim/ResourceManager.h"
#include "engine/scene/Node.h"

// The animation player node. It plays the animations of a data (a file registered with its
// resource manager) and turns what its clock (AnimationPlayback) reports into callbacks.
//
//   auto* player = ss::Player::create();           // the default resource manager
//   player->setData("effect_kvl_fund_1");           // the data name of a registered file
//   player->play("ani_kvl_fund_1/0", 1, 0);         // pack/animation, loop count (0: for ever), start
//
// Time: the player advances in its own per-frame update (scheduled at creation; like every node
// update it runs only while the player is part of the running scene), at the animation's frames
// per second, 60 unless the file says otherwise. Frames are never skipped: a long frame visits
// every animation frame it passes, so every user-data key is reported.
//
// Callbacks, all from that update on the game thread:
//   - the user-data callback, once per key when the playhead reaches the key's frame (the start
//     frame's keys by the first update after play);
//   - the play-end callback when a finite play passes the last frame of its last loop; the
//     playhead rests on the last frame. stop(), pause() and hand-stepping (setFrameNo) never end a
//     play. Both callbacks may call play or stop on this player, replace either callback, or remove
//     the player: the player lives until its update returns.
// The removal mark: a marked player removes itself from its parent (with clean-up) at its next
// update instead of updating. A one-shot effect marks itself from its end callback, so it goes one
// frame after its last frame.
//
// Appearance: a tint colour (the node colour), its own alpha (0-255, not combined with the
// parents' cascaded opacity), and the quality level: effect parts are built (through the
// EffectManager) only when it is above 1; a change applies from the next play.
namespace ss {

class Player : public engine::Node {
public:
    using PlayEndCallback = std::function<void(Player*)>;
    using UserDataCallback = std::function<void(Player*, const UserData&)>;

    [[nodiscard]] static Player* create(ResourceManager* resourceManager = ResourceManager::getInstance());
    ~Player() override;
    [[nodiscard]] bool init() override;

    ResourceManager* getResourceManager() const { return resourceManager_; }

    // Selects registered data by name; an unknown name is logged, and plays fail until a known one
    // is set.
    void setData(const std::string& dataName);
    const std::string& getPlayDataName() const { return dataName_; }

    // Plays "pack/animation" of the data from startFrame (clamped); loop count 0 repeats for ever,
    // n plays n rounds. An unknown animation is logged and leaves the player stopped, with no names.
    void play(const std::string& packAndAnimation, int loopCount = 0, int startFrame = 0);
    void play(const std::string& pack, const std::string& animation, int loopCount, int startFrame);
    // Holds / continues the animation (the node's own actions and update go on; Node::pause() is
    // the node's).
    void pause() { playback_.pause(); }
    void resume() { playback_.resume(); }
    void stop();
    // Started, not stopped, not ended, not paused.
    bool isPlaying() const { return playback_.isPlaying() && !playback_.isPaused(); }
    bool isPaused() const { return playback_.isPaused(); }

    int getFrameNo() const { return playback_.getFrameNo(); }
    // Hand-stepping: moves the playhead (clamped to the animation); reports nothing.
    void setFrameNo(int frame) {
        playback_.setFrameNo(frame);
        refreshParts();
    }
    // The frame count of the animation; 0 when none is set.
    int getMaxFrame() const { return playback_.getMaxFrame(); }
    const std::string& getPlayPackName() const { return packName_; }
    const std::string& getPlayAnimeName() const { return animeName_; }
    int getLoopCount() const { return playback_.loopCount(); }
    int getStartFrame() const { return startFrame_; }

    using engine::Node::setColor;
    void setColor(int r, int g, int b);
    void setAlpha(int alpha);
    int getAlpha() const { return alpha_; }
    void setQualityLevel(int level) { qualityLevel_ = level; }
    int getQualityLevel() const { return qualityLevel_; }
    // The effect parts built for the current play.
    int getBuiltEffectPartCount() const { return builtEffects_; }

    // The pack of the current play (null when none plays) and each of its parts' state on the
    // playhead's frame, in the pack's part order; kept up to date as the player advances.
    const AnimationPackData* getPlayPack() const { return pack_; }
    const std::vector<PartState>& getPartStates() const { return partStates_; }

    // Replaces the previous callback; an empty function removes it.
    void setPlayEndCallback(PlayEndCallback callback) { playEndCallback_ = std::move(callback); }
    bool hasPlayEndCallback() const { return static_cast<bool>(playEndCallback_); }
    void setUserDataCallback(UserDataCallback callback) { userDataCallback_ = std::move(callback); }
    bool hasUserDataCallback() const { return static_cast<bool>(userDataCallback_); }

    void markForRemoval() { markedForRemoval_ = true; }
    bool isMarkedForRemoval() const { return markedForRemoval_; }

    void update(float dt) override;

private:
    Player() = default;
    void releaseEffects();
    void refreshParts();

    ResourceManager* resourceManager_ = nullptr;
    std::string dataName_;
    std::string packName_;
    std::string animeName_;
    int startFrame_ = 0;
    AnimationPlayback playback_;
    const AnimationPackData* pack_ = nullptr;
    std::vector<PartState> partStates_;
    const AnimationData* statesOf_ = nullptr;  // the animation and frame partStates_ were worked out for
    int statesFrame_ = -1;
    int alpha_ = 255;
    int qualityLevel_ = 0;
    int builtEffects_ = 0;
    PlayEndCallback playEndCallback_;
    UserDataCallback userDataCallback_;
    bool markedForRemoval_ = false;
};

}  // namespace ss
