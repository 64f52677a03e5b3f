// The renderer on the busiest screen: one 540 x 960 frame of the battle screen at level 900 (ten
// heroes at level 900, coins on the field, three skills in effect, the bottom bar with the hero
// menu open), drawn on one core. Reports the time per frame, its share of the 33 ms frame, and its
// ratio to a plain copy of the frame's bytes timed in the same run (the memory-bandwidth floor).
// The game's own frame is stepped between draws (not timed) so the screen keeps moving.
//
// KVLMA_RENDER_FRAME_PNG=FILE writes the last frame drawn to FILE, to look at.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameRunner.h"
#include "app/RunOptions.h"
#include "bench/BattleBench.h"
#include "engine/loop/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/LevelModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/online/Http.h"
#include "game/scenes/GameScene.h"

namespace {

using bench::menuBar;
using bench::step;
using bench::world;
using BigInt = boost::multiprecision::cpp_int;
using Wall = std::chrono::steady_clock;

constexpr double kFrameBudget = 1.0 / 30.0;  // seconds
constexpr int kWidth = 540, kHeight = 960;
constexpr int kLevel = 900;
constexpr int kSkillsInEffect[] = {3, 4, 5};
constexpr int kSkillLevel = 5;
constexpr int kCoinsOnField = 20;
constexpr int kHeroes = 10;
constexpr int kTutorials = 35;
constexpr std::uint32_t kSeed = 900;
constexpr int kFramesToGameScene = 5 * GameRunner::kFramesPerMinute;

GameRunner* battleRunner = nullptr;

void keepUp() {
    const std::shared_ptr<GoldManager>& gold = world()->getGoldManager();
    if (gold->getCoins().size() < kCoinsOnField / 2) {
        const BigInt amount = LevelModel::getInstance()->get(kLevel)->getGold();
        gold->spawnGold(amount * kCoinsOnField, kCoinsOnField, engine::Vec2(270.0f, 600.0f), Gold::GOLD, true, 0.0f);
    }
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    for (int id : kSkillsInEffect) {
        std::shared_ptr<PlayerSkill> skill = skills->getPlayerSkill(id);
        if (skill && skill->getTimeLeft() < 2) skills->useSkill(id, true);
    }
}

// The battle runner on a save at level 900, its battle screen rebuilt from it with the hero menu open.
engine::Scene* prepare() {
    if (battleRunner == nullptr) {
        RunOptions options;
        options.mode = RunMode::Battle;
        options.seed = kSeed;
        options.tapsPerSecond = 0;
        battleRunner = new GameRunner(options);
        std::string error;
        if (!battleRunner->start(error)) throw std::runtime_error("kvlma battle: " + error);
        for (int i = 0; i < kFramesToGameScene && GameScene::getRunning() == nullptr && !battleRunner->isEnded(); ++i)
            battleRunner->stepFrame();
        if (GameScene::getRunning() == nullptr) throw std::runtime_error("kvlma battle: no battle screen");

        SaveDataManager* save = SaveDataManager::getInstance();
        save->set(SaveKeys::LEVEL, kLevel);
        save->set(SaveKeys::STAGE, 5);
        save->set(SaveKeys::PLAYER_LEVEL, kLevel);
        for (int id : kSkillsInEffect) save->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, kSkillLevel, id);
        for (int id = 1; id <= kHeroes; ++id) {
            save->setWithId(SaveKeys::NPC_LEVEL_, kLevel, id);
            save->setWithId(SaveKeys::NPC_HP_LEVEL_, kLevel, id);
        }
        for (int id = 0; id < kTutorials; ++id) save->setWithId(SaveKeys::TUTORIAL_, 1, id);
        save->setBackGroundStartTime();

        engine::Director* director = engine::Director::getInstance();
        director->replaceScene(engine::Scene::create());  // the old battle screen ends its world first
        step();
        engine::Scene* scene = GameScene::createScene();
        if (scene == nullptr) throw std::runtime_error("the game scene cannot be built");
        director->replaceScene(scene);
        step();
        step();
        if (GameScene::getRunning() == nullptr) throw std::runtime_error("the game scene does not run");
        for (int i = 0; i < 300 && world()->getEnemyManager()->getAliveEnemys().empty(); ++i) step();
        for (int i = 0; i < 30; ++i) step();
        MainMenuLayer* bar = menuBar();
        if (bar == nullptr) throw std::runtime_error("no bottom menu bar");
        bar->open(MainMenuLayer::Menu::HERO, true);
        step();
        keepUp();
    }
    return engine::Director::getInstance()->getRunningScene();
}

void BM_RenderBattleFrame(benchmark::State& state) {
    engine::Scene* scene = nullptr;
    try {
        scene = prepare();
    } catch (const std::exception& failed) {
        state.SkipWithError(failed.what());
        return;
    }
    engine::render::Renderer renderer;
    renderer.draw(scene, kWidth, kHeight);  // textures decode and glyphs rasterise once, untimed

    const std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
    std::vector<std::uint8_t> copySource(bytes, 1), copyTarget(bytes, 0);
    Wall::duration drawing{}, copying{};
    int copies = 0;
    for (auto _ : state) {
        state.PauseTiming();
        step();  // the game moves on between frames
        if (world()->getGoldManager()->getCoins().size() < kCoinsOnField / 2) keepUp();
        scene = engine::Director::getInstance()->getRunningScene();
        state.ResumeTiming();

        Wall::time_point begin = Wall::now();
        const engine::Image& frame = renderer.draw(scene, kWidth, kHeight);
        drawing += Wall::now() - begin;
        benchmark::DoNotOptimize(frame.rgba.data());

        state.PauseTiming();
        begin = Wall::now();
        std::memcpy(copyTarget.data(), copySource.data(), bytes);
        benchmark::ClobberMemory();
        copying += Wall::now() - begin;
        ++copies;
        copySource[static_cast<std::size_t>(copies) % bytes] ^= 1;
        state.ResumeTiming();
    }
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    const double perFrame = std::chrono::duration<double>(drawing).count() / n;
    const double perCopy = std::chrono::duration<double>(copying).count() / std::max(copies, 1);
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["pct_of_33ms"] = 100.0 * perFrame / kFrameBudget;
    state.counters["copy_us"] = perCopy * 1e6;
    state.counters["x_copy"] = perCopy > 0 ? perFrame / perCopy : 0;
    const MainMenuLayer* bar = menuBar();
    state.counters["menu_open"] = bar != nullptr && bar->isOpen() ? 1 : 0;
    if (const char* path = std::getenv("KVLMA_RENDER_FRAME_PNG")) {
        std::string error;
        if (!renderer.lastFrame().savePng(path, &error)) state.SkipWithError(error.c_str());
    }
}
BENCHMARK(BM_RenderBattleFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv, battleRunner); }
