// The player character: the critical roll, the target keeping, automatic taps, the damage log and
// the real damage per second, and the level.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "engine/input/Touch.h"
#include "engine/scene/Sprite.h"
#include "game/battle/Calc.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/events/AppEvents.h"
#include "tests/battle/PlayerTestSupport.h"

namespace {

using playertest::BigInt;
using playertest::PlayerTest;

// Checks the player's own rules: critical rolls, target choice, automatic taps, damage per second,
// levels and the tap effect. The fixture's entropy value stands in for the random device, both as
// the seed of the critical generator at the start and as the index when a target is picked. Many
// tests fire taps without running a frame, so the shots stay on the field and can be counted.
// Automatic taps depend on the time passed to manager->onFrame, while the damage log depends on
// the manual clock and on the instant cached by Util::updateNow().
TEST(PlayerCriticalRoll, ThresholdInSinglePrecision) {
    struct Case {
        float chance;
        std::uint32_t r;
        bool critical;
    };
    // The cases fit a test of r % 10000 > 10000 * (1 - chance). At 0.05 the threshold is 9500:
    // 9500 fails, 9501 passes, and 19501 passes because it reduces to 9501. In double precision
    // the threshold from 0.05f would fall just below 9500 and let 9500 through. At 1.0 a remainder
    // of 0 still fails; above 1.0 the threshold is negative and everything passes.
    const Case cases[] = {
        {0.0f, 9999, false},  {0.0f, 0, false},      {0.05f, 9500, false}, {0.05f, 9501, true},
        {0.05f, 19501, true}, {0.05f, 10000, false}, {1.0f, 0, false},     {1.0f, 1, true},
        {1.0f, 20000, false}, {1.5f, 0, true},       {1.5f, 10000, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Player::isCriticalRoll(c.chance, c.r), c.critical) << "chance " << c.chance << ", r " << c.r;
}

TEST_F(PlayerTest, CriticalTapsFollowThePlayersOwnGeneratorSeededOnce) {
    entropy = 424242;
    SaveDataManager::getInstance()->setWithId("player_skill_level_", 1, 3);
    start();
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(3, false));
    // The base chance of 0.05 and the skill's 0.45 make the 0.5 used for the expected rolls below.
    EXPECT_FLOAT_EQ(player->getCriticalChance(), 0.05f + 0.45f);
    auto enemy = addEnemy(BigInt(1) << 200);
    int shakes = 0;
    EventManager::getInstance()->setEventHandler<ShakeEvent>([&](std::shared_ptr<EventBase>) { ++shakes; });

    entropy = 7;  // later draws of the random device must not reseed the critical generator
    std::mt19937 expected(424242);
    int criticals = 0;
    for (int tap = 0; tap < 60; ++tap) {
        // One number is drawn per tap, so both generators stay in step only if attack() draws
        // exactly once.
        const bool critical = Player::isCriticalRoll(0.5f, expected());
        criticals += critical;
        player->attack(false, nullptr);
        auto state = std::dynamic_pointer_cast<PlayerStateAttacked>(player->getStateMachine().getState());
        ASSERT_TRUE(state);
        EXPECT_EQ(state->isCritical(), critical) << "tap " << tap;
    }
    EXPECT_EQ(shakes, criticals);
    EXPECT_GT(criticals, 0);
    EXPECT_LT(criticals, 60);
}

TEST_F(PlayerTest, SoldierClassThreeLowersTheCriticalChance) {
    SaveDataManager::getInstance()->set("selected_player_number", 3);
    start();
    // The class takes away the whole base chance; at 0 even the highest remainder, 9999, is not
    // critical.
    EXPECT_FLOAT_EQ(player->getCriticalChance(), 0.05f - 0.05f);
}

TEST_F(PlayerTest, APickedTargetGetsTwentyTapsThenThePlayerPicksAgain) {
    start();
    auto first = addEnemy(1000000);
    auto second = addEnemy(1000000);
    // The value is read when a target is picked, so it stays at 0 until the twenty taps are over.
    entropy = 0;  // index 0 of two
    for (int tap = 1; tap <= 20; ++tap) {
        player->attack(tap % 2 == 0, nullptr);  // automatic taps count the same
        ASSERT_EQ(player->getStoredTarget().lock(), first) << "tap " << tap;
    }
    // The tap that picks the target sets the count to 0 and the other 19 add one each.
    EXPECT_EQ(player->getTapCount(), 19);
    EXPECT_TRUE(player->isAutoTarget());
    entropy = 1;
    player->attack(false, nullptr);
    EXPECT_EQ(player->getStoredTarget().lock(), second);
    EXPECT_EQ(player->getTapCount(), 0);
    // The tap that picks the second enemy fires as well, which makes 20 + 1 shots.
    EXPECT_EQ(shotsOnField(), 21);
}

TEST_F(PlayerTest, ATouchedTargetStaysUntilOneAttackWouldFinishIt) {
    start();
    auto picked = addEnemy(1000000);
    auto touched = addEnemy(1000000);
    entropy = 0;
    // A fresh pick with entropy 0 would choose the first enemy, so staying on the second shows
    // that no pick took place. Forty taps are twice the limit for a picked target, and the tap
    // count stays at 0 throughout.
    manager->setTarget(touched, false);
    for (int tap = 0; tap < 40; ++tap) player->attack(false, nullptr);
    EXPECT_EQ(player->getStoredTarget().lock(), touched);
    EXPECT_EQ(player->getTapCount(), 0);

    // Health equal to one plain attack already counts as finished. The target is forgotten when
    // the tap is made, not when the shot lands, as no frame runs in between.
    touched->hp = player->getAtk(false);  // this tap finishes it
    player->attack(false, nullptr);
    EXPECT_TRUE(player->getStoredTarget().expired());
    EXPECT_EQ(shotsOnField(), 41) << "the finishing tap still attacks the touched enemy";
    player->attack(false, nullptr);
    EXPECT_EQ(player->getStoredTarget().lock(), picked);
}

TEST_F(PlayerTest, AnEnemyOneAttackFinishesIsAttackedButNeverStored) {
    start();
    // No frame runs between the taps, so no shot has landed and the enemy can be attacked three
    // times.
    auto weak = addEnemy(player->getAtk(false));
    for (int tap = 0; tap < 3; ++tap) {
        player->attack(false, nullptr);
        EXPECT_TRUE(player->getStoredTarget().expired());
    }
    EXPECT_EQ(shotsOnField(), 3);
    weak->waiting = false;  // an enemy that is not waiting is not attacked
    player->attack(false, nullptr);
    EXPECT_EQ(shotsOnField(), 3);
}

TEST_F(PlayerTest, ATapWithoutEnemiesOrWithoutEnemyManagerFiresNothing) {
    start();
    player->attack(false, nullptr);
    EXPECT_EQ(shotsOnField(), 0);
    EXPECT_EQ(stateName(), "PlayerStateWait");
    addEnemy(1000000);
    // Only the player manager stays attached, so the enemy just added can't be reached and the tap
    // finds no target.
    world->attachManagers({nullptr, manager, nullptr, nullptr, nullptr});
    player->attack(false, nullptr);
    EXPECT_EQ(shotsOnField(), 0);
}

TEST_F(PlayerTest, AutomaticTapsFireAtTheSkillsRateAndDropTheRemainder) {
    SaveDataManager::getInstance()->setWithId("player_skill_level_", 1, 2);
    start();
    addEnemy(BigInt(1) << 200);
    manager->onFrame(5.0f);  // without the skill in effect the time is not saved up
    EXPECT_EQ(shotsOnField(), 0);
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(2, false));

