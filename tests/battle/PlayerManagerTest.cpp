// The player manager: the player's place on the field, the learned skills it registers, the shot
// frames it keeps, and a tap's shot from the fire to the hit with its achievements and damage log.
#include <gtest/gtest.h>

#include <random>

#include "engine/input/Touch.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/battle/Calc.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/core/SaveDataManager.h"
#include "tests/battle/PlayerTestSupport.h"

namespace {

using playertest::BigInt;
using playertest::PlayerTest;

// Exercises the player manager through the PlayerTest fixture, from placing the player to the
// bookkeeping after a hit. Save data and the skill manager are shared singletons, so a skill level
// is either written before start() or followed by updatePlayerSkills(). Taps go in through
// player->attack, and battleFrame() moves the shots on until the enemy records them. The expected
// damage and critical flags are worked out separately, from a generator with the same seed and
// from Calc::playerAtk.
TEST_F(PlayerTest, TheManagerPlacesThePlayerOnTheBattleLayer) {
    start();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getParent(), layer);
    EXPECT_FLOAT_EQ(player->getPosition().x, 266.0f);
    EXPECT_FLOAT_EQ(player->getPosition().y, 230.0f);
    EXPECT_FLOAT_EQ(player->getAnchorPoint().x, 0.5f);
    EXPECT_FLOAT_EQ(player->getAnchorPoint().y, 0.0f);
    EXPECT_FLOAT_EQ(player->getScale(), 0.85f);
    const float height = engine::Director::getInstance()->getVisibleSize().height;
    // The order is the visible height minus the player's y, so a node placed lower on the field
    // gets a greater order.
    EXPECT_EQ(player->getLocalZOrder(), static_cast<int>(height - 230.0f));

    engine::Touch touch(1, engine::Vec2(266, 260));
    EXPECT_FALSE(manager->onTouchBegan(&touch)) << "the player manager never captures a touch";
}

TEST_F(PlayerTest, UpdatePlayerSkillsRegistersTheLearnedLevelsInIdOrder) {
    start();
    EXPECT_TRUE(PlayerSkillManager::getInstance()->getSkillEntities().empty()) << "every skill at level 0";

    SaveDataManager* save = SaveDataManager::getInstance();
    // The value comes before the id: this stores level 1 for skill 3. Skill 3 is written before
    // skill 2 so that the ascending result can't come from the order of writing.
    save->setWithId("player_skill_level_", 1, 3);
    save->setWithId("player_skill_level_", 1, 2);
    manager->updatePlayerSkills();
    std::vector<PlayerSkillEntity> registered = PlayerSkillManager::getInstance()->getSkillEntities();
    ASSERT_EQ(registered.size(), 2u);
    EXPECT_EQ(registered[0].skill_id, 2);
    EXPECT_EQ(registered[1].skill_id, 3);

    save->setWithId("player_skill_level_", 4, 2);  // a level without a row is left out
    // Skill 2 was registered by the previous update and has to disappear now, so an update
    // replaces the whole list instead of adding to it.
    manager->updatePlayerSkills();
    registered = PlayerSkillManager::getInstance()->getSkillEntities();
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0].skill_id, 3);
}

TEST_F(PlayerTest, TheShotFramesComeFromTheClassSheetsAndAreReleasedWithTheManager) {
    start();
    // This reference points into the manager and must not be used once the manager is reset below.
    const SpriteBullet::Frames& frames = manager->getBulletFrames();
    const std::vector<std::string> keys =
        Util::getSpriteSheetKeysFromPlist("lumaform/effect_attack/player_0_0/attack_0_1/images.plist");
    ASSERT_FALSE(keys.empty());
    ASSERT_EQ(frames.flight.size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(frames.flight[i], engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(keys[i]));
    EXPECT_TRUE(frames.criticalFlight.empty()) << "a sheet that is not there gives no frames";
    EXPECT_TRUE(frames.hit.empty());

    engine::SpriteFrame* frame = frames.flight[0];
    // The test's own retain keeps the frame alive after the manager is gone, so that its count can
    // still be read.
    frame->retain();
    const auto held = frame->getReferenceCount();
    manager->setBulletAnime();  // reloading keeps one retain per listed frame
    EXPECT_EQ(frame->getReferenceCount(), held);
    // The world has to let go of the manager too; otherwise the manager would outlive the reset
    // below and the count would stay at held.
    world->attachManagers({});
    player.reset();
    manager.reset();
    EXPECT_EQ(frame->getReferenceCount(), held - 1);
    frame->release();
}

TEST_F(PlayerTest, AShotCarriesTheTapDamageAndItsHitUpdatesTheAchievementsAndTheLog) {
    // The seed has to be set before start(), because the player's generator takes it once.
    entropy = 99;
    SaveDataManager::getInstance()->setWithId("player_skill_level_", 1, 3);
    start();
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(3, false));  // critical chance 0.5
    // With 2^200 health the enemy outlives all eight shots, so every hit lands on the same target.
    auto enemy = addEnemy(BigInt(1) << 200);
    PlayerAchievement* achievements = PlayerAchievement::getInstance();
    achievements->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_MAX_TAP_DAMAGE, 15);

    std::mt19937 expected(99);
    std::vector<bool> criticals;
    for (int tap = 0; tap < 8; ++tap) {
        criticals.push_back(Player::isCriticalRoll(0.5f, expected()));
        player->attack(false, nullptr);
    }
    int frames = 0;
    // Shots need time to fly. The cap of 120 frames ends the loop if one never lands, and the size
    // check after it then fails.
    while (enemy->hits.size() < criticals.size() && frames < 120) {
        battleFrame();
        ++frames;
    }
    ASSERT_EQ(enemy->hits.size(), criticals.size());
    int criticalCount = 0;
    BigInt highest = 15;
    for (std::size_t i = 0; i < criticals.size(); ++i) {
        const BigInt atk =
            Calc::playerAtk(player->getEntity(), PlayerSkillManager::getInstance()->getInEffectSkillEntities(),
                            NpcSkillManager::getInstance()->getSkillEntities(),
                            PlayerArtifact::getInstance()->getArtifactEntities(), criticals[i]);
        EXPECT_EQ(enemy->hits[i], atk) << "shot " << i;
        EXPECT_EQ(enemy->criticals[i], criticals[i]);
        criticalCount += criticals[i];
        if (atk > highest) highest = atk;
    }
    // Both kinds of hit must occur, or the comparisons above would not tell a critical shot from a
    // plain one.
    ASSERT_GT(criticalCount, 0);
    ASSERT_LT(criticalCount, 8);
    EXPECT_EQ(achievements->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_CRITICAL_TAPS), criticalCount);
    EXPECT_EQ(achievements->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_MAX_TAP_DAMAGE), highest);
    EXPECT_EQ(player->getDamageLogSize(), criticals.size());
}

}  // namespace
