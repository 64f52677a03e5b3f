// The enemy character: its figures, HP gauge, damage, attack rhythm and death.
#include <gtest/gtest.h>

#include <random>

#include "engine/ui/LoadingBar.h"
#include "game/battle/EnemyState.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/core/SaveDataManager.h"
#include "tests/support/EnemyTestSupport.h"

namespace {

using enemytest::stateName;

// Extends the shared enemy fixture with a recorder. Once watchStatus() has run, each
// EnemyStatusUpdateEvent adds its enemy to statusUpdates, and statusEvents() gives the count; hits
// made before that call are not recorded.
class EnemyTest : public enemytest::EnemyTest {
protected:
    int statusEvents() { return static_cast<int>(statusUpdates.size()); }
    void watchStatus() {
        EventManager::getInstance()->setEventHandler<EnemyStatusUpdateEvent>([this](std::shared_ptr<EventBase> e) {
            statusUpdates.push_back(std::static_pointer_cast<EnemyStatusUpdateEvent>(e)->enemy);
        });
    }
    // Held weakly, so a recorded event does not keep an enemy alive beyond the test's own
    // reference; lock() gives the enemy back for comparison.
    std::vector<std::weak_ptr<Enemy>> statusUpdates;
};

TEST_F(EnemyTest, FiguresTakeTheSlotFactorsAsWholeSinglePrecisionPercentages) {
    // Level 2 scales HP, attack and gold by 1000 each.
    struct Case {
        float factor;
        int percent;
    };
    // The percentages are cut off, not rounded. The nearest float to 1.05 lies slightly below it,
    // so times 100 it stays under 105 and becomes 104; 0.53 becomes 52 in the same way, while 1.1
    // comes out as exactly 110. With the base of 1000, factor 1.05 therefore gives 1000 * 104 /
    // 100 = 1040, not 1050.
    const Case cases[] = {{1.05f, 104}, {0.53f, 52}, {1.1f, 110}, {1.0f, 100}, {10.0f, 1000}};
    for (const Case& c : cases) {
        EnemyGroupContentEntity row;
        row.enemy_id = 1;
        row.orbit = "NULL";
        row.scale = 1.0f;
        row.hp_coefficient = c.factor;
        row.atk_coefficient = c.factor;
        row.gold_coefficient = c.factor;
        // The coin count has no factor of its own: it must come through as 4 in each case, however
        // the gold amount is scaled.
        row.gold_count = 4;
        auto enemy = Enemy::create(1, row, LevelModel::getInstance()->get(2));
        ASSERT_TRUE(enemy);
        const EnemyData& data = *enemy->getEnemyData();
        const int expected = 1000 * c.percent / 100;
        EXPECT_EQ(data.maxHp, expected) << c.factor;
        EXPECT_EQ(data.hp, expected) << c.factor;
        EXPECT_EQ(data.atk, expected) << c.factor;
        EXPECT_EQ(data.gold, expected) << c.factor;
        EXPECT_EQ(data.goldCount, 4);
        EXPECT_EQ(enemy->getAtk(true), expected) << "no artifact 22 owned, the critical flag changes nothing";
        EXPECT_FALSE(data.isBonus);
    }
}

TEST_F(EnemyTest, SetUpPlacesTheLayoutTheAnimationAndAHiddenGauge) {
    auto enemy = makeEnemy(1);  // slot orbit "NULL": the enemy row's layout
    ASSERT_TRUE(enemy);
    EXPECT_EQ(*enemy->getHitPosition(), engine::Vec2(150.0f, 360.0f));
    EXPECT_EQ(enemy->getLocalZOrder(),
              static_cast<int>(engine::Director::getInstance()->getVisibleSize().height - 300.0f));
    ASSERT_NE(enemy->getSSPlayer(), nullptr);
    EXPECT_EQ(enemy->getSSPlayer()->getParent()->getName(), "move");
    EXPECT_FALSE(enemy->hasNoDamageAnime());
    ASSERT_NE(enemy->getHpBar(), nullptr);
    EXPECT_EQ(enemy->getHpBar()->getParent(), layer) << "the gauge lives in the battle layer";
    EXPECT_FALSE(enemy->getHpBar()->isVisible());
    EXPECT_EQ(enemy->getHpBar()->getLocalZOrder(), 8500);
    EXPECT_EQ(stateName(enemy->getStateMachine().getState()), "None");

    // A slot with a layout of its own uses that one.
    EnemyGroupContentEntity row;
    row.enemy_id = 1;
    row.orbit = "enemy_orbit_tall.csb";
    row.scale = 2.0f;
    auto tall = Enemy::create(1, row, LevelModel::getInstance()->get(1));
    ASSERT_TRUE(tall);
    // Enemy::create() does not go through makeEnemy(), so the test puts this enemy into the layer
    // itself.
    layer->addChild(tall.get());
    EXPECT_EQ(*tall->getHitPosition(), engine::Vec2(0.0f, 300.0f)) << "150 above the foot, scaled by 2";

    // The stiff enemy's damage animation has 3 frames.
    EXPECT_TRUE(makeEnemy(2)->hasNoDamageAnime());

    // The gauge leaves the battle layer with its enemy; the node goes with its last reference.
    engine::Node* gauge = enemy->getHpBar();
    // The test needs a reference of its own here. Without it the gauge could be freed together
    // with the enemy, and the getParent() check after the reset would read freed memory. The
    // release() below gives the reference back.
    gauge->retain();
    engine::Node* node = enemy.get();
    EXPECT_EQ(node->getParent(), layer);
    enemy.reset();
    EXPECT_EQ(gauge->getParent(), nullptr);
    gauge->release();
}

TEST_F(EnemyTest, DamageFloorsTheHpAtZeroPostsOneEventPerHitAndFillsTheGauge) {
    watchStatus();
    auto enemy = makeEnemy(1);  // HP 200
    enemy->appear();
    // Before its appearance delay the enemy is appearing; a hit is taken.
    EXPECT_TRUE(enemy->damage(143, false));
    EXPECT_EQ(enemy->getHp(), 57);
    EXPECT_EQ(statusEvents(), 1);
    EXPECT_EQ(statusUpdates[0].lock(), enemy);
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(enemy->getHpBar()->getChildByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->getPercent(), 28.0f) << "57 * 100 / 200 truncated";
    EXPECT_TRUE(enemy->getHpBar()->isVisible()) << "the hit shows the gauge for a moment";

    // Only 57 HP are left, so the loss stops at 0 instead of reaching -943. The hit still counts
    // as taken and posts an event of its own.
    EXPECT_TRUE(enemy->damage(1000, false));
    EXPECT_EQ(enemy->getHp(), 0);
    EXPECT_EQ(statusEvents(), 2);
    EXPECT_EQ(bar->getPercent(), 0.0f);

    // The gauge follows the "hp" point at every frame step; it hides again after its delay.
    enemy->setPosition(200.0f, 100.0f);
    // The gauge is a child of the battle layer, not of the enemy, so moving the enemy does not
    // carry it along; onFrame() has to copy the new position.
    enemy->onFrame(1.0f / 30.0f);
    EXPECT_EQ(enemy->getHpBar()->getPosition(), *enemy->getHpBarPosition());
    stepFrames(40);
    EXPECT_FALSE(enemy->getHpBar()->isVisible());
}

TEST_F(EnemyTest, AHitTheStateDoesNotTakeStillLowersTheHp) {
    watchStatus();
    auto enemy = makeEnemy(1);
    // Not appeared yet: EnemyStateNone takes no hit.
    EXPECT_FALSE(enemy->damage(50, false));
    EXPECT_EQ(enemy->getHp(), 150);
    EXPECT_EQ(statusEvents(), 1);

    // An enemy with no HP at all keeps its gauge untouched.
    EnemyGroupContentEntity row;
    row.enemy_id = 1;
    row.orbit = "NULL";
    row.scale = 1.0f;
    // The row sets no hp_coefficient, which leaves maxHp at 0. The gauge percentage is hp * 100 /
    // maxHp, so this case must skip the division; the bar keeps its 100 and stays hidden.
    auto empty = Enemy::create(1, row, LevelModel::getInstance()->get(1));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getEnemyData()->maxHp, 0);
    empty->damage(5, false);
    auto* bar = dynamic_cast<engine::ui::LoadingBar*>(empty->getHpBar()->getChildByName("bar"));
    EXPECT_EQ(bar->getPercent(), 100.0f);
    EXPECT_FALSE(empty->getHpBar()->isVisible());
    EXPECT_EQ(empty->getHp(), 0);
}

