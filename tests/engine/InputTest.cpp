/*
 * Drives touches and keys through Input and checks which listeners hear them, and in what order.
 * Each test hangs nodes under the layer of a new running scene and registers listeners on them,
 * most of which write the node's name and the phase to one shared log. Taking the log also empties
 * it, so an expectation covers just the events since the last take. Together the tests pin down
 * draw order, claiming and swallowing, the tie between a listener and its node, fixed priorities
 * and the data a touch carries.
 */
#include <gtest/gtest.h>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Input.h"
#include "engine/input/Touch.h"
#include "engine/loop/Director.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::EventListenerTouchOneByOne;
using engine::Input;
using engine::Node;
using engine::Touch;
using engine::Vec2;

engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }

class InputTest : public testing::Test {
protected:
    void SetUp() override { layer_ = kvlma::test::runSceneWithLayer(); }

    Node* addNode(Node* parent, int z, const std::string& name) {
        auto* node = Node::create();
        node->setName(name);
        parent->addChild(node, z);
        return node;
    }
    // A one-by-one listener that records "<name>.<phase>" and claims when `claims` says so.
    EventListenerTouchOneByOne* listen(Node* node, bool swallow, std::function<bool(Touch*)> claims = nullptr) {
        auto* l = EventListenerTouchOneByOne::create();
        // The name is copied here, so a node must be named before it is passed in; renaming it
        // later does not change what is logged.
        const std::string name = node->getName();
        l->setSwallowTouches(swallow);
        l->onTouchBegan = [this, name, claims](Touch* t, engine::Event*) {
            log_.push_back(name + ".began");
            // Without a predicate every touch is claimed, which is what brings the later phases to
            // this listener.
            return claims ? claims(t) : true;
        };
        l->onTouchMoved = [this, name](Touch*, engine::Event*) { log_.push_back(name + ".moved"); };
        l->onTouchEnded = [this, name](Touch*, engine::Event*) { log_.push_back(name + ".ended"); };
        l->onTouchCancelled = [this, name](Touch*, engine::Event*) { log_.push_back(name + ".cancelled"); };
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        return l;
    }
    // Logs the number of touches handed over in one call, so "battle.began1" means one call with a
    // single touch. Cancels are not logged.
    void listenAll(Node* node) {
        auto* l = engine::EventListenerTouchAllAtOnce::create();
        const std::string name = node->getName();
        l->onTouchesBegan = [this, name](const std::vector<Touch*>& ts, engine::Event*) {
            log_.push_back(name + ".began" + std::to_string(ts.size()));
        };
        l->onTouchesMoved = [this, name](const std::vector<Touch*>& ts, engine::Event*) {
            log_.push_back(name + ".moved" + std::to_string(ts.size()));
        };
        l->onTouchesEnded = [this, name](const std::vector<Touch*>& ts, engine::Event*) {
            log_.push_back(name + ".ended" + std::to_string(ts.size()));
        };
        dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
    }
    std::vector<std::string> take() {
        auto out = log_;
        log_.clear();
        return out;
    }

    engine::Layer* layer_ = nullptr;
    std::vector<std::string> log_;
};

TEST_F(InputTest, WhatIsDrawnOnTopGetsTheTouchFirst) {
    auto* back = addNode(layer_, -1, "back");
    auto* a = addNode(layer_, 5, "a");
    auto* b = addNode(layer_, 5, "b");
    auto* aChild = addNode(a, 0, "a_child");
    auto* aUnder = addNode(a, -3, "a_under");
    // The largest int as z must still sort above 5, which a comparison by subtraction could get
    // wrong through overflow against negative values.
    auto* top = addNode(layer_, 2147483647, "top");
    // Nobody claims, so one touch travels through all the listeners and the log shows the full
    // order.
    for (Node* n : {back, a, b, aChild, aUnder, top}) listen(n, false, [](Touch*) { return false; });
    layer_->getParent()->setName("scene");
    listen(layer_->getParent(), false, [](Touch*) { return false; });  // the scene itself
    Input::touchBegan(0, {10, 10});
    // The reverse of drawing: b was added after a at the same z, so it comes first. Within a, the
    // child at z 0 is drawn over its parent and the one at z -3 beneath it, so a itself is reached
    // between the two.
    EXPECT_EQ(take(), (std::vector<std::string>{"top.began", "b.began", "a_child.began", "a.began", "a_under.began",
                                                "back.began", "scene.began"}));

    // A global z lifts a node above everything of a lower global z.
    back->setGlobalZOrder(1);
    // Touch 0 was claimed by no one, so its end logs nothing and the first entry taken below
    // belongs to touch 1.
    Input::touchEnded(0, {10, 10});
    Input::touchBegan(1, {10, 10});
    EXPECT_EQ(take().front(), "back.began");
}

