// What the benchmarks on the battle screen share: one frame as the runner runs it (less the scripted
// player), the running world and the bottom menu bar.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "app/GameRunner.h"
#include "engine/loop/Director.h"
#include "game/battle/World.h"
#include "game/menus/MainMenuLayer.h"
#include "game/online/Http.h"
#include "game/scenes/GameScene.h"

namespace bench {

inline constexpr auto kTransferWait = std::chrono::seconds(30);

// One frame: the transfers in flight land first (bounded, as in the runner).
inline void step() {
    if (mlt::Http::inFlight() > 0) static_cast<void>(mlt::Http::waitForIdle(kTransferWait));
    engine::Director::getInstance()->stepFrame(GameRunner::kFrame);
}

inline std::shared_ptr<World> world() {
    std::shared_ptr<World> alive = World::getInstance().lock();
    if (!alive) throw std::runtime_error("no battle world");
    return alive;
}

inline MainMenuLayer* menuBar() {
    GameScene* scene = GameScene::getRunning();
    if (scene == nullptr) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* bar = dynamic_cast<MainMenuLayer*>(child)) return bar;
    return nullptr;
}

// The benchmarks' main: the runner's own loopback game and asset server for every start, then the
// runner that the cases built (if any) ends with its scene, world, servers and temp folder.
inline int runBenchmarks(int argc, char** argv, GameRunner*& runner) {
    unsetenv("KVLMA_GAME_SERVER");
    unsetenv("KVLMA_ASSET_SERVER");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete runner;
    runner = nullptr;
    return 0;
}

}  // namespace bench