TEST_F(EnemyTest, TheFirstWaitComesFromTheSharedGeneratorAndLaterOnesFromSeed5489) {
    // Both generators start from seed 99, so the local one predicts the shared one draw by draw.
    // Each enemy takes one number when it is made, which ties the expected values to the order of
    // creation: first, then second.
    Util::seedRandom(99);
    std::mt19937 shared(99);
    auto first = makeEnemy(1);   // interval 2 s
    auto second = makeEnemy(3);  // same kind, another slot
    const float firstWait = Enemy::jitteredInterval(2.0f, shared());
    EXPECT_EQ(first->getNextAttackTime(), firstWait);
    EXPECT_EQ(second->getNextAttackTime(), Enemy::jitteredInterval(2.0f, shared()));

    // The factor is interval * (1 + ((r mod 2001) / 1000 - 1) / 2), in single precision.
    EXPECT_EQ(Enemy::jitteredInterval(2.0f, 0), 1.0f);
    EXPECT_EQ(Enemy::jitteredInterval(2.0f, 2000), 3.0f);
    EXPECT_EQ(Enemy::jitteredInterval(2.0f, 2001 + 1000), 2.0f);
    EXPECT_EQ(Enemy::jitteredInterval(4.0f, 1001), 4.0f * (1.0f + (1001.0f / 1000.0f - 1.0f) * 0.5f));

    // Attackable once the accumulated frame time exceeds the wait.
    first->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    second->getStateMachine().setEnemyState(std::make_shared<EnemyStateWait>(world));
    int frame = 0;
    float sum = 0.0f;
    int expectedFrame = 0;
    // Adds up the frame time in the same single-precision steps as the enemy's timer. Dividing the
    // wait by 1/30 could miss by a frame because of rounding, and the comparison is strict.
    while (expectedFrame == 0) {
        sum += 1.0f / 30.0f;
        ++frame;
        if (sum > firstWait) expectedFrame = frame;
    }
    int attackableAt = 0;
    // Each isAttackable() call adds its frame time to the timer, so it is called once per frame.
    // An enemy that is ready too early gives a smaller number, one that is late leaves 0.
    for (int f = 1; f <= expectedFrame && attackableAt == 0; ++f)
        if (first->isAttackable(1.0f / 30.0f)) attackableAt = f;
    EXPECT_EQ(attackableAt, expectedFrame);

    // A target that is not waiting changes nothing: the timer keeps running.
    auto& hero = heroes->heroes[0];
    hero->waiting = false;
    first->attack(hero);
    EXPECT_GT(first->getAttackTimer(), firstWait);
    EXPECT_EQ(first->getNextAttackTime(), firstWait);
    EXPECT_NE(stateName(first->getStateMachine().getState()), "Attacked");

    // From the second attack on both enemies wait by the same sequence.
    hero->waiting = true;
    // 5489 is the default seed of std::mt19937. Each enemy must own its generator: with a shared
    // one, second would receive the draw after first's. The refused attack above must not have
    // used up a number either, or first would be one ahead here.
    std::mt19937 own(5489u);
    for (int attack = 0; attack < 3; ++attack) {
        const float wait = Enemy::jitteredInterval(2.0f, own());
        first->attack(hero);
        second->attack(hero);
        EXPECT_EQ(first->getAttackTimer(), 0.0f);
        EXPECT_EQ(first->getNextAttackTime(), wait) << attack;
        EXPECT_EQ(second->getNextAttackTime(), wait) << attack;
    }
    EXPECT_EQ(stateName(first->getStateMachine().getState()), "Attacked");
}