    manager->onFrame(0.35f);
    EXPECT_EQ(shotsOnField(), 3) << "three taps at once";
    // Had the remainder been kept, 0.05 + 0.06 would pass the 0.1 s interval and fire a fourth
    // shot.
    manager->onFrame(0.06f);
    EXPECT_EQ(shotsOnField(), 3) << "the 0.05 s left over were dropped";
    // Time short of an interval does add up between firings: 0.06 + 0.05 gives 0.11 s and one tap.
    manager->onFrame(0.05f);
    EXPECT_EQ(shotsOnField(), 4);
}

TEST_F(PlayerTest, AutomaticTapsAtOneThirtiethFireOnTheFirstFrameReachingTheInterval) {
    SaveDataManager::getInstance()->setWithId("player_skill_level_", 1, 2);
    start();
    addEnemy(BigInt(1) << 200);
    ASSERT_TRUE(PlayerSkillManager::getInstance()->useSkill(2, false));
    const float dt = 1.0f / 30.0f;
    const float interval = 1.0f / 10.0f;
    // This repeats the expected timing with the same types: float steps summed in a double. Three
    // steps of 1.0f / 30.0f come to slightly more than 0.1f, so the first tap is due on frame 3.
    // Changing a type here could move a tap by one frame.
    double accumulated = 0, last = 0;
    int expectedTaps = 0;
    for (int frame = 1; frame <= 30; ++frame) {
        accumulated += dt;
        const int n = static_cast<int>((accumulated - last) / interval);
        if (n > 0) {
            expectedTaps += n;
            last = accumulated;
        }
        manager->onFrame(dt);
        ASSERT_EQ(shotsOnField(), expectedTaps) << "frame " << frame;
    }
    // Even a tap on every fourth frame would give 7 in 30 frames, so the loop can't pass without
    // firing.
    EXPECT_GE(expectedTaps, 7);
}

