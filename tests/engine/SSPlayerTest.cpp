#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/anim/EffectManager.h"
#include "engine/anim/Player.h"
#include "engine/anim/ResourceManager.h"
#include "engine/base/FileUtils.h"
#include "engine/loop/Director.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kvlma::test::stepFrames;
using ss::Player;

// The sample file as the game keeps it: "ani_kvl_fund_1/0" has 90 frames at 60 per second, user
// data 1 at frame 30 and 2, 7 at frame 45, and one effect part; "ani_ch_player_0_0/damage_0" has 3.
class SSPlayerTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        std::filesystem::create_directories(tempPath() / "spritestudio/effect_kvl");
        std::filesystem::copy_file(kvlma::test::fixturePath("engine/sample_anim.ssbp"),
                                   tempPath() / "spritestudio/effect_kvl/effect_kvl_fund_1.ssbp");
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
        ASSERT_EQ(ss::ResourceManager::getInstance()->addData("spritestudio/effect_kvl/effect_kvl_fund_1.ssbp"),
                  "effect_kvl_fund_1");
        layer_ = kvlma::test::runSceneWithLayer();
    }

    Player* makePlayer(const std::string& animation, int loops) {
        Player* player = Player::create();
        player->setData("effect_kvl_fund_1");
        player->play(animation, loops, 0);
        layer_->addChild(player);
        return player;
    }

    engine::Node* layer_ = nullptr;
};

TEST_F(SSPlayerTest, OneShotPlayEndsAfterItsFramesAtSixtyPerSecondWithUserDataOnTheWay) {
    Player* player = makePlayer("ani_kvl_fund_1/0", 1);
    EXPECT_EQ(player->getPlayPackName(), "ani_kvl_fund_1");
    EXPECT_EQ(player->getPlayAnimeName(), "0");
    EXPECT_EQ(player->getMaxFrame(), 90);
    std::vector<std::pair<std::uint64_t, int>> userData;  // (engine frame, integer)
    int ends = 0;
    player->setUserDataCallback([&](Player* p, const ss::UserData& data) {
        EXPECT_EQ(p, player);
        userData.emplace_back(engine::Director::getInstance()->getTotalFrames(), data.integer);
    });
    player->setPlayEndCallback([&](Player*) { ++ends; });

    // 1.5 s at 1/30 s per engine frame: frames 0..43 run, the 45th ends the play.
    stepFrames(44);
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(player->getFrameNo(), 88);
    stepFrames(1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->getFrameNo(), 89);  // rests on the last frame
    EXPECT_FALSE(player->isPlaying());
    // Frame 30 is reached 0.5 s in (engine frame 14), frame 45 at 0.75 s (engine frame 22, its
    // second half: the 23rd frame, index 22).
    EXPECT_EQ(userData, (std::vector<std::pair<std::uint64_t, int>>{{14, 1}, {22, 2}, {22, 7}}));
    stepFrames(10);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->getParent(), layer_);  // not marked: it stays
}

TEST_F(SSPlayerTest, EndCallbackMayPlayAgainAndReplaceItself) {
    Player* player = makePlayer("ani_ch_player_0_0/damage_0", 1);  // 3 frames: 0.05 s
    std::vector<std::string> log;
    player->setPlayEndCallback([&](Player* p) {
        log.push_back("end " + p->getPlayAnimeName());
        // As a medal flash does: once more for ever, with a new handler.
        p->setPlayEndCallback([&](Player*) { log.push_back("never"); });
        p->play("ani_kvl_fund_1/0", 0, 0);
    });
    stepFrames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"end damage_0"}));
    EXPECT_EQ(player->getPlayAnimeName(), "0");
    EXPECT_EQ(player->getLoopCount(), 0);
    EXPECT_TRUE(player->isPlaying());
    stepFrames(200);  // endless: no end
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(player->hasPlayEndCallback());
}