TEST_F(EnemyTest, AnIntervalOfZeroNeverAttacks) {
    auto enemy = makeEnemy(2);
    // By the jitter formula an interval of 0 gives a wait of 0, which the first frame would
    // already exceed, so zero has to be treated as no attack at all.
    for (int i = 0; i < 100; ++i) EXPECT_FALSE(enemy->isAttackable(1.0f));
    EXPECT_EQ(enemy->getAttackTimer(), 100.0f) << "the timer still runs";
}

TEST_F(EnemyTest, DeathCountsTheKillMarksTheEncyclopediaAndLeavesTheLayerAfterItsAnimation) {
    auto* save = SaveDataManager::getInstance();
    PlayerAchievement::getInstance()->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED, 41);
    // The flag of enemy 1 is cleared first, so the 1 read back below can only come from this kill.
    save->setWithId("is_killed_enemy_", 0, 1);
    auto enemy = makeEnemy(1);
    enemy->appear();
    enemy->die();
    EXPECT_EQ(PlayerAchievement::getInstance()->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ENEMIES_KILLED),
              42);
    EXPECT_EQ(save->getWithId("is_killed_enemy_", 0, 1), 1);
    EXPECT_EQ(stateName(enemy->getStateMachine().getState()), "Died");
    EXPECT_FALSE(enemy->isWaiting());
    EXPECT_FALSE(enemy->isNone());
    EXPECT_EQ(enemy->getSSAnimeName(), "dead_0");
    EXPECT_FALSE(enemy->damage(10, false)) << "a dying enemy takes no hit";

    // "dead_0" has 12 frames at 60 per second: 6 battle frames.
    stepFrames(5);
    EXPECT_EQ(enemy->getParent(), layer);
    // Together with the five steps above this makes seven, one more than the six the animation
    // lasts.
    stepFrames(2);
    EXPECT_TRUE(enemy->isNone());
    EXPECT_EQ(enemy->getParent(), nullptr) << "the finished enemy left the battle layer";
}

}  // namespace