TEST_F(InputTest, ABlockerAboveButtonsSwallowsButItsOwnButtonsStillWork) {
    auto* button = addNode(layer_, 0, "button");
    listen(button, true);
    listenAll(addNode(layer_, 0, "battle"));  // an all-at-once listener, like the game scene's
    auto* dialog = addNode(layer_, 15000, "dialog");
    listen(dialog, true);  // blocks every touch
    auto* close = addNode(dialog, 1, "close");
    // As a child at z 1, close is asked before the dialog. At x 100 it declines and the dialog
    // claims; at x 520 it claims and swallows, so the dialog is not even asked.
    listen(close, true, [](Touch* t) { return t->getLocation().x > 500; });

    Input::tap(0, {100, 100});
    EXPECT_EQ(take(), (std::vector<std::string>{"close.began", "dialog.began", "dialog.ended"}));
    Input::tap(1, {520, 900});
    EXPECT_EQ(take(), (std::vector<std::string>{"close.began", "close.ended"}));

    // With the dialog gone the button claims and swallows: the battle sees nothing.
    dialog->removeFromParent();
    // The battle was added after the button at the same z, yet the button hears the touch first:
    // one-by-one listeners are served before all-at-once ones.
    Input::tap(2, {100, 100});
    EXPECT_EQ(take(), (std::vector<std::string>{"button.began", "button.ended"}));
    button->removeFromParent();
    Input::tap(3, {100, 100});
    EXPECT_EQ(take(), (std::vector<std::string>{"battle.began1", "battle.ended1"}));
}

TEST_F(InputTest, ClaimsDecideWhoHearsMovesEndsAndCancels) {
    auto* scroll = addNode(layer_, 0, "scroll");
    auto* row = addNode(scroll, 0, "row");
    listen(scroll, false);
    auto* rowListener = listen(row, false);  // a list button: claims without swallowing
    auto* unclaimed = addNode(layer_, 1, "idle");
    // Set to swallow but claiming nothing: the flag counts only for a claimed touch, so row and
    // scroll still get theirs.
    listen(unclaimed, true, [](Touch*) { return false; });

    Input::touchBegan(7, {10, 10});
    Input::touchMoved(7, {10, 40});
    Input::touchCancelled(7, {10, 40});
    EXPECT_EQ(take(), (std::vector<std::string>{"idle.began", "row.began", "scroll.began", "row.moved", "scroll.moved",
                                                "row.cancelled", "scroll.cancelled"}));
    EXPECT_TRUE(Input::liveTouchIds().empty());

    // Swallowing switched on while the touch is claimed keeps the rest of it from the scroll view.
    Input::touchBegan(8, {10, 10});
    rowListener->setSwallowTouches(true);
    // Scroll claimed touch 8 as well, but the flag is looked at again in each phase, so it hears
    // neither this move nor the end.
    Input::touchMoved(8, {12, 10});
    Input::touchEnded(8, {12, 10});
    EXPECT_EQ(take(), (std::vector<std::string>{"idle.began", "row.began", "scroll.began", "row.moved", "row.ended"}));

    // A move or end for an unknown finger is ignored.
    Input::touchMoved(99, {0, 0});
    EXPECT_TRUE(take().empty());
}

TEST_F(InputTest, SwallowedTouchesAreTakenOutOfTheAllAtOnceList) {
    listenAll(addNode(layer_, 0, "battle"));
    auto* menu = addNode(layer_, 11000, "menu");
    listen(menu, true, [](Touch* t) { return t->getLocation().y < 331; });
    // The menu is asked once for each touch, hence two entries. It claims the one at y 100 and
    // leaves the one at y 600, so the battle gets a list of one, and the same split holds for the
    // ends.
    Input::touchesBegan({{0, {100, 100}}, {1, {100, 600}}});
    Input::touchesEnded({{0, {100, 100}}, {1, {100, 600}}});
    EXPECT_EQ(take(),
              (std::vector<std::string>{"menu.began", "menu.began", "battle.began1", "menu.ended", "battle.ended1"}));
}

