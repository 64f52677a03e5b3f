// The battle's one-time tutorial requests: the gold manager's first three (armed at the first prices
// of a player level, a skill and a hero, asked for once the shown gold is above them) and the boss
// stage's two (on its start and when the boss is beaten), each queued in the world's deferred
// queue only while its save key says it was never shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/GoldManager.h"
#include "game/battle/World.h"
#include "game/battle/WorldState.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/widgets/TutorialPopup.h"
#include "tests/support/WorldTestSupport.h"

namespace {

using BigInt = GoldManager::BigInt;
using kvlma::test::kFrame;

std::uint64_t low64(const BigInt& value) {
    return static_cast<std::uint64_t>(value & BigInt(std::numeric_limits<std::uint64_t>::max()));
}

// The deferred actions run now, as the game scene runs them one per frame; answers the tutorial
// popups they put over the battle.
int runQueue(World& world, engine::Node* layer) {
    while (!world.uiActionQueue.empty()) {
        std::function<void()> action = std::move(world.uiActionQueue.front());
        world.uiActionQueue.pop_front();
        if (action) action();
    }
    int popups = 0;
    for (engine::Node* child : layer->getChildren())
        if (dynamic_cast<TutorialPopup*>(child) != nullptr) ++popups;
    return popups;
}

class GoldTutorialTest : public worldtest::GameWorldTest {
protected:
    std::array<BigInt, 3> prices() {
        return {PlayerModel::getInstance()->get(1)->getGold(), PlayerSkillModel::getInstance()->get(1, 1)->getGold(),
                NpcLevelModel::getInstance()->get(1, 1)->getGold()};
    }
    std::shared_ptr<GoldManager> gold() { return world->getGoldManager(); }
};

TEST_F(GoldTutorialTest, ThresholdsAreTheFirstPricesOfTheTutorialsNotShownYet) {
    save()->setWithId(SaveKeys::TUTORIAL_, 1, 2);
    world->uiActionQueue.clear();
    gold()->run();
    const std::array<BigInt, 3> first = prices();
    EXPECT_EQ(gold()->getTutorialPrices(), (std::array<std::uint64_t, 3>{low64(first[0]), 0, low64(first[2])}));
    EXPECT_TRUE(world->uiActionQueue.empty()) << "no gold yet";

    // Reaching a price is not enough; going above it asks once and disarms the threshold.
    ASSERT_LT(first[0] + 1, first[2]) << "the data's first player level is cheaper than its first hero";
    gold()->addGold(first[0]);
    gold()->onFrame(kFrame);
    EXPECT_TRUE(world->uiActionQueue.empty());
    gold()->addGold(1);
    gold()->onFrame(kFrame);
    EXPECT_EQ(world->uiActionQueue.size(), 1u);
    EXPECT_EQ(gold()->getTutorialPrices()[0], 0u);
    gold()->addGold(first[2] - first[0]);
    gold()->onFrame(kFrame);
    EXPECT_EQ(world->uiActionQueue.size(), 2u) << "the hero's tutorial; the shown skill tutorial is not asked";
    gold()->addGold(1000);
    gold()->onFrame(kFrame);
    EXPECT_EQ(world->uiActionQueue.size(), 2u) << "disarmed thresholds ask no more";
    EXPECT_EQ(gold()->getTutorialPrices(), (std::array<std::uint64_t, 3>{0, 0, 0}));
    EXPECT_EQ(runQueue(*world, layer), 2);
}

TEST_F(GoldTutorialTest, GoldAboveThePricesAtTheStartAsksAtOnceInOrder) {
    const std::array<BigInt, 3> first = prices();
    const BigInt most = std::max({first[0], first[1], first[2]});
    save()->setGold(most + 1);
    // A new world reads the saved gold.
    world.reset();
    World::finalize();
    world = battletest::startWorldOn(layer);
    world->uiActionQueue.clear();
    gold()->run();
    EXPECT_EQ(world->uiActionQueue.size(), 3u);
    EXPECT_EQ(gold()->getTutorialPrices(), (std::array<std::uint64_t, 3>{0, 0, 0}));

    // The three keys already at 1: nothing is armed or asked.
    for (int k = 1; k <= 3; ++k) save()->setWithId(SaveKeys::TUTORIAL_, 1, k);
    world->uiActionQueue.clear();
    gold()->run();
    EXPECT_TRUE(world->uiActionQueue.empty());
    EXPECT_EQ(gold()->getTutorialPrices(), (std::array<std::uint64_t, 3>{0, 0, 0}));
}

class BossTutorialTest : public worldtest::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        layer = kvlma::test::runSceneWithLayer();
        world->setNodeAddedListener([this](engine::Node* node, int depth) { layer->addChild(node, depth); });
    }
    int framesUntilState(const std::string& name, int limit = 2000) {
        for (int frame = 1; frame <= limit; ++frame) {
            world->onFrame(kFrame);
            if (stateName() == name) return frame;
        }
        return -1;
    }
    // From level 3 stage 10 to the boss fight; answers the deferred queue's size on the boss's start.
    std::size_t toTheBoss() {
        world->run();
        framesUntilState("WorldStateNormal");
        save()->set("level", 3);
        save()->set("stage", 10);
        world->uiActionQueue.clear();
        enemy->groupDead = true;
        EXPECT_GT(framesUntilState("WorldStateBoss"), 0);
        return world->uiActionQueue.size();
    }
    engine::Layer* layer = nullptr;
};

TEST_F(BossTutorialTest, TheBossStageAsksForItsTutorialAndTheBeatenBossForTheNext) {
    EXPECT_EQ(toTheBoss(), 1u);
    world->uiActionQueue.clear();
    enemy->groupDead = true;
    world->onFrame(kFrame);
    ASSERT_EQ(stateName(), "WorldStateNextStage");
    EXPECT_EQ(world->uiActionQueue.size(), 1u);
    EXPECT_EQ(runQueue(*world, layer), 1);
}

TEST_F(BossTutorialTest, ShownTutorialsAreNotAskedAgain) {
    save()->setWithId(SaveKeys::TUTORIAL_, 1, 5);
    save()->setWithId(SaveKeys::TUTORIAL_, 1, 6);
    EXPECT_EQ(toTheBoss(), 0u);
    enemy->groupDead = true;
    world->onFrame(kFrame);
    EXPECT_TRUE(world->uiActionQueue.empty());
}

TEST_F(BossTutorialTest, AnEscapedBossAsksForNoSecondTutorial) {
    EXPECT_EQ(toTheBoss(), 1u);
    world->uiActionQueue.clear();
    world->escapeBossStage();
    EXPECT_NE(stateName(), "WorldStateBoss");
    EXPECT_TRUE(world->uiActionQueue.empty());
}

}  // namespace
