/*
 * Checks a character through a toy subclass: animation and orbit timeline stepped by hand, world
 * points read from its layout, saved animation frames, and the two kinds of ownership. Characters
 * are built from a layout file and, where the scene matters, added to the fixture's layer.
 * Stepping reads the director's animation interval, so the tests set it before each step. The
 * ownership tests follow a destroyed flag while they drop the shared reference, the autorelease
 * pool's hold and the layer's hold in turn.
 */
#include <gtest/gtest.h>

#include "tests/support/CharacterTestSupport.h"

namespace {

using battletest::ToyCharacter;
using Ownership = ToyCharacter::Ownership;

class CharacterTest : public battletest::CharacterTest {};

TEST_F(CharacterTest, IdleAnimationStepsByHandAtTheFrameInterval) {
    auto chara = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb");
    ASSERT_TRUE(chara);
    layer->addChild(chara.get());
    struct Case {
        float interval;
        const char* animation;
        int from;
        int to;
    };
    // A step moves on by the interval times 60 frames: 2 at 1/30 s, 4 at 1/15 s and 1 at 1/60 s.
    // wait_0 wraps after 40 frames, so 39 + 2 = 41 becomes 1 and 39 + 1 = 40 becomes 0.
    const Case cases[] = {
        {1.0f / 30.0f, "ani_chara_test/wait_0", 39, 1},  {1.0f / 15.0f, "ani_chara_test/wait_0", 37, 1},
        {1.0f / 30.0f, "ani_chara_test/wait_0", 10, 12}, {1.0f / 15.0f, "ani_chara_test/wait_0", 35, 39},
        {1.0f / 60.0f, "ani_chara_test/wait_0", 39, 0},  {1.0f / 30.0f, "ani_chara_test/still", 0, 0},
    };
    for (const Case& c : cases) {
        engine::Director::getInstance()->setAnimationInterval(c.interval);
        chara->ssPlay(c.animation, 0, c.from);
        ASSERT_EQ(chara->getSSCurrentFrame(), c.from);
        chara->ssStep();
        EXPECT_EQ(chara->getSSCurrentFrame(), c.to) << c.animation << " from " << c.from << " at " << c.interval;
        // The player stays paused after a step, so that only ssStep moves it.
        EXPECT_TRUE(chara->getSSPlayer()->isPaused());
    }
    // The played name is split at the slash into pack and animation; the last case above played
    // "still".
    EXPECT_EQ(chara->getSSPackName(), "ani_chara_test");
    EXPECT_EQ(chara->getSSAnimeName(), "still");
}

TEST_F(CharacterTest, OrbitTimelineStepsByHandAndWrapsPastItsEnd) {
    auto chara = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb");
    layer->addChild(chara.get());
    stepFrames(1);  // the timeline action starts on its node
    engine::TimelineAction* orbit = chara->getOrbitTimeline();
    ASSERT_NE(orbit, nullptr);
    struct Case {
        float interval;
        int from;
        int to;
    };
    // The same frames per step as the animation, on a timeline that wraps at 60: 58 + 2 becomes 0
    // and 57 + 4 becomes 1.
    const Case cases[] = {{1.0f / 30.0f, 58, 0}, {1.0f / 30.0f, 10, 12}, {1.0f / 15.0f, 57, 1}, {1.0f / 15.0f, 30, 34}};
    for (const Case& c : cases) {
        engine::Director::getInstance()->setAnimationInterval(c.interval);
        orbit->gotoFrameAndPause(c.from);
        chara->stepOrbit();
        EXPECT_EQ(orbit->getCurrentFrame(), c.to) << c.from << " at " << c.interval;
        EXPECT_FALSE(orbit->isPlaying());
    }
    // Stepped by hand only: frames of the engine leave it where it is.
    engine::Director::getInstance()->setAnimationInterval(1.0f / 30.0f);
    // One step takes 14 to 16, and the five engine frames after it must add nothing.
    orbit->gotoFrameAndPause(14);
    chara->stepOrbit();
    stepFrames(5);
    EXPECT_EQ(orbit->getCurrentFrame(), 16);
    // Frame 16 of the "move" track: x = 30 * 16 / 30, applied to the node.
    EXPECT_FLOAT_EQ(chara->getFootPosition()->x, 16.0f);
}

TEST_F(CharacterTest, PointsAreWorldPositionsOrNone) {
    auto chara = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb");
    layer->addChild(chara.get());
    // The results are this position plus the offsets in the layout: (40, 60) for attack, (0, 50)
    // for hit, (0, 120) for the HP bar and none for the foot.
    chara->setPosition(100.0f, 200.0f);
    ASSERT_TRUE(chara->getAttackPosition());
    EXPECT_EQ(*chara->getAttackPosition(), engine::Vec2(140.0f, 260.0f));
    EXPECT_EQ(*chara->getHitPosition(), engine::Vec2(100.0f, 250.0f));
    EXPECT_EQ(*chara->getHpBarPosition(), engine::Vec2(100.0f, 320.0f));
    EXPECT_EQ(*chara->getFootPosition(), engine::Vec2(100.0f, 200.0f));

    // A point that lost its parent has no position any more.
    chara->orbit->getChildByName("dmg")->removeFromParent();
    // Losing one point leaves the others usable, so a caller has to test each result before
    // reading it.
    EXPECT_FALSE(chara->getHitPosition());
    EXPECT_TRUE(chara->getAttackPosition());

    // A layout without the points.
    auto bare = ToyCharacter::create(Ownership::Retained, "orbit_no_points.csb");
    ASSERT_TRUE(bare);
    EXPECT_TRUE(bare->getFootPosition());
    EXPECT_FALSE(bare->getAttackPosition());
    EXPECT_FALSE(bare->getHitPosition());
    EXPECT_FALSE(bare->getHpBarPosition());
    EXPECT_EQ(bare->getOrbitTimeline(), nullptr);
    // The layout has no timeline, and the call must accept that.
    bare->stepOrbit();  // nothing to step
}

TEST_F(CharacterTest, AnimationFileNamesTheDataAndOtherPathsLeaveAnEmptyPlayer) {
    // Set before the character is created, because its player is expected to carry this quality
    // level from the start.
    SaveDataManager::getInstance()->setEffectLevel(1);
    auto chara = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb");
    EXPECT_EQ(chara->getDataName(), "chara_test");
    EXPECT_EQ(chara->getSSPlayer()->getPlayDataName(), "chara_test");
    EXPECT_EQ(chara->getSSPlayer()->getQualityLevel(), 1);

    // A path that does not end in .ssbp loads no data, but the player still exists, so later calls
    // need no null check.
    auto empty = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb", "spritestudio/chara_test.png");
    ASSERT_NE(empty->getSSPlayer(), nullptr);
    EXPECT_NE(empty->getSSPlayer()->getParent(), nullptr) << "attached all the same";
    EXPECT_EQ(empty->getDataName(), "");
    empty->ssPlay("ani_chara_test/wait_0", 0, 0);
    EXPECT_EQ(empty->getSSAnimeName(), "");
    empty->ssStep();  // no animation: only paused
    EXPECT_EQ(empty->getSSCurrentFrame(), 0);
}

TEST_F(CharacterTest, SavedFramesKeepTheLastValuePerName) {
    auto chara = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb");
    // A name that was never saved reads as frame 0.
    EXPECT_EQ(chara->loadSSCurrentFrame("ani_chara_test/wait_0"), 0);
    chara->saveSSCurrentFrame("ani_chara_test/wait_0", 12);
    chara->saveSSCurrentFrame("ani_chara_test/wait_0", 31);
    chara->saveSSCurrentFrame("ani_chara_test/still", 3);
    EXPECT_EQ(chara->loadSSCurrentFrame("ani_chara_test/wait_0"), 31);
    EXPECT_EQ(chara->loadSSCurrentFrame("ani_chara_test/still"), 3);
}

TEST_F(CharacterTest, RetainedCharacterLivesWhileReferencedOrInTheSceneGraph) {
    bool destroyed = false;
    auto chara = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb", "chara_test.ssbp", &destroyed);
    // Clearing the pool drops its hold, so the count that remains is that of the shared reference
    // alone.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(chara->getReferenceCount(), 1u) << "the creation reference belongs to the shared reference";
    layer->addChild(chara.get());
    chara.reset();
    stepFrames(1);
    EXPECT_FALSE(destroyed) << "the scene graph still holds it";
    layer->removeAllChildren();
    EXPECT_TRUE(destroyed);

    destroyed = false;
    auto unreferenced = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb", "chara_test.ssbp", &destroyed);
    // Here the pool has not been cleared yet, so dropping the shared reference does not destroy
    // the character at once.
    unreferenced.reset();
    EXPECT_FALSE(destroyed) << "the autorelease pool holds it until the end of the frame";
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_TRUE(destroyed);
}

TEST_F(CharacterTest, RemovingCharacterLeavesTheFieldWithItsLastReference) {
    bool destroyed = false;
    auto enemy = ToyCharacter::create(Ownership::Removing, "orbit_chara.csb", "chara_test.ssbp", &destroyed);
    layer->addChild(enemy.get());
    // Two whole frames show that it survives as long as the shared reference exists.
    stepFrames(2);
    EXPECT_FALSE(destroyed);
    std::weak_ptr<CharacterBase> weak = enemy;
    // Unlike a retained character, this one is taken off the layer when the last shared reference
    // goes, although the layer still held it.
    enemy.reset();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
