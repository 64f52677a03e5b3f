#pragma once

#include <memory>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/Manager.h"
#include "game/battle/SpriteBullet.h"

class Player;

// The battle manager of the player character: creates the player at its place on the field, hands
// it the battle frame, keeps the frames of the player's shots loaded (the tap shots draw from them)
// and registers the player skills the user has learned.
class PlayerManager : public Manager, public std::enable_shared_from_this<PlayerManager> {
public:
    using BigInt = boost::multiprecision::cpp_int;

    // Creates the player at the saved level. Must not use World::getInstance (the world being built
    // is not published yet).
    PlayerManager();
    virtual ~PlayerManager();
    PlayerManager(const PlayerManager&) = delete;
    PlayerManager& operator=(const PlayerManager&) = delete;

    void run() override;
    bool onTouchBegan(engine::Touch* touch) override;
    void onTouchMoved(engine::Touch* touch) override;
    void onTouchEnded(engine::Touch* touch) override;
    void onFrame(float dt) override;

    const std::shared_ptr<Player>& getPlayer() const { return player; }
    BigInt getRealDps();
    void setTarget(std::weak_ptr<CharacterBase> target, bool automatic);
    void updatePlayerSkills();
    // Loads the six shot sheets of the chosen class and fills the frame lists from them.
    void setBulletAnime();

    const SpriteBullet::Frames& getBulletFrames() const { return frames; }

private:
    void releaseFrames();

    SpriteBullet::Frames frames;  // every listed frame retained
    std::shared_ptr<Player> player;
};
