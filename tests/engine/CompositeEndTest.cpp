// Composites nested in composites must run every step to the end, even though each composite's
// duration is its members' sum rounded down to a float.
#include <gtest/gtest.h>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Node.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using kvlma::test::runSceneWithLayer;
using kvlma::test::stepFrames;

// Hide and CallFunc take no time and sit at the very end of their sequence. If an outer composite
// stopped a rounding error short of that end, they would be skipped while the fade looked almost
// done.
TEST(CompositeEnd, NestedSequencesReachTheirLastSteps) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the outer lambdas capture nothing; the
        // counter comes in as an argument and only the inner CallFunc keeps its address.
        engine::FiniteTimeAction* (*make)(int* calls);
    };
    const Case cases[] = {
        {"sequence in a spawn",
         [](int* calls) -> engine::FiniteTimeAction* {
             return engine::Spawn::create(
                 engine::Sequence::create(engine::DelayTime::create(1.0f), engine::FadeOut::create(0.1f),
                                          engine::Hide::create(), engine::CallFunc::create([calls] { ++*calls; })));
         }},
        {"sequence in a sequence in a spawn",
         [](int* calls) -> engine::FiniteTimeAction* {
             // The inner sequence lasts 0.7 + 0.1 = 0.8 s, so two sums are rounded on the way up,
             // and the 0.3 s delay beside it must not cut the spawn short.
             return engine::Spawn::create(
                 engine::Sequence::create(
                     engine::Sequence::create(engine::DelayTime::create(0.7f), engine::FadeOut::create(0.1f),
                                              engine::Hide::create()),
                     engine::CallFunc::create([calls] { ++*calls; })),
                 engine::DelayTime::create(0.3f));
         }},
        {"sequence repeated",
         [](int* calls) -> engine::FiniteTimeAction* {
             // Each round lasts 0.2 s, and its last steps must run before the next round starts,
             // so the counter reaches 3 and not 1.
             return engine::Repeat::create(
                 engine::Sequence::create(engine::DelayTime::create(0.1f), engine::FadeOut::create(0.1f),
                                          engine::Hide::create(), engine::CallFunc::create([calls] { ++*calls; })),
                 3);
         }},
    };
    for (const auto& c : cases) {
        auto* layer = runSceneWithLayer();
        auto* node = engine::Node::create();
        layer->addChild(node);
        int calls = 0;
        node->runAction(c.make(&calls));
        // Sixty frames of 1/30 s make 2 s, well past the longest case of 1.1 s, so a missed step
        // cannot be put down to too little time.
        stepFrames(60);
        EXPECT_FALSE(node->isVisible()) << c.name;
        EXPECT_EQ(node->getOpacity(), 0) << c.name;
        EXPECT_EQ(calls, std::string(c.name) == "sequence repeated" ? 3 : 1) << c.name;
        // The composite must also be dropped once done, which shows that it saw itself as
        // finished.
        EXPECT_EQ(node->getNumberOfRunningActions(), 0u) << c.name;
    }
}

}  // namespace