TEST_F(PlayerTest, RealDpsOverTheLastSecond) {
    start();
    using std::chrono::milliseconds;
    const auto at = [this](int msAgo) {
        return std::chrono::time_point_cast<std::chrono::nanoseconds>(engine::now()) - milliseconds(msAgo);
    };
    // The cached instant is what expiry compares with, so it has to match the clock before the
    // first entries arrive.
    Util::updateNow();
    EXPECT_EQ(player->getRealDps(), 0) << "empty log";
    player->gaveDamageListener(at(1500), 100);
    EXPECT_EQ(player->getDamageLogSize(), 0u) << "expired on arrival";
    player->gaveDamageListener(at(0), 5);
    EXPECT_EQ(player->getRealDps(), 0) << "largest age 0";
    clock->advanceNanos(500'000'000);
    EXPECT_EQ(player->getRealDps(), 5) << "one entry 500 ms old";
    player->gaveDamageListener(at(0), 7);
    EXPECT_EQ(player->getRealDps(), 12) << "younger than a second: the sum";

    // The expiry reads the cached instant, the ages the clock itself: two seconds later without a
    // refresh nothing expires and the oldest entry is 2500 ms old.
    clock->advanceNanos(2'000'000'000);
    // The oldest age of 2500 ms counts as two whole seconds, so the sum of 12 is divided by 2.
    EXPECT_EQ(player->getRealDps(), 12 / 2);
    EXPECT_EQ(player->getDamageLogSize(), 2u);
    // The refresh brings the cached instant up to the clock; both entries are now older than a
    // second and drop out.
    Util::updateNow();
    EXPECT_EQ(player->getRealDps(), 0);
    EXPECT_EQ(player->getDamageLogSize(), 0u);
}

TEST_F(PlayerTest, LevelComesFromTheSaveAndAppendLevelStoresTheNewOne) {
    SaveDataManager::getInstance()->set("player_level_", 2);
    createManager();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getLevel(), 2);
    const BigInt before = player->getAtk(false);
    player->appendLevel(1);
    EXPECT_EQ(player->getLevel(), 3);
    EXPECT_EQ(SaveDataManager::getInstance()->get("player_level_", 0), 3);
    EXPECT_GT(player->getAtk(false), before);
    // The skill list is empty because no skill has been used, so the attack depends on the new
    // level's entity, the NPC skills and the artifacts.
    EXPECT_EQ(player->getAtk(false),
              Calc::playerAtk(player->getEntity(), {}, NpcSkillManager::getInstance()->getSkillEntities(),
                              PlayerArtifact::getInstance()->getArtifactEntities(), false));

    player->appendLevel(5);  // no such level: the player keeps the one it has
    EXPECT_EQ(player->getLevel(), 3);
    EXPECT_EQ(SaveDataManager::getInstance()->get("player_level_", 0), 3);
}

}  // namespace

namespace {

// Finds the first child at the tap effect's z-order. The result is null if there is none or if
// that child is not a sprite. The pointer doesn't own the effect, so look it up again after
// stepping frames.
engine::Sprite* tapEffectOn(engine::Node* layer) {
    for (engine::Node* child : layer->getChildren())
        if (child->getLocalZOrder() == Define::ZORDER_TAP_EFFECT) return dynamic_cast<engine::Sprite*>(child);
    return nullptr;
}

TEST_F(PlayerTest, ATouchShowsTheTapEffectTurnedByTheSharedGenerator) {
    start();
    ASSERT_FALSE(player->getTapEffectFrames().empty());
    // The seeding comes right before the tap, so that the effect's rotation is the first draw and
    // can be matched by a second generator seeded with 5.
    Util::seedRandom(5);
    std::mt19937 shared(5);
    engine::Touch touch(1, engine::Vec2(100, 700));
    player->attack(false, &touch);  // no enemy: the effect shows, nothing is fired
    engine::Sprite* effect = tapEffectOn(layer);
    ASSERT_NE(effect, nullptr);
    EXPECT_FLOAT_EQ(effect->getRotation(), static_cast<float>(shared() % 360));
    EXPECT_FLOAT_EQ(effect->getPosition().x, 100.0f);
    EXPECT_FLOAT_EQ(effect->getPosition().y, 700.0f);
    // Two steps beyond the frame count leave room for the effect to finish and remove itself.
    for (std::size_t i = 0; i < player->getTapEffectFrames().size() + 2; ++i) stepFrames(1);
    EXPECT_EQ(tapEffectOn(layer), nullptr) << "the effect removes itself after its frames";

    player->attack(true, nullptr);  // automatic taps have no touch and no effect
    EXPECT_EQ(tapEffectOn(layer), nullptr);
    // The setting is changed after start() and still applies, so it is read at the tap.
    SaveDataManager::getInstance()->set("effect_level", 0);
    player->attack(false, &touch);
    EXPECT_EQ(tapEffectOn(layer), nullptr);
    EXPECT_EQ(Util::random(), shared()) << "no effect, no draw from the shared generator";
}

}  // namespace
