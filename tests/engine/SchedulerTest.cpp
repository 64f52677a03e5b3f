/*
 * Steps the engine by hand, 1/30 s a frame, and checks when timers, updates and actions run, and
 * that a node may leave its parent from inside its own callback. Counter tallies its updates in an
 * int of the test, then calls an optional hook through which the test acts in the middle of a
 * frame. The lifetime tests step a frame after adding their nodes, so that the creation references
 * are drained and the parent holds the last one; otherwise a removal would not put the node's life
 * at stake.
 */
#include <gtest/gtest.h>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Scheduler.h"
#include "engine/loop/Director.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Director;
using kvlma::test::stepFrames;

class Counter : public engine::Node {
public:
    // The int belongs to the caller and must outlive the node.
    static Counter* create(int* counter) {
        auto* node = new Counter;
        node->counter_ = counter;
        node->autorelease();
        return node;
    }
    void update(float dt) override {
        Node::update(dt);
        ++*counter_;
        if (onUpdate) onUpdate(this);
    }
    std::function<void(Counter*)> onUpdate;
    int payload = 42;

private:
    int* counter_ = nullptr;
};

TEST(Scheduler, TimersFireWhenTheirTimeHasAccumulated) {
    auto* layer = kvlma::test::runSceneWithLayer();
    auto* node = engine::Node::create();
    layer->addChild(node);
    std::vector<int> everyHalf, delayed, once;
    int frame = 0;
    node->schedule([&](float) { everyHalf.push_back(frame); }, 0.5f, "revive_ui");
    node->schedule([&](float) { delayed.push_back(frame); }, 0.1f, 2, 0.2f, "three_times");
    // Only its address matters: together with the name it identifies a timer that belongs to no
    // node.
    static int staticClient;
    Director::getInstance()->getScheduler()->scheduleOnce([&](float) { once.push_back(frame); }, &staticClient, 1.0f,
                                                          "retry catalog");
    // The number is set before the step, so a callback logs the frame that fired it. 0.5 s is 15
    // frames; the 0.2 s delay ends at frame 6, and two repeats follow 3 frames apart.
    for (frame = 1; frame <= 40; ++frame) stepFrames(1);
    EXPECT_EQ(everyHalf, (std::vector<int>{15, 30}));
    EXPECT_EQ(delayed, (std::vector<int>{6, 9, 12}));
    EXPECT_EQ(once, (std::vector<int>{30}));
    EXPECT_FALSE(Director::getInstance()->getScheduler()->isScheduled("retry catalog", &staticClient));
    EXPECT_TRUE(node->isScheduled("revive_ui"));
}

TEST(Scheduler, WorkOfANodeThatIsNotRunningWaitsUntilItEnters) {
    auto* layer = kvlma::test::runSceneWithLayer();
    int updates = 0;
    auto* node = Counter::create(&updates);
    // Keeps the node alive while it has no parent, both before it is added and between removals;
    // the release at the end balances it.
    node->retain();
    node->scheduleUpdate();
    node->runAction(engine::MoveBy::create(0.1f, {30, 0}));
    stepFrames(3);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(node->getPositionX(), 0.0f);
    layer->addChild(node);
    stepFrames(3);
    EXPECT_EQ(updates, 3);
    EXPECT_NEAR(node->getPositionX(), 30, 1e-4);

    // Removed without clean-up: paused. Removed with clean-up: gone for good.
    node->runAction(engine::MoveBy::create(1.0f, {30, 0}));
    node->removeFromParentAndCleanup(false);
    stepFrames(2);
    EXPECT_EQ(updates, 3);
    layer->addChild(node);
    stepFrames(1);
    EXPECT_EQ(updates, 4);
    node->removeFromParent();
    layer->addChild(node);
    stepFrames(2);
    // Clean-up dropped both the update and the unfinished move, so adding the node again revives
    // neither.
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
    EXPECT_FALSE(node->isUpdateScheduled());
    node->release();
}

TEST(Lifetime, NodeRemovesItselfInsideItsOwnUpdate) {
    auto* layer = kvlma::test::runSceneWithLayer();
    stepFrames(1);  // drain the layer's creation reference
    int updates = 0, laterUpdates = 0;
    auto* bullet = Counter::create(&updates);
    auto* later = Counter::create(&laterUpdates);
    layer->addChild(bullet);
    layer->addChild(later);
    // The order matters: bullet must be updated before later for its hook to take away later's
    // turn.
    bullet->scheduleUpdate();
    later->scheduleUpdate();
    stepFrames(1);  // both now held only by the layer
    int seenPayload = 0;
    bullet->onUpdate = [&](Counter* self) {
        self->removeFromParent();     // drops the last reference
        seenPayload = self->payload;  // still alive until update returns (ASan would object otherwise)
        // ... and it may remove a node whose update comes later in this very frame.
        if (auto* other = layer->getChildren().back(); other != self) other->removeFromParent();
    };
    stepFrames(1);
    EXPECT_EQ(seenPayload, 42);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(laterUpdates, 1);  // removed before its turn: not called
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    stepFrames(2);
    EXPECT_EQ(updates, 2);
}

TEST(Lifetime, NodeRemovesItselfInsideItsOwnActionCallback) {
    auto* layer = kvlma::test::runSceneWithLayer();
    stepFrames(1);
    int updates = 0;
    auto* coin = Counter::create(&updates);
    layer->addChild(coin);
    stepFrames(1);
    int seen = 0;
    // The 0.05 s delay runs out in the second frame. The steps behind the callback would find the
    // node already without a parent if the sequence went on.
    coin->runAction(engine::Sequence::create(engine::DelayTime::create(0.05f), engine::CallFunc::create([&] {
                                                 coin->removeFromParent();
                                                 seen = coin->payload;
                                             }),
                                             engine::MoveBy::create(0.0f, {5, 5}), engine::RemoveSelf::create()));
    stepFrames(2);
    EXPECT_EQ(seen, 42);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    stepFrames(1);

    // A node holding only the parent's reference removed by RemoveSelf mid-sequence.
    auto* number = engine::Node::create();
    layer->addChild(number);
    stepFrames(1);
    number->runAction(engine::Sequence::create(engine::RemoveSelf::create(), engine::FadeOut::create(0.1f)));
    // Three frames span the whole 0.1 s fade placed after the removal.
    stepFrames(3);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
}

}  // namespace
