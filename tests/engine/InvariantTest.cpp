/*
 * Checks how the engine answers calls that break its rules, such as giving a child two parents or
 * stepping a frame from inside a frame. One table pairs each forbidden call with a piece of the
 * message expected for it, and a loop hands both to expectBrokenInvariant. Two more tests cover a
 * null action, which is refused and logged, and the state left behind when an unchecked build
 * refuses a call and carries on. The director is a shared singleton, so the table's order matters:
 * the cases that replace the running scene come last.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/action/CompositeActions.h"
#include "engine/action/Easing.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Ref.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "tests/support/BrokenInvariant.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Director;
using kvlma::test::expectBrokenInvariant;
using kvlma::test::stepFrames;

// Gives up one reference too many from its own destructor: the count is 0 by then.
class OverReleasing : public engine::Ref {
public:
    // The table's single release() takes the count from 1 to 0 and so starts this destructor,
    // whose own release() then finds nothing left to give up.
    ~OverReleasing() override { release(); }
};

// A scene that runs a function as it exits.
class ExitingScene : public engine::Scene {
public:
    // The scene comes back autoreleased: the caller owes no release(), but must retain the scene
    // to keep it beyond the pool's next clear.
    static ExitingScene* create(std::function<void()> onExitDo) {
        auto* scene = new ExitingScene;
        scene->onExitDo_ = std::move(onExitDo);
        scene->autorelease();
        return scene;
    }
    // The base class exits first, so the function runs after the scene's own exit work but still
    // inside the director's scene change.
    void onExit() override {
        Scene::onExit();
        // Calling an empty std::function throws, so a scene created without a function just exits.
        if (onExitDo_) onExitDo_();
    }

private:
    std::function<void()> onExitDo_;
};

// Returned as a FiniteTimeAction, hence the cast to ActionInterval in the easing case.
engine::FiniteTimeAction* forever() { return engine::RepeatForever::create(engine::DelayTime::create(1)); }

struct Case {
    const char* name;
    std::function<void()> call;
    const char* message;
};

// Each call breaks one invariant; outside a checked build the engine refuses it and logs why.
TEST(BrokenInvariant, AbortsInACheckedBuildAndIsLoggedElsewhere) {
    auto* layer = kvlma::test::runSceneWithLayer();
    auto* dispatcher = Director::getInstance()->getEventDispatcher();
    const std::vector<Case> cases = {
        {"release at count 0", [] { (new OverReleasing)->release(); }, "no reference left to release"},
        {"child added twice",
         [&] {
             auto* child = engine::Node::create();
             layer->addChild(child);
             layer->addChild(child);
         },
         "already a child of this node"},
        {"child added to a second parent",
         [&] {
             auto* child = engine::Node::create();
             layer->addChild(child);
             engine::Node::create()->addChild(child);
         },
         "already has another parent"},
        {"node as its own child",
         [] {
             auto* node = engine::Node::create();
             node->addChild(node);
         },
         "cannot be its own child"},
        {"frame stepped from inside a frame",
         [&] {
             // A delay of 0 makes the function due in the next frame, so stepFrames(1) runs it and
             // the nested stepFrame() call lands inside that frame.
             layer->scheduleOnce([](float) { Director::getInstance()->stepFrame(kvlma::test::kFrame); }, 0, "reenter");
             stepFrames(1);
         },
         "stepFrame: called from inside a frame"},
        {"scenes purged from inside a frame",
         [&] {
             layer->scheduleOnce([](float) { Director::getInstance()->purgeScenes(); }, 0, "purge");
             stepFrames(1);
         },
         "purgeScenes: called from inside a frame"},
        {"listener registered twice",
         [&] {
             // The two registrations use different kinds of priority: a listener may be registered
             // once in all, not once per kind.
             auto* listener = engine::EventListenerTouchOneByOne::create();
             dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
             dispatcher->addEventListenerWithFixedPriority(listener, 1);
         },
         "the listener is already registered"},
        {"fixed priority 0",
         [&] { dispatcher->addEventListenerWithFixedPriority(engine::EventListenerTouchOneByOne::create(), 0); },
         "fixed priority 0 is reserved"},
        {"action run on a second node",
         [&] {
             // Both nodes hang under the running layer. The first runAction() is allowed and ties
             // the action to a; only the second breaks the rule.
             auto* a = engine::Node::create();
             auto* b = engine::Node::create();
             layer->addChild(a);
             layer->addChild(b);
             auto* move = engine::MoveBy::create(1, {1, 0});
             a->runAction(move);
             b->runAction(move);
         },
         "already runs on a node"},
        {"step after a never-ending step",
         [] { static_cast<void>(engine::Sequence::create(forever(), engine::DelayTime::create(1))); },
         "a step after a never-ending step"},
        {"repeat of a never-ending action", [] { static_cast<void>(engine::Repeat::create(forever(), 2)); },
         "Repeat: needs an action"},
        {"never-ending repeat of one", [] { static_cast<void>(engine::RepeatForever::create(forever())); },
         "RepeatForever: needs an"},
        {"easing of a never-ending action",
         [] { static_cast<void>(engine::EaseIn::create(static_cast<engine::ActionInterval*>(forever()), 2)); },
         "Ease: needs an interval action that ends"},
        // Last: these take the layer's scene down.
        {"scene replaced during its own exit",
         [] {
             // The first step brings in the ExitingScene. The second swaps it out, and its
             // onExit() asks for yet another scene while that change is still under way.
             Director::getInstance()->replaceScene(
                 ExitingScene::create([] { Director::getInstance()->replaceScene(engine::Scene::create()); }));
             stepFrames(1);
             Director::getInstance()->replaceScene(engine::Scene::create());
             stepFrames(1);
         },
         "asked while the outgoing scene exits"},
        {"running scene replacing itself",
         [] { Director::getInstance()->replaceScene(Director::getInstance()->getRunningScene()); },
         "cannot replace itself"},
    };
    for (const Case& c : cases) {
        // All cases fail at the same line below, so the trace is what tells which one it was.
        SCOPED_TRACE(c.name);
        expectBrokenInvariant(c.call, c.message);
    }
}

// What a failed create hands on is not a programming error: refused and logged in every build.
TEST(BrokenInvariant, AMissingActionIsRefusedWithoutAborting) {
    // The capture has to exist before the calls, or their log lines would be missed.
    kvlma::test::LogCapture log;
    // A null action gives a null result, so a failed create passes through a chain of creates as
    // null and the caller can check once at the end.
    EXPECT_EQ(engine::Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(engine::RepeatForever::create(nullptr), nullptr);
    EXPECT_TRUE(log.contains("Repeat: needs an action that ends"));
}

// Outside a checked build the engine goes on as it always has.
TEST(BrokenInvariant, UncheckedBuildsRefuseTheCallAndGoOn) {
    // In a checked build the second addChild() below would abort the whole test program.
    if (engine::invariantsAbort()) GTEST_SKIP() << "a checked build stops at the first broken invariant";
    kvlma::test::LogCapture log;
    auto* layer = kvlma::test::runSceneWithLayer();
    auto* child = engine::Node::create();
    layer->addChild(child);
    auto* other = engine::Node::create();
    other->addChild(child);
    // The refused call must leave both sides alone: the child keeps its first parent and the other
    // node gains nothing.
    EXPECT_EQ(child->getParent(), layer);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(layer->getChildrenCount(), 1u);

    int frames = 0;
    layer->scheduleOnce(
        [&](float) {
            ++frames;
            Director::getInstance()->stepFrame(kvlma::test::kFrame);
        },
        0, "reenter");
    stepFrames(1);
    // The nested step is refused, so neither the function's own count nor the director's total
    // reaches 2.
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 1u);

    // A replacement asked during the old scene's exit follows one frame after it.
    engine::Scene* last = engine::Scene::create();
    // The scene is compared several frames later, when the pool may have dropped its reference, so
    // the test holds one of its own until the end.
    last->retain();
    Director::getInstance()->replaceScene(ExitingScene::create([&] { Director::getInstance()->replaceScene(last); }));
    stepFrames(1);
    Director::getInstance()->replaceScene(engine::Scene::create());
    stepFrames(1);  // the exiting scene asks for `last`
    EXPECT_EQ(Director::getInstance()->getPendingScene(), last);
    stepFrames(1);
    EXPECT_EQ(Director::getInstance()->getRunningScene(), last);
    last->release();
}

}  // namespace
