// The dialogs, the transition popup and the animation popup while the battle world exists: they go
// into the battle layer through World::addNode at their depths, and the battle's dialogs close when
// the mission is cleared.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/ui/Button.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/CustomDialog.h"
#include "game/widgets/TransitionPopup.h"
#include "tests/support/BattleTestSupport.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using widgettest::stepFrames;

// A battle world whose node listener puts nodes into a battle layer of their own (not the scene's
// layer) and records each with its depth.
class BattleLayerTest : public widgettest::WidgetTest {
protected:
    // The base class has to run first, as it provides the layer that the battle layer is added to.
    // The listener only records the nodes; the tests check separately that they really end up in
    // battleLayer.
    void SetUp() override {
        WidgetTest::SetUp();
        battleLayer = engine::Layer::create();
        layer->addChild(battleLayer);
        world = battletest::startWorldOn(battleLayer,
                                         [this](engine::Node* node, int depth) { added.emplace_back(node, depth); });
    }
    // The fixture drops its own reference before the world is finalized. The last test has already
    // done both steps itself, so they run a second time after it; resetting an empty shared_ptr
    // does nothing.
    void TearDown() override {
        world.reset();
        World::finalize();
    }

    engine::Layer* battleLayer = nullptr;
    std::shared_ptr<World> world;
    std::vector<std::pair<engine::Node*, int>> added;
};

TEST_F(BattleLayerTest, EveryKindGoesIntoTheBattleLayerAtItsDepth) {
    struct Case {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to. Their return type
        // must match exactly, hence the casts to Node* in the table.
        engine::Node* (*make)();
        int depth;
    };
    const Case cases[] = {
        {"common dialog", [] { return static_cast<engine::Node*>(CommonDialog::create("Hello")); },
         Define::ZORDER_DIALOG},
        {"twin dialog", [] { return static_cast<engine::Node*>(CommonTwinButtonDialog::create("Sure?", "Title")); },
         Define::ZORDER_DIALOG},
        {"custom dialog", [] { return static_cast<engine::Node*>(CustomDialog::create("supply_dialog")); },
         Define::ZORDER_DIALOG},
        {"transition", [] { return static_cast<engine::Node*>(TransitionPopup::create([] {}, 0.0f, 0.3f)); },
         Define::ZORDER_FOREGROUND},
        {"animation",
         [] {
             return static_cast<engine::Node*>(
                 AnimationPopup::create("effect_test", "effect_test", "ani_test/0", false));
         },
         Define::ZORDER_ANIMATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so that the single entry expected below can only come from this
        // node.
        added.clear();
        engine::Node* node = c.make();
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0].first, node);
        EXPECT_EQ(added[0].second, c.depth);
        EXPECT_EQ(node->getParent(), battleLayer);
        EXPECT_EQ(node->getLocalZOrder(), c.depth);
    }
}

TEST_F(BattleLayerTest, ABattleDialogClosesWhenTheMissionIsClearedWithoutItsCallbacks) {
    auto* dialog = CustomDialog::createMedalUp("Watch a video?");
    ASSERT_NE(dialog, nullptr);
    // The test never registers a handler itself. Over a bare scene the id stays 0 after creation,
    // so the value here comes from opening the dialog in a battle.
    EXPECT_NE(dialog->getMissionClearHandlerId(), 0u) << "registered when it went over the battle";
    int callbacks = 0;
    dialog->setYesEvent([&](engine::Ref*, engine::ui::Widget::TouchEventType) { ++callbacks; });
    stepFrames(2);
    // Keeps the dialog alive after it has left its parent, so that it can still be asked about its
    // state.
    dialog->retain();

    postMissionClear();
    EXPECT_EQ(dialog->getMissionClearHandlerId(), 0u);
    EXPECT_FALSE(dialog->getYesButton()->isTouchEnabled()) << "folding away";
    // At 30 frames a second these are 0.167 s, enough for the 0.12 s of folding.
    stepFrames(5);
    EXPECT_EQ(dialog->getParent(), nullptr);
    EXPECT_EQ(callbacks, 0);
    dialog->release();
    stepFrames(1);
    postMissionClear();  // the freed dialog left no handler behind
}

TEST_F(BattleLayerTest, OnceTheWorldIsGoneTheyGoOverTheSceneLayerAgain) {
    // Both steps are repeated here in the middle of a test to bring back the situation after a
    // battle. The new dialog then gets no mission-clear handler, and the listener hears of neither
    // node.
    world.reset();
    World::finalize();
    auto* dialog = CommonDialog::create("After the battle");
    EXPECT_EQ(dialog->getParent(), layer);
    EXPECT_EQ(dialog->getMissionClearHandlerId(), 0u);
    EXPECT_EQ(TransitionPopup::create([] {}, 0.1f, 0.1f)->getParent(), layer);
    EXPECT_TRUE(added.empty());
}

}  // namespace
