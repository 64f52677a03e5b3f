/*
 * Fires tap shots from one toy character at another and steps the scene until they land, checking
 * speed, damage, the hit callback and the sprites' clean-up. The fixture lends its frame lists to
 * SpriteBullet through a global frame source, and a shot picks them up when it is created. From
 * there the shot runs by itself once it is on the layer: it flies, hits, plays its hit frames and
 * leaves its parent.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/SpriteFrame.h"
#include "game/battle/SpriteBullet.h"
#include "game/core/Util.h"
#include "tests/support/CharacterTestSupport.h"

namespace {

using battletest::ToyCharacter;
using Ownership = ToyCharacter::Ownership;

// Tap shots with frame lists of 3 (flight), 4 (muzzle) and 5 (hit) frames.
class TapShotTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        Util::seedRandom(11);
        // Twelve frames cover 3 + 4 + 5. The retain on each one keeps it alive across stepped
        // frames and is paired with the release in TearDown.
        for (int i = 0; i < 12; ++i) {
            engine::SpriteFrame* frame = engine::SpriteFrame::create(nullptr, engine::Rect(0, 0, 8, 8));
            frame->retain();
            owned.push_back(frame);
        }
        frames.flight = {owned[0], owned[1], owned[2]};
        frames.muzzle = {owned[3], owned[4], owned[5], owned[6]};
        frames.hit = {owned[7], owned[8], owned[9], owned[10], owned[11]};
        SpriteBullet::setFrameSource([this]() { return &frames; });
        shooter = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb");
        layer->addChild(shooter.get());
        target = ToyCharacter::create(Ownership::Removing, "orbit_chara.csb");
        target->setPosition(40.0f, 350.0f);
        layer->addChild(target.get());
    }
    void TearDown() override {
        // The source hands out a pointer into this fixture, so it is cleared before the frames it
        // lists are released.
        SpriteBullet::setFrameSource({});
        for (auto* frame : owned) frame->release();
        CharacterTest::TearDown();
    }

    std::vector<engine::SpriteFrame*> owned;
    SpriteBullet::Frames frames;
    std::shared_ptr<ToyCharacter> shooter;
    std::shared_ptr<ToyCharacter> target;
};

TEST_F(TapShotTest, FliesAt800WhateverTheIdAndHitsOnce) {
    SpriteBullet* shot = SpriteBullet::create(5001, shooter, target, false, true);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getBulletId(), 0);
    EXPECT_FLOAT_EQ(shot->getSpeed(), 800.0f);
    std::vector<BulletBase::BigInt> callbacks;
    shot->setHitCallback([&](const BulletBase::BigInt& dealt) { callbacks.push_back(dealt); });
    layer->addChild(shot, 8000);
    ASSERT_NE(shot->getMuzzleSprite(), nullptr);
    EXPECT_EQ(shot->getMuzzleSprite()->getParent(), shooter.get());
    // The shot removes itself from the layer after its hit frames. This extra reference keeps it
    // readable until the release at the end.
    shot->retain();

    stepFrames(1);
    const engine::Vec2 afterOne = shot->getWorldPosition();
    EXPECT_NEAR(std::hypot(afterOne.x - 40.0f, afterOne.y - 60.0f), 800.0f / 30.0f, 0.01f);
    // Starts at 1 for the frame already stepped. The nodes are 290 apart and a frame covers 800 /
    // 30 = 26.7, so about 11 frames are expected; the bound of 60 only stops a shot that never
    // hits.
    int frames = 1;
    while (!shot->isHitStarted() && frames < 60) {
        stepFrames(1);
        ++frames;
    }
    EXPECT_TRUE(shot->isHitStarted());
    EXPECT_LE(frames, 15);
    EXPECT_EQ(callbacks, std::vector<BulletBase::BigInt>{10});
    ASSERT_EQ(target->damages.size(), 1u);
    EXPECT_EQ(shot->getMuzzleSprite()->getParent(), nullptr) << "four muzzle frames have played";

    stepFrames(10);  // five hit frames, then it removes itself
    EXPECT_EQ(shot->getParent(), nullptr);
    EXPECT_EQ(target->damages.size(), 1u);
    EXPECT_EQ(callbacks.size(), 1u);
    shot->release();
}

TEST_F(TapShotTest, TapAtADyingEnemyStillCallsBackWithTheFullDamage) {
    // The target refuses the hit, so the 20 seen by the callback is the shot's own critical
    // damage, not health lost.
    target->takesDamage = false;
    target->hp = 0;
    SpriteBullet* shot = SpriteBullet::create(0, shooter, target, true, true);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getDamage(), 20);
    std::vector<BulletBase::BigInt> callbacks;
    shot->setHitCallback([&](const BulletBase::BigInt& dealt) { callbacks.push_back(dealt); });
    layer->addChild(shot, 8000);
    stepFrames(30);
    EXPECT_EQ(callbacks, std::vector<BulletBase::BigInt>{20});
    EXPECT_EQ(target->deaths, 0) << "a refused hit makes no death check";
}

TEST_F(TapShotTest, WithoutFramesTheShotStillFliesAndHits) {
    SpriteBullet::setFrameSource({});
    SpriteBullet* shot = SpriteBullet::create(0, shooter, target, false, true);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getMuzzleSprite(), nullptr);
    layer->addChild(shot, 8000);
    stepFrames(30);
    EXPECT_EQ(target->damages.size(), 1u);
    // Only the shooter and the target remain, which shows that a shot without hit frames still
    // removes itself.
    EXPECT_EQ(layer->getChildrenCount(), 2u);
}

}  // namespace
