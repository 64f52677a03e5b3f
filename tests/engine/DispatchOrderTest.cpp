// The dispatcher keeps its listener order from one touch to the next and makes it again only when
// something it depends on changed. These tests let a first touch settle the order, change one thing
// and check that the next touch follows the tree as it is now.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::EventListener;
using engine::EventListenerTouchOneByOne;
using engine::Input;
using engine::Node;
using engine::Touch;
using Names = std::vector<std::string>;

engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }

// A running scene whose layer holds
//   panel (z 0, no listener of its own) with p1, p2 (z 0)
//   mid (z 1) with kid (z 0)
//   top (z 2)
// Every listener writes its name when a touch begins and claims nothing, so one touch reaches them
// all, in dispatch order.
struct Stage {
    const Names initial{"top", "kid", "mid", "p2", "p1"};

    void build() {
        layer = kvlma::test::runSceneWithLayer();
        baseListeners = dispatcher()->getListenerCount();
        panel = add(layer, 0, "panel", false);
        p1 = add(panel, 0, "p1");
        p2 = add(panel, 0, "p2");
        mid = add(layer, 1, "mid");
        kid = add(mid, 0, "kid");
        top = add(layer, 2, "top");
    }
    void releaseKept() {
        for (Node* node : kept) node->release();
    }

    Node* add(Node* parent, int z, const std::string& name, bool listens = true) {
        auto* node = Node::create();
        node->setName(name);
        if (listens) listen(node, name);
        if (parent) parent->addChild(node, z);
        return node;
    }
    // On the node, or with a fixed priority when there is none.
    EventListenerTouchOneByOne* listen(Node* node, const std::string& name, int priority = 0) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [this, name](Touch*, engine::Event*) {
            log.push_back(name);
            return false;
        };
        if (node)
            dispatcher()->addEventListenerWithSceneGraphPriority(l, node);
        else
            dispatcher()->addEventListenerWithFixedPriority(l, priority);
        listeners[name] = l;
        names[l] = name;
        return l;
    }
    // Holds a node that leaves the tree until the test ends.
    Node* keep(Node* node) {
        node->retain();
        kept.push_back(node);
        return node;
    }
    Names touch() {
        log.clear();
        Input::touchBegan(nextTouch, {1, 1});
        Input::touchEnded(nextTouch, {1, 1});
        ++nextTouch;
        return log;
    }
    Names listenersOf(const Node* node) const {
        Names out;
        for (EventListener* l : dispatcher()->getListenersForTarget(node)) out.push_back(names.at(l));
        return out;
    }

    engine::Layer* layer = nullptr;
    Node *panel = nullptr, *p1 = nullptr, *p2 = nullptr, *mid = nullptr, *kid = nullptr, *top = nullptr;
    std::map<std::string, EventListenerTouchOneByOne*> listeners;
    std::map<const EventListener*, std::string> names;
    std::vector<Node*> kept;
    std::size_t baseListeners = 0;
    Names log;
    int nextTouch = 0;
};

class DispatchOrderTest : public testing::Test {
protected:
    void SetUp() override { s.build(); }
    void TearDown() override { s.releaseKept(); }
    Stage s;
};

// --- one change between two touches ------------------------------------------------------------

