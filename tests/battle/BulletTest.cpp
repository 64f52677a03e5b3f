/*
 * Flies bullets between two toy characters on a layer, one frame at a time, and checks what the
 * target, the hit callback and the scene graph saw. The fixture writes the bullet rows and places
 * shooter and target; fire() makes a shot, collects its callback values in callbacks and hands the
 * bullet to the layer. stepFrames then drives flight, arrival and removal, and the tests read the
 * target's recorded hits and deaths. A test that reads a bullet or muzzle effect after it may have
 * left the scene must retain it first and release it at the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/battle/AreaBullet.h"
#include "game/battle/Bullet.h"
#include "game/core/Util.h"
#include "tests/support/CharacterTestSupport.h"

namespace {

using battletest::ToyCharacter;
using Ownership = ToyCharacter::Ownership;
using kvlma::test::MasterDataFixture;

// Bullet 1 flies at 300 points per second with effects; bullet 2 is an area shot at 600.
class BulletTest : public battletest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        writeMasterData(MasterDataFixture().table("bullets",
                                                  "id,area,resource,anime_name,se_fire,se_hit,pixel_per_sec\n"
                                                  "1,0,bullet_test.ssbp,bullet_test,,,300\n"
                                                  "2,1,bullet_test.ssbp,bullet_test,,,600\n"));
        // A fixed seed repeats the same random draws in each run, so a result that depends on them
        // does not vary.
        Util::seedRandom(7);
        shooter = ToyCharacter::create(Ownership::Retained, "orbit_chara.csb");
        layer->addChild(shooter.get());  // attack point (40, 60)
        // Removing ownership lets a test destroy the target in mid-flight by dropping its shared
        // reference; targetDestroyed records that it happened.
        target = ToyCharacter::create(Ownership::Removing, "orbit_chara.csb", "chara_test.ssbp", &targetDestroyed);
        target->setPosition(40.0f, 350.0f);  // hit point (40, 400)
        layer->addChild(target.get());
    }

    // Fires a bullet at the target, counting callback calls; the bullet joins the layer.
    Bullet* fire(int id = 1, bool critical = false) {
        // The returned pointer is not owned by the caller: once the layer lets go of the bullet it
        // may be freed. Null means the shot was refused, and then nothing joins the layer.
        Bullet* bullet = Bullet::create(id, shooter, target, critical, false);
        if (!bullet) return nullptr;
        bullet->setHitCallback([this](const BulletBase::BigInt& dealt) { callbacks.push_back(dealt); });
        layer->addChild(bullet, 8000);
        return bullet;
    }

    std::shared_ptr<ToyCharacter> shooter;
    std::shared_ptr<ToyCharacter> target;
    bool targetDestroyed = false;
    std::vector<BulletBase::BigInt> callbacks;
};

TEST_F(BulletTest, FliesAtItsSpeedAndDeliversTheDamageFixedWhenFiredOnce) {
    Bullet* bullet = fire(1, true);
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->getDamage(), 20) << "critical attack of the shooter";
    // Damage is read from the shooter when the bullet is created, so the hit below must still be
    // 20.
    shooter->atk = 500;  // a boost that ends (or starts) in flight changes nothing
    EXPECT_EQ(bullet->getPosition(), engine::Vec2(40.0f, 60.0f));
    ASSERT_NE(bullet->getMuzzleEffect(), nullptr);
    EXPECT_EQ(bullet->getMuzzleEffect()->getParent(), shooter.get());
    EXPECT_EQ(bullet->getMuzzleEffect()->getLocalZOrder(), -1);
    // The bullet leaves the layer after its hit effect, but its parent is still read after that;
    // the release at the end balances this.
    bullet->retain();

    engine::Vec2 last = bullet->getWorldPosition();
    int frames = 0;
    // The limit of 200 frames ends the loop even if the bullet never arrives.
    while (target->damages.empty() && frames < 200) {
        stepFrames(1);
        ++frames;
        engine::Vec2 now = bullet->getWorldPosition();
        // The full step of 300 / 30 = 10 points holds only outside the hit box; the step that ends
        // inside it may be cut short.
        if (target->damages.empty() && !bullet->getHitBox().containsPoint(now)) {
            EXPECT_NEAR(std::hypot(now.x - last.x, now.y - last.y), 10.0f, 0.01f) << "300 points/s at 1/30 s";
        }
        last = now;
    }
    // About 340 points at 10 per frame, then the arrival frame.
    EXPECT_GE(frames, 33);
    // 340 / 10 gives 34 frames, the arrival frame makes 35, and one more is allowed.
    EXPECT_LE(frames, 36);
    ASSERT_EQ(target->damages.size(), 1u);
    EXPECT_EQ(target->damages[0].amount, 20);
    EXPECT_TRUE(target->damages[0].critical);
    EXPECT_EQ(callbacks, std::vector<BulletBase::BigInt>{20});
    EXPECT_EQ(bullet->getRotation(), 0.0f);
    EXPECT_TRUE(bullet->getStateFlags() & BulletBase::ARRIVED);
    EXPECT_EQ(bullet->getMuzzleEffect(), nullptr) << "the 6-frame muzzle ended long before";

    stepFrames(30);  // the hit effect plays out, then the bullet goes
    EXPECT_EQ(bullet->getParent(), nullptr);
    // Both counts are read again after the bullet has gone, to show that its last frames deliver
    // nothing a second time.
    EXPECT_EQ(target->damages.size(), 1u);
    EXPECT_EQ(callbacks.size(), 1u);
    EXPECT_EQ(target->hp, 80);
    EXPECT_EQ(target->deaths, 0);
    bullet->release();
}

TEST_F(BulletTest, StepThatWouldOvershootStopsOnePointInsideTheFarEdge) {
    SaveDataManager::getInstance()->setEffectLevel(0);
    // An area shot keeps its target point (40, 400): the box is x 30..50, y 390..410. Without a row
    // it flies at 800 points per second, 26.67 points per 1/30-s step.
    AreaBullet* bullet = AreaBullet::createWith(0, shooter, {40.0f, 400.0f}, {}, false, false, 1.0f);
    ASSERT_NE(bullet, nullptr);
    layer->addChild(bullet);
    EXPECT_FLOAT_EQ(bullet->getSpeed(), 800.0f);
    struct Case {
        engine::Vec2 from;
        engine::Vec2 expected;
        float rotation;
    };
    // One step is 800 / 30 = 26.67 points. From y = 385 it would end at 411.67, past the edge at
    // 410, so the bullet stops at 409; from x = 55 it would end at 28.33, past 30, so it stops at
    // 31. Rotation is 0 for up, 90 for right, -90 for left and 180 for down.
    const Case cases[] = {
        {{40.0f, 375.0f}, {40.0f, 401.66667f}, 0.0f},  // lands inside: unchanged
        {{40.0f, 385.0f}, {40.0f, 409.0f}, 0.0f},      // up past 410
        {{40.0f, 415.0f}, {40.0f, 391.0f}, 180.0f},    // down past 390
        {{25.0f, 400.0f}, {49.0f, 400.0f}, 90.0f},     // right past 50
        {{55.0f, 400.0f}, {31.0f, 400.0f}, -90.0f},    // left past 30
    };
    for (const Case& c : cases) {
        // The start point and the step time are passed in, so the cases do not depend on each
        // other or on engine frames.
        bullet->calcBulletAngle(c.from, 1.0f / 30.0f);
        EXPECT_NEAR(bullet->getPosition().x, c.expected.x, 1e-3) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(bullet->getPosition().y, c.expected.y, 1e-3) << c.from.x << "," << c.from.y;
        EXPECT_NEAR(bullet->getRotation(), c.rotation, 1e-3);
    }
}

TEST_F(BulletTest, TargetThatDiesInFlightTakesNoDamageAndTheBulletGoesAtTheLastPoint) {
    Bullet* bullet = fire(1);
    bullet->retain();
    // Ten frames cover about 100 of the 340 points, so the bullet is still on its way when the
    // target dies.
    stepFrames(10);
    // The aim is copied before the target goes, as the hit point can no longer be asked for
    // afterwards.
    const engine::Vec2 aimed = bullet->getTargetPoint();
    EXPECT_EQ(aimed, engine::Vec2(40.0f, 400.0f) + bullet->getAimOffset());
    target.reset();  // removed from the field and destroyed
    EXPECT_TRUE(targetDestroyed);
    // About 240 points remain, or 24 frames; 40 leave time for the arrival and the removal.
    stepFrames(40);
    EXPECT_EQ(bullet->getParent(), nullptr);
    EXPECT_TRUE(bullet->getHitBox().containsPoint(bullet->getPosition())) << "flew on to the last point";
    // Unlike a refused hit, a target that no longer exists produces no callback.
    EXPECT_TRUE(callbacks.empty());
    bullet->release();
}

TEST_F(BulletTest, RefusedDamageStillCallsBackAndLethalDamageKillsOnce) {
    // The toy still records a refused hit in damages, so the bullet's attempt can be counted.
    target->takesDamage = false;
    fire(1);
    stepFrames(60);
    EXPECT_EQ(target->damages.size(), 1u);
    EXPECT_EQ(target->deaths, 0) << "no death check after a refused hit";
    EXPECT_EQ(callbacks.size(), 1u);

    target->takesDamage = true;
    // With 10 HP the first bullet already brings the target to 0 and the second finds it there, so
    // both ask it to die.
    target->hp = 10;
    fire(1);
    fire(1);
    stepFrames(60);
    EXPECT_EQ(target->hp, 0);
    EXPECT_EQ(target->deaths, 2) << "each landed hit that leaves exactly 0 HP asks the target to die";
    // One call from the refused hit and two from the landed ones.
    EXPECT_EQ(callbacks.size(), 3u);
}

TEST_F(BulletTest, BulletRemovedBeforeItsMuzzleEndsTakesTheMuzzleWithIt) {
    // The target has no hit point: the bullet goes at its first update, the muzzle still playing.
    target->orbit->getChildByName("dmg")->removeFromParent();
    Bullet* bullet = fire(1);
    ASSERT_NE(bullet, nullptr);
    ss::Player* muzzle = bullet->getMuzzleEffect();
    ASSERT_NE(muzzle, nullptr);
    muzzle->retain();
    // Counted while the muzzle effect is still a child of the shooter, so its removal must lower
    // the count by one.
    const std::size_t shooterChildren = shooter->getChildrenCount();
    stepFrames(1);
    EXPECT_EQ(layer->getChildrenCount(), 2u) << "only the two characters are left";
    EXPECT_EQ(muzzle->getParent(), nullptr);
    EXPECT_EQ(shooter->getChildrenCount(), shooterChildren - 1);
    stepFrames(20);  // its end would have written to the freed bullet
    EXPECT_TRUE(callbacks.empty());
    muzzle->release();
}

TEST_F(BulletTest, ShooterWithoutAttackPointOrGoneFiresNothing) {
    auto bare = ToyCharacter::create(Ownership::Retained, "orbit_no_points.csb");
    EXPECT_EQ(Bullet::create(1, bare, target, false, false), nullptr);
    std::weak_ptr<CharacterBase> gone;
    {
        // This is the only shared reference, so the weak pointer has expired once the block ends.
        auto brief = ToyCharacter::create(Ownership::Removing, "orbit_chara.csb");
        gone = brief;
    }
    EXPECT_EQ(Bullet::create(1, gone, target, false, false), nullptr);
    EXPECT_EQ(AreaBullet::createWith(2, gone, {0.0f, 0.0f}, {}, false, false, 1.0f), nullptr);
}

// A manager of living characters, as the battle managers answer getAliveCharacters.
struct ToyManager {
    std::vector<std::weak_ptr<CharacterBase>> alive;
    std::vector<std::weak_ptr<CharacterBase>> getAliveCharacters() const { return alive; }
};

TEST_F(BulletTest, AreaShotHitsEveryLivingCharacterOfItsManagerWithTheFullDamage) {
    shooter->atk = 1000;
    auto second = ToyCharacter::create(Ownership::Removing, "orbit_chara.csb");
    auto third = ToyCharacter::create(Ownership::Removing, "orbit_chara.csb");
    // Exactly the damage of the shot, so this character ends at 0 and must die, while the third
    // survives.
    second->hp = 2500;
    third->hp = 1'000'000;
    auto manager = std::make_shared<ToyManager>();
    // The second and third characters are never added to the layer: the manager's list, not the
    // scene, decides who is hit.
    manager->alive = {target, second, third};
    {
        auto gone = ToyCharacter::create(Ownership::Removing, "orbit_chara.csb");
        // The list keeps a weak entry whose character is destroyed at the end of the block; the
        // shot has to skip it.
        manager->alive.push_back(gone);
    }
    target->hp = 1'000'000;
    AreaBullet* bullet =
        AreaBullet::create(2, shooter, {266.0f, 250.0f}, std::weak_ptr<ToyManager>(manager), false, false, 2.5f);
    ASSERT_NE(bullet, nullptr);
    // 1000 attack times the factor 2.5.
    EXPECT_EQ(bullet->getDamage(), 2500);
    bullet->setHitCallback([this](const BulletBase::BigInt& dealt) { callbacks.push_back(dealt); });
    layer->addChild(bullet, 8000);
    stepFrames(60);
    for (const auto& hit : {target, second, third}) {
        ASSERT_EQ(hit->damages.size(), 1u);
        EXPECT_EQ(hit->damages[0].amount, 2500);
    }
    EXPECT_EQ(second->deaths, 1);
    EXPECT_EQ(third->deaths, 0);
    // One callback for the whole shot, with the damage of a single hit, not a sum or one call per
    // character.
    EXPECT_EQ(callbacks, std::vector<BulletBase::BigInt>{2500});

    // With its manager gone nobody is hit, but the shot still lands and calls back.
    AreaBullet* orphan =
        AreaBullet::create(2, shooter, {266.0f, 250.0f}, std::weak_ptr<ToyManager>(manager), false, false, 1.0f);
    orphan->setHitCallback([this](const BulletBase::BigInt& dealt) { callbacks.push_back(dealt); });
    layer->addChild(orphan, 8000);
    // This drops the only shared reference before the bullet's first step, so the weak one it was
    // given is empty on landing.
    manager.reset();
    stepFrames(60);
    EXPECT_EQ(target->damages.size(), 1u);
    EXPECT_EQ(callbacks, (std::vector<BulletBase::BigInt>{2500, 1000}));
}

}  // namespace
