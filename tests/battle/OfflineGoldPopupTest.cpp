// The offline-gold check queues the popup: running the queued action opens it with the amount.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/scene/Layer.h"
#include "game/core/TimeManager.h"
#include "game/screens/BackgroundGoldPopup.h"
#include "game/widgets/NumberingUI.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/WorldTestSupport.h"

namespace {

// One row: how long the player is away and at which level. The expected amount is text, because
// the popup's label is compared in its shortened form, such as "43.20k".
struct AwayCase {
    const char* name;
    double awaySeconds;
    int level;
    const char* shown;  // the popup's amount; null: nothing queued
};

// Catches the popup as the world announces it. The listener puts each node on the layer, and
// popups keeps plain pointers that are good only while the nodes live there.
class OfflineGoldPopupTest : public worldtest::WorldTest, public ::testing::WithParamInterface<AwayCase> {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("screens").string() + "/");
        layer = kvlma::test::runSceneWithLayer();
        world->setNodeAddedListener([this](engine::Node* node, int depth) {
            if (auto* popup = dynamic_cast<BackgroundGoldPopup*>(node)) popups.push_back(popup);
            layer->addChild(node, depth);
        });
    }

    engine::Layer* layer = nullptr;
    std::vector<BackgroundGoldPopup*> popups;
};

TEST_P(OfflineGoldPopupTest, TheQueuedActionOpensThePopupWithTheGold) {
    const AwayCase& c = GetParam();
    save()->set("level", c.level);
    // The start time has to be stamped before the clock moves; stamped afterwards, the time away
    // would be 0.
    save()->setBackGroundStartTime();
    clock->advanceSeconds(c.awaySeconds);
    world->processingBackground();
    if (c.shown == nullptr) {
        EXPECT_TRUE(world->uiActionQueue.empty());
        return;
    }
    // Must stop the test on failure, as front() of an empty queue is undefined.
    ASSERT_EQ(world->uiActionQueue.size(), 1u);
    EXPECT_TRUE(popups.empty()) << "nothing opens inside the check itself";
    // A copy, so the action outlives its removal from the queue.
    auto action = world->uiActionQueue.front();
    world->uiActionQueue.pop_front();
    action();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0]->getParent(), layer);
    ASSERT_NE(popups[0]->getAmountLabel(), nullptr);
    // 60 s x 50 / 100 = 30. Thirty hours are cut to 86400 s, and 86400 x 50 / 100 = 43200 is shown
    // as "43.20k".
    EXPECT_EQ(popups[0]->getAmountLabel()->getNumber(), c.shown);
    EXPECT_TRUE(TimeManager::getInstance()->isFullScreen());
}

// Level 1 gives 50 gold per enemy, level 3 gives 1 (60 s x 1 / 100 = 0).
INSTANTIATE_TEST_SUITE_P(Table, OfflineGoldPopupTest,
                         ::testing::Values(AwayCase{"FiftyNineSeconds", 59.9, 1, nullptr},
                                           AwayCase{"SixtySeconds", 60, 1, "30"},
                                           AwayCase{"ThirtyHoursCountAsADay", 30 * 3600, 1, "43.20k"},
                                           AwayCase{"ZeroGold", 60, 3, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
