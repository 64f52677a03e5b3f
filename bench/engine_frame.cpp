// One Director::stepFrame with 2,000 nodes, each running a Sequence of moves and fades, and 200
// touch listeners registered: the engine's share of a game frame (whose budget is 33 ms).
#include <benchmark/benchmark.h>

#include "engine/action/CompositeActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

namespace {

constexpr int kNodes = 2000;
constexpr int kListeners = 200;
constexpr float kFrame = 1.0f / 30.0f;

engine::Layer* buildScene() {
    auto* director = engine::Director::getInstance();
    auto* scene = engine::Scene::create();
    auto* layer = engine::Layer::create();
    scene->addChild(layer);
    director->runWithScene(scene);
    for (int i = 0; i < kNodes; ++i) {
        auto* node = engine::Node::create();
        // The x and y cycles coincide only every 8640 nodes, so all 2,000 positions differ; node
        // 1000 sits at (460, 40).
        node->setPosition(static_cast<float>(i % 540), static_cast<float>(i % 960));
        layer->addChild(node, i % 16);
        // The two moves cancel out, so nodes do not drift however long the benchmark runs. One
        // round lasts 1.5 s, or 45 frames.
        node->runAction(engine::RepeatForever::create(
            engine::Sequence::create(engine::MoveBy::create(0.5f, {10, 0}), engine::FadeTo::create(0.25f, 128),
                                     engine::MoveBy::create(0.5f, {-10, 0}), engine::FadeIn::create(0.25f))));
        // 2000 / 200 gives a listener on every tenth node, 0 to 1990. kListeners should divide
        // kNodes: 300 would give a step of 6 and 334 listeners, and more listeners than nodes a
        // modulus of zero.
        if (i % (kNodes / kListeners) == 0) {
            auto* listener = engine::EventListenerTouchOneByOne::create();
            listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return false; };
            director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
        }
    }
    // Drops what the create() calls left in the pool, so that the first timed frame does not pay
    // for it.
    engine::AutoreleasePool::getInstance()->clear();
    return layer;
}

void BM_StepFrame(benchmark::State& state) {
    // The library may call this function several times with different iteration counts; the static
    // builds the scene once, and later calls carry on with its actions.
    static engine::Layer* layer = buildScene();
    benchmark::DoNotOptimize(layer);
    auto* director = engine::Director::getInstance();
    for (auto _ : state) director->stepFrame(kFrame);
    state.counters["nodes"] = kNodes;
    state.counters["listeners"] = static_cast<double>(director->getEventDispatcher()->getListenerCount());
}
BENCHMARK(BM_StepFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