TEST_F(InputTest, ListenersFollowTheirNode) {
    auto* overlay = addNode(layer_, 0, "overlay");
    auto* listener = listen(overlay, false);
    // Held by the test so that its registration can still be queried after the dispatcher has
    // dropped it.
    listener->retain();
    EXPECT_EQ(dispatcher()->getListenersForTarget(overlay).size(), 1u);

    // Keeps the node alive while it has no parent.
    overlay->retain();
    overlay->removeFromParentAndCleanup(false);  // off the stage: paused, still registered
    Input::tap(0, {1, 1});
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(listener->isRegistered());
    layer_->addChild(overlay);
    Input::tap(1, {1, 1});
    // Back in the scene, the same listener works without being registered again: one began and one
    // ended.
    EXPECT_EQ(take().size(), 2u);

    overlay->removeFromParent();  // with clean-up: removed
    EXPECT_FALSE(listener->isRegistered());
    EXPECT_EQ(dispatcher()->getListenersForTarget(overlay).size(), 0u);
    // Adding the node again does not bring back a listener that clean-up removed.
    layer_->addChild(overlay);
    Input::tap(2, {1, 1});
    EXPECT_TRUE(take().empty());
    listener->release();
    overlay->release();

    // removeEventListenersForTarget leaves the node alone.
    auto* popup = addNode(layer_, 0, "popup");
    listen(popup, true);
    dispatcher()->removeEventListenersForTarget(popup);
    Input::tap(3, {1, 1});
    EXPECT_TRUE(take().empty());
}

TEST_F(InputTest, ANodeMayRemoveItselfInsideItsOwnTouchCallback) {
    kvlma::test::stepFrames(1);
    auto* row = addNode(layer_, 0, "row");
    kvlma::test::stepFrames(1);  // held by the layer only
    auto* l = EventListenerTouchOneByOne::create();
    std::string seen;
    // The touch has to be claimed here, or the end with the removal in it would never arrive.
    l->onTouchBegan = [](Touch*, engine::Event*) { return true; };
    l->onTouchEnded = [&seen](Touch*, engine::Event* event) {
        Node* self = event->getCurrentTarget();
        self->getParent()->removeAllChildren();  // the list is rebuilt, this row included
        // Read after the row has lost its parent, the layer being its only holder: the node must
        // stay alive until its callback returns.
        seen = self->getName();
    };
    dispatcher()->addEventListenerWithSceneGraphPriority(l, row);
    Input::tap(0, {1, 1});
    EXPECT_EQ(seen, "row");
    EXPECT_EQ(layer_->getChildrenCount(), 0u);
}

TEST_F(InputTest, FixedPrioritiesAndTheBackKey) {
    auto* graph = addNode(layer_, 0, "graph");
    listen(graph, false, [](Touch*) { return false; });
    auto* early = EventListenerTouchOneByOne::create();
    early->onTouchBegan = [this](Touch*, engine::Event*) {
        log_.push_back("fixed-1");
        return false;
    };
    // Negative priorities run before the scene-graph listeners and positive ones after them. None
    // of the three claims, so the touch reaches them all.
    dispatcher()->addEventListenerWithFixedPriority(early, -1);
    auto* late = EventListenerTouchOneByOne::create();
    late->onTouchBegan = [this](Touch*, engine::Event*) {
        log_.push_back("fixed+1");
        return false;
    };
    dispatcher()->addEventListenerWithFixedPriority(late, 1);
    Input::touchBegan(0, {1, 1});
    EXPECT_EQ(take(), (std::vector<std::string>{"fixed-1", "graph.began", "fixed+1"}));

    std::vector<int> keys;
    auto* keyboard = engine::EventListenerKeyboard::create();
    keyboard->onKeyReleased = [&keys](engine::KeyCode code, engine::Event*) { keys.push_back(static_cast<int>(code)); };
    dispatcher()->addEventListenerWithSceneGraphPriority(keyboard, layer_);
    Input::keyPressed(engine::KeyCode::Back);
    Input::keyReleased(engine::KeyCode::Back);
    // One entry, since the press does not call the release handler; the number behind Back is
    // fixed at 6 too.
    EXPECT_EQ(keys, (std::vector<int>{6}));
    keyboard->setEnabled(false);
    Input::keyReleased(engine::KeyCode::Back);
    // Still the one key from before: a disabled listener is passed over.
    EXPECT_EQ(keys.size(), 1u);
}

TEST_F(InputTest, TouchKnowsWhereItStartedAndWhereItWas) {
    Touch* seen = nullptr;
    auto* node = addNode(layer_, 0, "n");
    auto* l = listen(node, false);
    // Replaces the logging handler and keeps the pointer beyond the callback, so the checks below
    // run while touch 3 is still down.
    l->onTouchMoved = [&seen](Touch* t, engine::Event*) { seen = t; };
    Input::touchBegan(3, {10, 20});
    Input::touchMoved(3, {15, 30});
    Input::touchMoved(3, {18, 31});
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->getId(), 3);
    EXPECT_EQ(seen->getStartLocation(), Vec2(10, 20));
    // The previous location is that of the move before the last, while the start stays at the
    // point of the began.
    EXPECT_EQ(seen->getPreviousLocation(), Vec2(15, 30));
    EXPECT_EQ(seen->getLocation(), Vec2(18, 31));
    EXPECT_EQ(Input::liveTouchIds(), (std::vector<int>{3}));
    Input::touchEnded(3, {18, 31});
}

}  // namespace
