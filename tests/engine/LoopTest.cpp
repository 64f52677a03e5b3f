#include <gtest/gtest.h>

#include "engine/action/ActionManager.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Loop.h"
#include "engine/base/Scheduler.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/TextureCache.h"
#include "tests/support/EngineTestSupport.h"

namespace {

// The modules below the main loop reach it through engine::Loop; each test runs in a process of its
// own, so here nothing has asked for the Director before the node does.
TEST(Loop, ANodeUsedBeforeAnyoneAskedForTheDirectorRunsOnTheDirectorsManagers) {
    engine::Node* node = engine::Node::create();
    node->retain();
    node->runAction(engine::MoveBy::create(2 * kvlma::test::kFrame, engine::Vec2(10, 0)));

    engine::Director* director = engine::Director::getInstance();
    EXPECT_EQ(engine::Loop::get(), director);
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 1u);
    EXPECT_EQ(engine::Loop::get()->getTextureCache(), director->getTextureCache());

    node->onEnter();
    kvlma::test::stepFrames(3);
    EXPECT_FLOAT_EQ(node->getPositionX(), 10.0f) << "the action ran with the loop's frames";
    node->onExit();
    node->release();
}

// A node that goes takes its actions, updates and listeners with it, whichever manager holds them.
TEST(Loop, ANodeCleanedUpLeavesNothingInTheLoopsManagers) {
    engine::Director* director = engine::Director::getInstance();
    engine::Node* node = engine::Node::create();
    node->retain();
    node->runAction(engine::MoveBy::create(1.0f, engine::Vec2(10, 0)));
    node->scheduleUpdate();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);

    node->cleanup();
    EXPECT_EQ(director->getActionManager()->getNumberOfRunningActionsInTarget(node), 0u);
    EXPECT_FALSE(director->getScheduler()->isUpdateScheduled(node));
    EXPECT_TRUE(director->getEventDispatcher()->getListenersForTarget(node).empty());
    node->release();
}

}  // namespace