struct OrderCase {
    const char* name;
    std::function<void(Stage&)> change;
    Names order;  // of the touch after the change
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

const OrderCase kOrderCases[] = {
    {"AParentWithoutListenersRaised", [](Stage& s) { s.panel->setLocalZOrder(3); }, {"p2", "p1", "top", "kid", "mid"}},
    {"AChildPutUnderItsParent", [](Stage& s) { s.kid->setLocalZOrder(-1); }, {"top", "mid", "kid", "p2", "p1"}},
    {"TheSameZAgainIsANewArrival",
     [](Stage& s) {
         s.p1->setLocalZOrder(1);
         s.p1->setLocalZOrder(0);
     },
     {"top", "kid", "mid", "p1", "p2"}},
    {"AGlobalZOnAListenersNode", [](Stage& s) { s.p1->setGlobalZOrder(1); }, {"p1", "top", "kid", "mid", "p2"}},
    {"ASubtreeMovedUnderAnotherParent",
     [](Stage& s) {
         s.keep(s.panel)->removeFromParentAndCleanup(false);
         s.top->addChild(s.panel, -1);
     },
     {"top", "p2", "p1", "kid", "mid"}},
    {"AListenersNodeMovedToAnotherParent",
     [](Stage& s) {
         s.keep(s.p1)->removeFromParentAndCleanup(false);
         s.kid->addChild(s.p1);
     },
     {"top", "p1", "kid", "mid", "p2"}},
    // Resumed by hand, the listeners are live, but what is not in the running scene is not reached.
    {"ASubtreeTakenOutOfTheSceneAndResumed",
     [](Stage& s) {
         s.keep(s.mid)->removeFromParentAndCleanup(false);
         s.mid->resume();
         s.kid->resume();
     },
     {"top", "p2", "p1"}},
    // Two levels without listeners of their own: the box was in the scene with nothing to count.
    {"ASubtreeBuiltOffTheSceneJoinsIt",
     [](Stage& s) {
         Node* box = s.add(s.layer, 5, "box", false);
         Node* wrapper = s.add(nullptr, 0, "wrapper", false);
         s.add(wrapper, 0, "deep");
         box->addChild(wrapper);
     },
     {"deep", "top", "kid", "mid", "p2", "p1"}},
    {"ANodeInTheSceneGetsAListener",
     [](Stage& s) { s.listen(s.panel, "panel"); },
     {"top", "kid", "mid", "p2", "p1", "panel"}},
    {"ANewNodeUnderAParentWithoutListeners",
     [](Stage& s) { s.add(s.panel, 1, "p3"); },
     {"top", "kid", "mid", "p3", "p2", "p1"}},
    {"AFixedPriorityListenerAdded",
     [](Stage& s) { s.listen(nullptr, "fixed", -1); },
     {"fixed", "top", "kid", "mid", "p2", "p1"}},
    // Removed for good: with the frame's autoreleases drained nothing else holds the listener.
    {"AListenerRemovedAndGone",
     [](Stage& s) {
         kvlma::test::stepFrames(1);
         dispatcher()->removeEventListener(s.listeners["p2"]);
     },
     {"top", "kid", "mid", "p1"}},
};

class DispatchOrderChangeTest : public testing::TestWithParam<OrderCase> {
protected:
    void SetUp() override { s.build(); }
    void TearDown() override { s.releaseKept(); }
    Stage s;
};

TEST_P(DispatchOrderChangeTest, TheNextTouchFollowsTheTreeAsItIsNow) {
    ASSERT_EQ(s.touch(), s.initial);
    GetParam().change(s);
    EXPECT_EQ(s.touch(), GetParam().order);
}

INSTANTIATE_TEST_SUITE_P(Changes, DispatchOrderChangeTest, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// --- changes made during a dispatch ------------------------------------------------------------

TEST_F(DispatchOrderTest, WhatACallbackChangesTakesEffectFromTheNextTouch) {
    ASSERT_EQ(s.touch(), s.initial);
    // Once, top registers a listener above itself, removes p2's, lifts the panel above everything
    // and dispatches a key, which makes the order again while this touch still walks the old one.
    bool changed = false;
    Names keys;
    s.listeners["top"]->onTouchBegan = [&](Touch*, engine::Event*) {
        s.log.push_back("top");
        if (changed) return false;
        changed = true;
        Node* above = s.add(s.layer, 3, "above");
        auto* keyboard = engine::EventListenerKeyboard::create();
        keyboard->onKeyPressed = [&keys](engine::KeyCode, engine::Event*) { keys.push_back("above"); };
        dispatcher()->addEventListenerWithSceneGraphPriority(keyboard, above);
        dispatcher()->removeEventListener(s.listeners["p2"]);
        s.panel->setLocalZOrder(5);
        Input::keyPressed(engine::KeyCode::Back);
        return false;
    };
    EXPECT_EQ(s.touch(), (Names{"top", "kid", "mid", "p1"}));
    EXPECT_EQ(keys, Names{"above"});
    EXPECT_EQ(s.touch(), (Names{"p1", "above", "top", "kid", "mid"}));
}

// --- listeners whose node goes ------------------------------------------------------------------

TEST_F(DispatchOrderTest, ANodeDestroyedWithItsListenerLeavesTheOthersInOrder) {
    kvlma::test::stepFrames(1);  // from here on the tree alone holds its nodes
    ASSERT_EQ(s.touch(), s.initial);
    EventListener* kidListener = s.listeners["kid"];
    kidListener->retain();
    s.mid->removeChild(s.kid, false);  // without clean-up: the node's end takes its listener
    EXPECT_FALSE(kidListener->isRegistered());
    kidListener->release();
    EXPECT_EQ(s.touch(), (Names{"top", "mid", "p2", "p1"}));

    // The panel goes with p2; p1, held elsewhere, outlives it and later joins the layer itself.
    s.p1->retain();
    s.panel->removeFromParentAndCleanup(false);
    EXPECT_EQ(s.p1->getParent(), nullptr);
    EXPECT_EQ(dispatcher()->getListenerCount(), s.baseListeners + 3);  // top, mid, p1
    EXPECT_EQ(s.touch(), (Names{"top", "mid"}));
    s.layer->addChild(s.p1);
    s.p1->release();
    EXPECT_EQ(s.touch(), (Names{"top", "mid", "p1"}));
    EXPECT_EQ(s.listenersOf(s.p1), Names{"p1"});
}

// Each way of removing listeners from kid (which gets a second listener, kid2) or from mid; then the
// listeners left must still be found, dispatched, paused, resumed and removed with their nodes.
struct RemovalCase {
    const char* name;
    std::function<void(Stage&)> remove;
    Names kidLeft, midLeft;  // the listeners left on each
    Names order;             // of the next touch
};

void PrintTo(const RemovalCase& c, std::ostream* os) { *os << c.name; }

const RemovalCase kRemovalCases[] = {
    {"OneListenerOfTwo",
     [](Stage& s) { dispatcher()->removeEventListener(s.listeners["kid"]); },
     {"kid2"},
     {"mid"},
     {"top", "kid2", "mid", "p2", "p1"}},
    {"TheListenersOfANode",
     [](Stage& s) { dispatcher()->removeEventListenersForTarget(s.kid); },
     {},
     {"mid"},
     {"top", "mid", "p2", "p1"}},
    {"TheListenersOfASubtree",
     [](Stage& s) { dispatcher()->removeEventListenersForTarget(s.mid, true); },
     {},
     {},
     {"top", "p2", "p1"}},
    {"TheCleanUpOfANodePutBackAfterwards",
     [](Stage& s) {
         s.keep(s.kid)->removeFromParent();
         s.mid->addChild(s.kid);
     },
     {},
     {"mid"},
     {"top", "mid", "p2", "p1"}},
    {"EveryListener", [](Stage&) { dispatcher()->removeAllEventListeners(); }, {}, {}, {}},
    // Registered again, it is the newer of the two on its node and comes first.
    {"OneRemovedAndRegisteredAgain",
     [](Stage& s) {
         EventListener* l = s.listeners["kid"];
         dispatcher()->removeEventListener(l);
         dispatcher()->addEventListenerWithSceneGraphPriority(l, s.kid);
     },
     {"kid2", "kid"},
     {"mid"},
     {"top", "kid", "kid2", "mid", "p2", "p1"}},
};

class ListenerRemovalTest : public testing::TestWithParam<RemovalCase> {
protected:
    void SetUp() override {
        s.build();
        s.listen(s.kid, "kid2");
    }
    void TearDown() override { s.releaseKept(); }
    Stage s;
};

TEST_P(ListenerRemovalTest, TheListenersLeftStillFollowTheirNodes) {
    ASSERT_EQ(s.touch(), (Names{"top", "kid2", "kid", "mid", "p2", "p1"}));
    const RemovalCase& c = GetParam();
    c.remove(s);
    EXPECT_EQ(s.listenersOf(s.kid), c.kidLeft);
    EXPECT_EQ(s.listenersOf(s.mid), c.midLeft);
    EXPECT_EQ(s.touch(), c.order);

    // Off the stage the subtree's listeners are paused, back on it they take touches again.
    Names others = c.order;
    std::erase_if(others, [&](const std::string& n) {
        return std::count(c.kidLeft.begin(), c.kidLeft.end(), n) || std::count(c.midLeft.begin(), c.midLeft.end(), n);
    });
    s.keep(s.mid)->removeFromParentAndCleanup(false);
    EXPECT_EQ(s.touch(), others);
    s.layer->addChild(s.mid);
    EXPECT_EQ(s.touch(), c.order);

    // Removed with clean-up, the subtree takes its listeners along.
    std::vector<EventListener*> left;
    for (const Names* names : {&c.kidLeft, &c.midLeft})
        for (const std::string& n : *names) left.push_back(s.listeners[n]);
    s.mid->removeFromParent();
    for (EventListener* l : left) EXPECT_FALSE(l->isRegistered());
    EXPECT_TRUE(s.listenersOf(s.kid).empty());
    EXPECT_EQ(s.touch(), others);
}

INSTANTIATE_TEST_SUITE_P(Paths, ListenerRemovalTest, testing::ValuesIn(kRemovalCases),
                         [](const testing::TestParamInfo<RemovalCase>& info) { return std::string(info.param.name); });

TEST_F(DispatchOrderTest, RecursiveFormsReachListenersBelowANodeWithoutItsOwn) {
    dispatcher()->pauseEventListenersForTarget(s.panel, true);
    EXPECT_EQ(s.touch(), (Names{"top", "kid", "mid"}));
    dispatcher()->resumeEventListenersForTarget(s.panel, true);
    EXPECT_EQ(s.touch(), s.initial);
    dispatcher()->removeEventListenersForTarget(s.layer, true);
    EXPECT_TRUE(s.touch().empty());
    EXPECT_EQ(dispatcher()->getListenerCount(), s.baseListeners);
}

// --- another running scene ----------------------------------------------------------------------

// The outgoing scene has no scene-graph listeners and the incoming one got its listener before the
// first touch: nothing but the change of scene tells the order to follow.
TEST(DispatchOrderSceneTest, TheSceneThatRunsNowIsTheOneWhoseListenersAreReached) {
    Names log;
    auto record = [&log](const std::string& name) {
        auto* l = EventListenerTouchOneByOne::create();
        l->onTouchBegan = [&log, name](Touch*, engine::Event*) {
            log.push_back(name);
            return false;
        };
        return l;
    };
    kvlma::test::runSceneWithLayer();
    dispatcher()->addEventListenerWithFixedPriority(record("fixed"), 1);
    auto* next = engine::Scene::create();
    auto* button = Node::create();
    next->addChild(button);
    dispatcher()->addEventListenerWithSceneGraphPriority(record("button"), button);

    Input::tap(0, {1, 1});
    EXPECT_EQ(log, Names{"fixed"});
    engine::Director::getInstance()->replaceScene(next);
    kvlma::test::stepFrames(1);
    ASSERT_EQ(engine::Director::getInstance()->getRunningScene(), next);
    log.clear();
    Input::tap(1, {1, 1});
    EXPECT_EQ(log, (Names{"button", "fixed"}));
}

}  // namespace
