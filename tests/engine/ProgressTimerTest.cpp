/*
 * Builds a progress timer around an 80 x 80 sprite without a running scene and reads back what its
 * setters kept, first as the default radial type, then as a bar.
 */
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"

namespace {

using engine::ProgressTimer;

TEST(ProgressTimer, RadialAndBarKeepTheirSettingsWithinRange) {
    engine::Sprite* ring = engine::Sprite::create();
    ring->setContentSize(engine::Size(80, 80));
    ProgressTimer* timer = ProgressTimer::create(ring);
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->getSprite(), ring);
    EXPECT_EQ(timer->getType(), ProgressTimer::Type::Radial);
    EXPECT_EQ(timer->getContentSize(), engine::Size(80, 80));
    EXPECT_EQ(timer->getPercentage(), 0.0f);

    // A skill's cool-down: full, running down in the reversed direction.
    timer->setReverseDirection(true);
    timer->setPercentage(100);
    EXPECT_TRUE(timer->isReverseDirection());
    EXPECT_EQ(timer->getPercentage(), 100.0f);
    // Percentages outside 0..100 are clamped, not refused: -5 becomes 0 and 250 becomes 100.
    for (auto [given, kept] : {std::pair{-5.0f, 0.0f}, {37.5f, 37.5f}, {250.0f, 100.0f}}) {
        timer->setPercentage(given);
        EXPECT_EQ(timer->getPercentage(), kept);
    }

    timer->setType(ProgressTimer::Type::Bar);
    // Each component is clamped to 0..1 on its own: 2 becomes 1, -1 becomes 0.
    timer->setMidpoint(engine::Vec2(0, 2));
    timer->setBarChangeRate(engine::Vec2(1, -1));
    EXPECT_EQ(timer->getMidpoint(), engine::Vec2(0, 1));
    EXPECT_EQ(timer->getBarChangeRate(), engine::Vec2(1, 0));

    timer->setOpacity(128);
    timer->setColor(engine::Color3B(255, 42, 42));
    EXPECT_EQ(ring->getOpacity(), 128);
    EXPECT_EQ(ring->getColor(), engine::Color3B(255, 42, 42));

    EXPECT_EQ(ProgressTimer::create(nullptr), nullptr);
    // No frame is stepped here, so the pool is emptied by hand; ring and timer must not be used
    // after it.
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
