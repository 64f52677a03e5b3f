// The player's states: taps ignored before the first wait, the attack animation and the shot of
// every tap, the return to the idle animation at the frame where it was left.
#include <gtest/gtest.h>

#include "game/core/SaveDataManager.h"
#include "tests/battle/PlayerTestSupport.h"

namespace {

using playertest::BigInt;
using playertest::PlayerTest;

// Follows the player's state by class name while taps and frames go in. PlayerStateNone swallows
// taps until manager->run() enters PlayerStateWait; from there a tap with an enemy present enters
// PlayerStateAttacked and fires at once, and the end of the last attack animation leads back to
// waiting. The idle frame is remembered across the attacks. The selected class is saved before
// start(), since it decides the animation pack.
TEST_F(PlayerTest, BeforeRunTapsReachTheNoneStateAndAreIgnored) {
    createManager();
    addEnemy(1000000);
    player->attack(false, nullptr);
    EXPECT_EQ(stateName(), "PlayerStateNone");
    EXPECT_EQ(shotsOnField(), 0);
    EXPECT_EQ(player->getSSAnimeName(), "");
    manager->run();
    EXPECT_EQ(stateName(), "PlayerStateWait");
    EXPECT_EQ(player->getSSPackName() + "/" + player->getSSAnimeName(), "ani_ch_player_0_0/wait_0");
}

class PlayerClassTest : public PlayerTest, public ::testing::WithParamInterface<int> {};

TEST_P(PlayerClassTest, TapsDuringAnAttackRestartItAndTheIdleFrameResumesAfterTheLast) {
    const int soldierClass = GetParam();
    SaveDataManager::getInstance()->set("selected_player_number", soldierClass);
    start();
    ASSERT_TRUE(player);
    const std::string pack = "ani_ch_player_" + std::to_string(soldierClass) + "_0";
    EXPECT_EQ(player->getSSPackName(), pack);
    addEnemy(BigInt(1) << 200);
    // Five frames bring the idle animation to frame 10, so resuming there can be told from
    // restarting at 0.
    for (int i = 0; i < 5; ++i) battleFrame();
    const int idleFrame = player->getSSCurrentFrame();
    EXPECT_EQ(idleFrame, 10) << "two idle frames per 1/30-s battle frame";

    for (int tap = 1; tap <= 3; ++tap) {
        player->attack(false, nullptr);
        EXPECT_EQ(stateName(), "PlayerStateAttacked");
        EXPECT_EQ(player->getSSPackName() + "/" + player->getSSAnimeName(), pack + "/attack_0");
        EXPECT_EQ(player->getSSCurrentFrame(), 0) << "tap " << tap;
        EXPECT_EQ(shotsOnField(), tap) << "every tap fires its own shot at once";
        // Two frames are too few for the attack to end, so the next tap interrupts a running
        // animation.
        battleFrame();
        battleFrame();
        EXPECT_EQ(stateName(), "PlayerStateAttacked") << "the replaced attack's end does not bring the idle back";
    }
    int frames = 0;
    // The limit of 60 frames stops the wait if the idle state never returns.
    while (stateName() != "PlayerStateWait" && frames < 60) {
        battleFrame();
        ++frames;
    }
    ASSERT_EQ(stateName(), "PlayerStateWait");
    EXPECT_GT(frames, 0);
    EXPECT_EQ(player->getSSAnimeName(), "wait_0");
    EXPECT_EQ(player->getSSCurrentFrame(), idleFrame) << "the idle animation continues where it was left";
    battleFrame();
    EXPECT_EQ(player->getSSCurrentFrame(), idleFrame + 2);
}

INSTANTIATE_TEST_SUITE_P(SoldierClasses, PlayerClassTest, ::testing::Values(0, 3));

TEST_F(PlayerTest, AnUnknownSoldierClassUsesTheAnimationsOfClassZero) {
    SaveDataManager::getInstance()->set("selected_player_number", 7);
    start();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getSSPackName(), "ani_ch_player_0_0");
    // The static lookup is asked without the player and has to fall back to class 0 by itself.
    EXPECT_EQ(PlayerState::attackAnimation(), "ani_ch_player_0_0/attack_0");
}

}  // namespace
