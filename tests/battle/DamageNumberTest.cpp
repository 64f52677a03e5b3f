// The damage number a landed shot shows over an enemy: its look (critical or not), its motion
// (a tap's hop or the rise of other shots), and the hits that show none.
#include <gtest/gtest.h>

#include <random>

#include "game/battle/Bullet.h"
#include "game/battle/SpriteBullet.h"
#include "game/core/Define.h"
#include "game/widgets/NumberingUI.h"
#include "tests/support/EnemyTestSupport.h"

namespace {

using battletest::ToyCharacter;

// A waiting enemy of level 1 (HP 200, hit point from its orbit layout) and a shooter whose attack is
// 10 (20 when critical).
class DamageNumberTest : public enemytest::EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        shooter = ToyCharacter::create(ToyCharacter::Ownership::Retained, "orbit_chara.csb");
        layer->addChild(shooter.get());
        enemy = makeEnemy(1);
        ASSERT_NE(enemy, nullptr);
        enemy->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    }
    void TearDown() override {
        enemy.reset();
        shooter.reset();
        EnemyTest::TearDown();
    }

    // A shot at the enemy that the test lands by hand (it is never put on the field to fly).
    Bullet* fire(bool critical, bool tapShot) { return Bullet::create(1, shooter, enemy, critical, tapShot); }
    void land(bool critical, bool tapShot) {
        Bullet* bullet = fire(critical, tapShot);
        ASSERT_NE(bullet, nullptr);
        bullet->hit(enemy);
    }
    // The damage numbers the world was asked to show.
    std::vector<NumberingUI*> numbers() const {
        std::vector<NumberingUI*> found;
        for (const auto& [node, depth] : added)
            if (depth == Define::ZORDER_DAMAGE)
                if (auto* label = dynamic_cast<NumberingUI*>(node)) found.push_back(label);
        return found;
    }

    std::shared_ptr<ToyCharacter> shooter;
    std::shared_ptr<Enemy> enemy;
};

TEST_F(DamageNumberTest, LookAndMotionFollowTheCriticalAndTapFlags) {
    struct Case {
        bool critical;
        bool tapShot;
        const char* text;
        NumberImg glyphs;
        float spacing;
        float scale;
    };
    const Case cases[] = {
        {true, true, "-20", NUMBER_IMG_WAVE_TEXT, 17.0f, 1.04f},
        {false, true, "-10", NUMBER_IMG_GAME_FIELD_TEXT, 14.0f, 1.02f},
        {false, false, "-10", NUMBER_IMG_GAME_FIELD_TEXT, 14.0f, 1.02f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.critical ? "critical" : "normal") + (c.tapShot ? " tap" : " shot"));
        added.clear();
        enemy->setHp(200);
        const engine::Vec2 hitPoint = *enemy->getHitPosition();
        Bullet* bullet = fire(c.critical, c.tapShot);
        ASSERT_NE(bullet, nullptr);
        // The tap's sideways hop is the next draw of the shared generator.
        std::mt19937 next = *Util::getMt();
        const float hop = static_cast<float>(static_cast<int>(next() % 96) - 48);
        bullet->hit(enemy);

        ASSERT_EQ(numbers().size(), 1u);
        NumberingUI* label = numbers()[0];
        label->retain();
        EXPECT_EQ(label->getParent(), layer);
        EXPECT_EQ(label->getNumber(), c.text);
        EXPECT_EQ(label->getNumberImg(), c.glyphs);
        EXPECT_FLOAT_EQ(label->getSpacing(), c.spacing);
        EXPECT_FLOAT_EQ(label->getScale(), c.scale);
        EXPECT_EQ(label->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
        EXPECT_EQ(label->getColor(), engine::Color3B(255, 66, 66));
        EXPECT_EQ(label->getPosition(), hitPoint);

        if (c.tapShot) {
            // One jump of height 72 by (hop, 72) over 1 s; fully visible until 0.8 s, gone at 1 s.
            stepFrames(15);
            EXPECT_NEAR(label->getPositionX(), hitPoint.x + hop * 0.5f, 0.05f);
            EXPECT_NEAR(label->getPositionY(), hitPoint.y + 36.0f + 72.0f, 0.05f);
            EXPECT_EQ(label->getOpacity(), 255);
            stepFrames(12);  // 0.9 s: half way through the 0.2-s fade
            EXPECT_NEAR(label->getOpacity(), 128, 10);
            stepFrames(2);
            EXPECT_EQ(label->getParent(), layer);
            stepFrames(1);
        } else {
            // Up by 16 over 0.5 s while fading out eased in at rate 4, then gone.
            stepFrames(7);
            EXPECT_NEAR(label->getPositionY(), hitPoint.y + 16.0f * 7.0f / 15.0f, 0.05f);
            const float t = 7.0f / 15.0f;
            EXPECT_NEAR(label->getOpacity(), 255.0f * (1.0f - t * t * t * t), 2.0f);
            EXPECT_EQ(label->getPositionX(), hitPoint.x);
            stepFrames(7);
            EXPECT_EQ(label->getParent(), layer);
            stepFrames(1);
        }
        EXPECT_EQ(label->getParent(), nullptr) << "removed itself";
        label->release();
    }
}

TEST_F(DamageNumberTest, TheKillingShotShowsItsNumberAndTheEnemyDies) {
    shooter->atk = 250;
    land(false, false);
    ASSERT_EQ(numbers().size(), 1u);
    EXPECT_EQ(numbers()[0]->getNumber(), "-250");
    EXPECT_EQ(enemy->getHp(), 0);
    EXPECT_EQ(enemytest::stateName(enemy->getStateMachine().getState()), "Died");
}

TEST_F(DamageNumberTest, AHitTheEnemyRefusesShowsNoNumber) {
    enemy->getStateMachine().died();
    ASSERT_EQ(enemytest::stateName(enemy->getStateMachine().getState()), "Died");
    land(true, false);
    EXPECT_TRUE(numbers().empty());
}

TEST_F(DamageNumberTest, ATapAtADyingEnemyCallsBackWithTheFullDamageButShowsNoNumber) {
    enemy->getStateMachine().died();
    SpriteBullet* shot = SpriteBullet::create(0, shooter, enemy, true, true);
    ASSERT_NE(shot, nullptr);
    std::vector<BulletBase::BigInt> callbacks;
    shot->setHitCallback([&](const BulletBase::BigInt& dealt) { callbacks.push_back(dealt); });
    layer->addChild(shot, Define::ZORDER_BULLET);
    stepFrames(30);
    EXPECT_EQ(callbacks, std::vector<BulletBase::BigInt>{20});
    EXPECT_TRUE(numbers().empty());

    // The same tap at a living enemy shows its number.
    auto living = makeEnemy(1);
    living->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    SpriteBullet* second = SpriteBullet::create(0, shooter, living, true, true);
    ASSERT_NE(second, nullptr);
    layer->addChild(second, Define::ZORDER_BULLET);
    stepFrames(30);
    ASSERT_EQ(numbers().size(), 1u);
    EXPECT_EQ(numbers()[0]->getNumber(), "-20");
}

}  // namespace