TEST_F(SSPlayerTest, StopPauseAndHandSteppingNeverEndAPlay) {
    Player* stopped = makePlayer("ani_ch_player_0_0/damage_0", 1);
    Player* stepped = makePlayer("ani_ch_player_0_0/damage_0", 1);
    int ends = 0;
    for (Player* p : {stopped, stepped}) p->setPlayEndCallback([&](Player*) { ++ends; });
    stopped->stop();
    stepped->pause();
    // Hand-stepping as an idle animation is advanced: past the end and round again.
    for (int i = 0; i < 10; ++i) {
        stepped->setFrameNo((stepped->getFrameNo() + 2) % stepped->getMaxFrame());
        stepped->pause();
        stepFrames(1);
    }
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(stopped->isPlaying());
    EXPECT_TRUE(stepped->isPaused());

    // Played later, the stopped one ends normally.
    stopped->play("ani_ch_player_0_0/damage_0", 1, 0);
    stepFrames(2);
    EXPECT_EQ(ends, 1);
}

TEST_F(SSPlayerTest, AMarkedPlayerLeavesItsParentOneFrameAfterItsEnd) {
    // What the game's helper does for one-shot effects: the end callback marks the player.
    Player* player = makePlayer("ani_ch_player_0_0/damage_0", 1);
    player->retain();
    player->setPlayEndCallback([](Player* p) { p->markForRemoval(); });
    stepFrames(2);  // 3 frames end in the second engine frame (0.05 s)
    EXPECT_TRUE(player->isMarkedForRemoval());
    EXPECT_EQ(player->getParent(), layer_);
    stepFrames(1);
    EXPECT_EQ(player->getParent(), nullptr);
    EXPECT_FALSE(player->isUpdateScheduled());  // removed with clean-up
    player->release();
}

TEST_F(SSPlayerTest, EffectsAreBuiltAboveQualityOneWithinTheBufferAndStepOncePerFrame) {
    auto* effects = ss::EffectManager::getInstance();
    effects->setBufferSize(1);
    Player* low = Player::create();
    low->setData("effect_kvl_fund_1");
    low->setQualityLevel(1);
    low->play("ani_kvl_fund_1/0", 1, 0);
    EXPECT_EQ(low->getBuiltEffectPartCount(), 0);
    Player* high = makePlayer("ani_kvl_fund_1/0", 1);
    EXPECT_EQ(high->getBuiltEffectPartCount(), 0);  // quality set after the play: from the next one
    high->setQualityLevel(2);
    high->play("ani_kvl_fund_1/0", 1, 0);
    EXPECT_EQ(high->getBuiltEffectPartCount(), 1);
    Player* crowded = Player::create();
    crowded->setData("effect_kvl_fund_1");
    crowded->setQualityLevel(2);
    crowded->play("ani_kvl_fund_1/0", 1, 0);
    EXPECT_EQ(crowded->getBuiltEffectPartCount(), 0);  // the buffer is full
    EXPECT_EQ(effects->getActiveEmitterCount(), 1);

    // The global step: once per frame, also when the game's scene calls it too.
    const auto before = effects->getStepCount();
    auto* scene = engine::Node::create();
    layer_->addChild(scene);
    scene->schedule([&](float dt) { effects->update(dt); }, 0.0f, "game scene");
    stepFrames(3);
    EXPECT_EQ(effects->getStepCount(), before + 3);
    EXPECT_NEAR(effects->getEmitterTime(), 3 * kvlma::test::kFrame, 1e-6);

    high->stop();
    EXPECT_EQ(effects->getActiveEmitterCount(), 0);
}

TEST_F(SSPlayerTest, UnknownDataAndAnimationsAreLoggedAndPlayNothing) {
    kvlma::test::LogCapture log;
    Player* player = Player::create();
    player->setData("no_such_data");
    EXPECT_TRUE(log.contains("no_such_data"));
    player->play("ani_kvl_fund_1/0", 1, 0);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->getMaxFrame(), 0);
    player->setData("effect_kvl_fund_1");
    player->play("ani_kvl_fund_1/missing", 1, 0);
    EXPECT_TRUE(log.contains("ani_kvl_fund_1/missing"));
    EXPECT_EQ(player->getPlayAnimeName(), "");
    layer_->addChild(player);
    stepFrames(2);
    EXPECT_EQ(player->getFrameNo(), 0);
}

}  // namespace
