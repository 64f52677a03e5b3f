/*
 * Builds small node trees by hand and checks their order, ownership, life-cycle calls, coordinate
 * conversion and inherited appearance. Nodes come from create() with one reference held by the
 * autorelease pool, and a parent adds its own when a child is attached. Several tests therefore
 * clear the pool as their last step, after the final use of their raw pointers. Expected
 * positions, opacities and colours are worked out by hand, with a small tolerance where rotation
 * or scaling brings in rounding.
 */
#include <gtest/gtest.h>

#include <climits>

#include "engine/base/Scheduler.h"
#include "engine/loop/Director.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Node;
using engine::Vec2;
using kvlma::test::RecordingNode;

// Returns the names in the order getChildren() gives them, so one comparison checks the whole
// sort.
std::vector<std::string> namesOf(const Node* parent) {
    std::vector<std::string> names;
    for (const Node* child : parent->getChildren()) names.push_back(child->getName());
    return names;
}

Node* named(const std::string& name) {
    auto* node = Node::create();
    node->setName(name);
    return node;
}

// The extreme z values matter because a comparison by subtraction would overflow between INT_MIN
// and INT_MAX and put them in the wrong order.
TEST(NodeTree, ChildrenSortByZThenArrivalOverTheFullIntRange) {
    auto* parent = Node::create();
    parent->addChild(named("a"), 0);
    parent->addChild(named("max"), INT_MAX);
    parent->addChild(named("b"), 0);
    parent->addChild(named("min"), INT_MIN);
    parent->addChild(named("fg"), 2147483646);
    parent->addChild(named("neg"), -1);
    EXPECT_EQ(namesOf(parent), (std::vector<std::string>{"min", "neg", "a", "b", "fg", "max"}));

    // A z change re-sorts and counts as a new arrival among equals.
    parent->getChildByName("a")->setLocalZOrder(1);
    parent->getChildByName("b")->setLocalZOrder(1);
    EXPECT_EQ(namesOf(parent), (std::vector<std::string>{"min", "neg", "a", "b", "fg", "max"}));
    // Leaving z 1 and coming back makes "a" the later arrival, so it now follows "b".
    parent->getChildByName("a")->setLocalZOrder(0);
    parent->getChildByName("a")->setLocalZOrder(1);
    EXPECT_EQ(namesOf(parent), (std::vector<std::string>{"min", "neg", "b", "a", "fg", "max"}));
    // Ties with "min" at INT_MIN and lands after it, since it arrived there later.
    parent->getChildByName("max")->setLocalZOrder(INT_MIN);
    EXPECT_EQ(namesOf(parent), (std::vector<std::string>{"min", "max", "neg", "b", "a", "fg"}));

    // addChild(child) keeps the z the child already has.
    auto* clock = named("clock");
    clock->setLocalZOrder(14100);
    parent->addChild(clock);
    EXPECT_EQ(clock->getLocalZOrder(), 14100);
    // Index 5 lies between "a" at z 1 and "fg" at 2147483646, which shows that 14100 was used for
    // sorting and not reset to 0.
    EXPECT_EQ(parent->getChildren()[5], clock);
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(NodeTree, LookupByNameAndTagIsDirectChildrenOnly) {
    auto* root = Node::create();
    auto* child = named("bg");
    auto* grandchild = named("bar");
    root->addChild(child, 0, 7);
    child->addChild(grandchild);
    EXPECT_EQ(root->getChildByName("bg"), child);
    EXPECT_EQ(root->getChildByName("bar"), nullptr);
    EXPECT_EQ(root->getChildByTag(7), child);
    EXPECT_EQ(root->getChildByTag(Node::kInvalidTag), nullptr);
    EXPECT_EQ(grandchild->getParent(), child);
    root->removeChildByName("bg");
    EXPECT_EQ(root->getChildrenCount(), 0u);
    // The child can still be read after its removal because the pool keeps a reference until it is
    // cleared on the last line.
    EXPECT_EQ(child->getParent(), nullptr);
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(NodeTree, ReferenceCountsFollowOwnership) {
    std::vector<std::string> log;
    auto* parent = Node::create();
    // Without this extra reference, clearing the pool below would destroy the parent and the child
    // with it.
    parent->retain();
    auto* child = RecordingNode::create(&log, "child");
    EXPECT_EQ(child->getReferenceCount(), 1u);
    parent->addChild(child);
    EXPECT_EQ(child->getReferenceCount(), 2u);
    // Drops the pool's reference, which leaves the parent as the child's sole owner: 2 becomes 1.
    engine::AutoreleasePool::getInstance()->clear();
    EXPECT_EQ(child->getReferenceCount(), 1u);
    // Keeps the child alive through removeChild: the count goes 1, 2, then back to 1, and the
    // release below ends it.
    child->retain();
    parent->removeChild(child);
    EXPECT_EQ(child->getReferenceCount(), 1u);
    // The empty check comes first because back() on an empty vector is undefined.
    EXPECT_TRUE(log.empty() || log.back() != "child.destroyed");
    child->release();
    EXPECT_EQ(log.back(), "child.destroyed");
    parent->release();
}

TEST(SceneGraph, SceneKeepsItsCameraFirstAndItsLayerSecond) {
    auto* scene = engine::Scene::create();
    auto* layer = engine::Layer::create();
    scene->addChild(layer, -5);
    // Even a child at the lowest possible z sorts behind the camera. The layer at -5 then comes
    // last, at index 2.
    scene->addChild(engine::Node::create(), INT_MIN);
    ASSERT_EQ(scene->getChildrenCount(), 3u);
    EXPECT_EQ(scene->getChildren()[0], scene->getDefaultCamera());
    EXPECT_NE(dynamic_cast<engine::Camera*>(scene->getChildren()[0]), nullptr);
    EXPECT_EQ(scene->getChildren()[2], layer);
    EXPECT_EQ(layer->getContentSize(), engine::Size(540, 960));
    EXPECT_EQ(layer->getScene(), scene);
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(SceneGraph, EnterAndExitReachTheWholeSubtreeAndLateChildren) {
    std::vector<std::string> log;
    auto* layer = kvlma::test::runSceneWithLayer();
    auto* a = RecordingNode::create(&log, "a");
    auto* b = RecordingNode::create(&log, "b");
    a->addChild(b);
    // Attaching b to a parent that is not running triggers no enter call.
    EXPECT_TRUE(log.empty());
    layer->addChild(a);                                                // added to a running parent: enters at once
    EXPECT_EQ(log, (std::vector<std::string>{"b.enter", "a.enter"}));  // each logs after its base call
    EXPECT_TRUE(b->isRunning());
    log.clear();
    a->removeFromParent();
    // The whole subtree exits before cleanup starts, children ahead of their parent in both
    // passes.
    EXPECT_EQ(log, (std::vector<std::string>{"b.exit", "a.exit", "b.cleanup", "a.cleanup"}));
}

// Hand-computed chain: root (scene) > A at (100, 200), anchor (0.5, 0.5), size 40x20, scale 2,
// rotated 90 degrees clockwise > B at (10, 5), anchor (0, 0), scale (1, 3).
TEST(NodeTransform, WorldAndNodeSpaceThroughAScaledRotatedAnchoredChain) {
    auto* root = Node::create();
    auto* a = Node::create();
    a->setContentSize({40, 20});
    a->setAnchorPoint({0.5f, 0.5f});
    a->setPosition(100, 200);
    a->setScale(2);
    a->setRotation(90);
    auto* b = Node::create();
    b->setPosition(10, 5);
    b->setScale(1, 3);
    root->addChild(a);
    a->addChild(b);

    // In A: (x, y) - pivot (20, 10) -> scaled by 2 -> rotated clockwise (x, y) -> (y, -x) -> + (100, 200).
    struct Case {
        // A point in A's own space and the same point in the root's space, used to check both
        // directions of the conversion.
        Vec2 local;
        Vec2 world;
    };
    // For (0, 0): less the pivot it is (-20, -10), scaled (-40, -20), rotated (-20, 40), and moved
    // by (100, 200) it becomes (80, 240).
    const Case casesA[] = {{{20, 10}, {100, 200}}, {{0, 0}, {80, 240}}, {{40, 20}, {120, 160}}, {{30, 10}, {100, 180}}};
    for (const auto& c : casesA) {
        const Vec2 w = a->convertToWorldSpace(c.local);
        EXPECT_NEAR(w.x, c.world.x, 1e-3) << c.local.x << "," << c.local.y;
        EXPECT_NEAR(w.y, c.world.y, 1e-3);
        const Vec2 back = a->convertToNodeSpace(c.world);
        EXPECT_NEAR(back.x, c.local.x, 1e-3);
        EXPECT_NEAR(back.y, c.local.y, 1e-3);
    }
    // B's (2, 1) is (12, 8) in A, i.e. world (100 + 2*(8-10), 200 - 2*(12-20)) = (96, 216).
    const Vec2 w = b->convertToWorldSpace({2, 1});
    EXPECT_NEAR(w.x, 96, 1e-3);
    EXPECT_NEAR(w.y, 216, 1e-3);
    const Vec2 back = b->convertToNodeSpace({96, 216});
    EXPECT_NEAR(back.x, 2, 1e-3);
    EXPECT_NEAR(back.y, 1, 1e-3);
    // The AR forms measure from the anchor point.
    const Vec2 ar = a->convertToWorldSpaceAR({0, 0});
    EXPECT_NEAR(ar.x, 100, 1e-3);
    EXPECT_NEAR(ar.y, 200, 1e-3);
    // World (80, 240) is A's corner (0, 0), and less the anchor (20, 10) that gives (-20, -10).
    const Vec2 nodeAr = a->convertToNodeSpaceAR({80, 240});
    EXPECT_NEAR(nodeAr.x, -20, 1e-3);
    EXPECT_NEAR(nodeAr.y, -10, 1e-3);

    // Bounding box of A in the root: 40x20 scaled by 2 and turned on its side.
    const engine::Rect box = a->getBoundingBox();
    EXPECT_NEAR(box.getMinX(), 80, 1e-3);
    EXPECT_NEAR(box.getMaxX(), 120, 1e-3);
    EXPECT_NEAR(box.getMinY(), 160, 1e-3);
    EXPECT_NEAR(box.getMaxY(), 240, 1e-3);

    // A zero scale maps every point far away instead of NaN.
    a->setScaleY(0);
    const Vec2 far = b->convertToNodeSpace({96, 216});
    EXPECT_FALSE(std::isnan(far.x));
    EXPECT_FALSE(engine::Rect(0, 0, 1000, 1000).containsPoint(far));
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(NodeTransform, LayerPositionAddressesItsCornerAndScalesAboutItsCentre) {
    auto* layer = engine::Layer::create();
    layer->setPosition(0, 0);
    EXPECT_EQ(layer->convertToWorldSpace({0, 0}), Vec2(0, 0));
    layer->setScale(1, 0.5f);
    // The top edge is 480 above the centre; half of that is 240, and 480 + 240 = 720.
    const Vec2 top = layer->convertToWorldSpace({0, 960});
    EXPECT_NEAR(top.y, 720, 1e-3);  // folds towards the centre line y = 480
    const Vec2 bottom = layer->convertToWorldSpace({0, 0});
    EXPECT_NEAR(bottom.y, 240, 1e-3);
    auto* sprite = engine::Sprite::create();
    EXPECT_EQ(sprite->getContentSize(), engine::Size(0, 0));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(NodeAppearance, OpacityAndColourCascadeOnlyWhereSwitchedOn) {
    auto* root = Node::create();
    auto* mid = Node::create();
    auto* leaf = Node::create();
    root->addChild(mid);
    mid->addChild(leaf);
    root->setOpacity(128);
    // Cascading is switched on at the parent: until root enables it, root's opacity does not reach
    // mid.
    EXPECT_EQ(mid->getDisplayedOpacity(), 255);
    root->setCascadeOpacityEnabled(true);
    EXPECT_EQ(mid->getDisplayedOpacity(), 128);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 255);  // mid does not cascade
    mid->setCascadeOpacityEnabled(true);
    mid->setOpacity(128);
    EXPECT_EQ(mid->getOpacity(), 128);
    // 128 * 128 / 255 is about 64.25, shown as 64, while mid's own opacity stays 128.
    EXPECT_EQ(mid->getDisplayedOpacity(), 64);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 64);
    root->setOpacity(0);
    EXPECT_EQ(leaf->getDisplayedOpacity(), 0);

    root->setCascadeColorEnabled(true);
    root->setColor({255, 0, 128});
    mid->setColor({100, 200, 255});
    EXPECT_EQ(mid->getColor(), engine::Color3B(100, 200, 255));
    // Colour multiplies per channel: 200 * 0 / 255 = 0 for green and 255 * 128 / 255 = 128 for
    // blue.
    EXPECT_EQ(mid->getDisplayedColor(), engine::Color3B(100, 0, 128));
    // A child added later takes its parent's cascade at once.
    auto* late = Node::create();
    late->setOpacity(200);
    mid->addChild(late);
    // Its own 200 is multiplied by mid's displayed opacity, which is still 0 because root is at 0.
    EXPECT_EQ(late->getDisplayedOpacity(), 0);
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