namespace {

TEST_F(EnemyTest, ADyingEnemyDropsItsGoldThroughTheGoldManager) {
    auto gold = GoldManager::create();
    // The call takes the whole set of managers, so heroes and manager are handed over again along
    // with the new gold manager.
    world->attachManagers({gold, nullptr, heroes, manager, nullptr});
    auto enemy = makeEnemy(1);
    ASSERT_TRUE(enemy);
    enemy->appear();
    const GoldManager::BigInt before = gold->getTrueGold();
    const GoldManager::BigInt expected = EnemyStateDied::goldDropAmount(*enemy->getEnemyData());
    // The expected amount comes from the drop rule itself, so the test checks the crediting and
    // not the figure. If it were 0, both comparisons below would pass without any drop.
    ASSERT_GT(expected, 0);
    enemy->die();
    EXPECT_EQ(gold->getTrueGold(), before + expected) << "the drop is credited at once";
    enemy->die();
    EXPECT_EQ(gold->getTrueGold(), before + expected) << "a dying enemy drops nothing more";
}

TEST_F(EnemyTest, AnEnemyWithoutItsRowsIsNotMade) {
    EnemyGroupContentEntity row;
    row.enemy_id = 99;
    row.orbit = "NULL";
    row.scale = 1.0f;
    EXPECT_FALSE(Enemy::create(99, row, LevelModel::getInstance()->get(1))) << "no enemy row";
    // Back to an existing enemy, so that each case lacks exactly one thing.
    row.enemy_id = 1;
    EXPECT_FALSE(Enemy::create(1, row, nullptr)) << "no level row";
    row.orbit = "enemy_missing_orbit.csb";
    EXPECT_FALSE(Enemy::create(1, row, LevelModel::getInstance()->get(1))) << "no orbit layout";
}

}  // namespace
