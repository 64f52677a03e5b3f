// The battle screen's whole frame as kvlma plays it: one Director::stepFrame with the GameScene
// running (the world, the head-up display, the bottom menu bar and the hero menu open above it, the
// engine's actions, animation players and the autorelease drain), at level 1 and at level 900. Level
// 900 has ten heroes at level 900, coins on the field and three skills in effect (critical chance,
// hero attack interval, tap damage). Each case reports the time per frame and its share of the 33 ms
// frame budget.
//
// Also the wall time of a first start (play mode on a fresh folder, the download from the loopback
// asset server, class selection, first boot, the next-mission screen) from the launch to the battle
// screen's first frame, and the number formatting and the tap formula on 600-digit values.
#include <benchmark/benchmark.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GameRunner.h"
#include "app/RunOptions.h"
#include "engine/base/Director.h"
#include "engine/scene/Scene.h"
#include "game/battle/BattleWorld.h"
#include "game/battle/Calc.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/LevelModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/online/Http.h"
#include "game/scenes/GameScene.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;
using Wall = std::chrono::steady_clock;

constexpr double kFrameBudget = 1.0 / 30.0;  // seconds
constexpr int kSkillsInEffect[] = {3, 4, 5};
constexpr int kSkillLevel = 5;
constexpr std::size_t kCoinsOnField = 20;
constexpr int kHeroes = 10;
constexpr int kTutorials = 35;  // "tutorial_0" .. "tutorial_34"
constexpr MainMenuLayer::Menu kOpenMenu = MainMenuLayer::Menu::HERO;
constexpr std::uint32_t kSeed = 900;
// Game time a start may take at most to reach the battle screen.
constexpr int kFramesToGameScene = 5 * GameRunner::kFramesPerMinute;
constexpr auto kTransferWait = std::chrono::seconds(30);

double secondsSince(Wall::time_point begin) { return std::chrono::duration<double>(Wall::now() - begin).count(); }

// Steps the runner's frames (transfers, scripted player, engine) until the battle screen runs.
bool reachGameScene(GameRunner& runner) {
    for (int i = 0; i < kFramesToGameScene && GameScene::getRunning() == nullptr && !runner.isEnded(); ++i)
        runner.stepFrame();
    return GameScene::getRunning() != nullptr;
}

// ---- the first start ----

// What the measuring child process sends back.
struct FirstStart {
    bool reached = false;
    double startSeconds = 0;  // GameRunner::start: the folder, the loopback servers, the launch
    double totalSeconds = 0;  // from the start to the end of the battle screen's first frame
    long long frame = 0;      // the runner's frame on which the battle screen first ran
};

bool runnerBuilt = false;  // set once the battle runner of the frame cases exists in this process

// A first start in a child process, so that it begins with none of the game's singletons made and
// leaves none behind: play mode on the runner's own fresh temp folder (removed at the end) with its
// loopback game and asset server.
FirstStart measureFirstStart(std::string& error) {
    int channel[2];
    if (pipe(channel) != 0) {
        error = "no pipe";
        return {};
    }
    const pid_t child = fork();
    if (child < 0) {
        close(channel[0]);
        close(channel[1]);
        error = "no fork";
        return {};
    }
    if (child == 0) {
        close(channel[0]);
        FirstStart result;
        {
            RunOptions options;
            options.mode = RunMode::Play;
            options.seed = kSeed;
            options.tapsPerSecond = 0;
            GameRunner runner(options);
            std::string failure;
            const Wall::time_point begin = Wall::now();
            if (runner.start(failure)) {
                result.startSeconds = secondsSince(begin);
                result.reached = reachGameScene(runner);
                result.totalSeconds = secondsSince(begin);
                if (auto frame = runner.getFirstGameSceneFrame()) result.frame = static_cast<long long>(*frame);
            }
        }
        const bool sent = write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        close(channel[1]);
        _exit(sent ? 0 : 1);  // the parent's copies of the benchmark's buffers are not flushed twice
    }
    close(channel[1]);
    FirstStart result;
    const bool received = read(channel[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        error = "the first start's process failed";
    else if (!result.reached)
        error = "the first start did not reach the battle screen";
    return result;
}

void BM_FirstStartToGameScene(benchmark::State& state) {
    if (runnerBuilt) {
        state.SkipWithError("a first start is measured only before the frame cases built their runner");
        return;
    }
    FirstStart measured;
    for (auto _ : state) {
        std::string error;
        measured = measureFirstStart(error);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(measured.totalSeconds);
    }
    state.counters["wall_s"] = measured.totalSeconds;
    state.counters["start_s"] = measured.startSeconds;
    state.counters["first_frame"] = static_cast<double>(measured.frame);
}
BENCHMARK(BM_FirstStartToGameScene)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- the game scene's frame ----

// One runner in battle mode for the frame cases (and the master data of the formula), built on first
// use and ended by main.
GameRunner* battleRunner = nullptr;
std::string battleRunnerError;

GameRunner& runner() {
    if (battleRunner == nullptr) {
        RunOptions options;
        options.mode = RunMode::Battle;
        options.seed = kSeed;
        options.tapsPerSecond = 0;
        battleRunner = new GameRunner(options);
        runnerBuilt = true;
        if (!battleRunner->start(battleRunnerError))
            battleRunnerError = "kvlma battle: " + battleRunnerError;
        else if (!reachGameScene(*battleRunner))
            battleRunnerError = "kvlma battle: no battle screen";
    }
    if (!battleRunnerError.empty()) throw std::runtime_error(battleRunnerError);
    return *battleRunner;
}

// One frame as the runner runs it, less the scripted player: the transfers in flight land first.
void step() {
    if (mlt::Http::inFlight() > 0) static_cast<void>(mlt::Http::waitForIdle(kTransferWait));  // bounded, as the runner
    engine::Director::getInstance()->stepFrame(GameRunner::kFrame);
}

std::shared_ptr<World> world() {
    std::shared_ptr<World> alive = World::getInstance().lock();
    if (!alive) throw std::runtime_error("no battle world");
    return alive;
}

MainMenuLayer* menuBar() {
    GameScene* scene = GameScene::getRunning();
    if (scene == nullptr) return nullptr;
    for (engine::Node* child : scene->getChildren())
        if (auto* bar = dynamic_cast<MainMenuLayer*>(child)) return bar;
    return nullptr;
}

int preparedLevel = 0;

// Writes the level into the save, rebuilds the battle screen from it, waits for its enemy group and
// opens the menu.
void prepare(int level) {
    runner();
    if (preparedLevel == level) return;
    SaveDataManager* save = SaveDataManager::getInstance();
    save->set(SaveKeys::LEVEL, level);
    save->set(SaveKeys::STAGE, 5);
    save->set(SaveKeys::PLAYER_LEVEL, level);
    for (int id : kSkillsInEffect) save->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, level > 1 ? kSkillLevel : 0, id);
    for (int id = 1; id <= kHeroes; ++id) {
        save->setWithId(SaveKeys::NPC_LEVEL_, level > 1 ? level : 0, id);
        save->setWithId(SaveKeys::NPC_HP_LEVEL_, level > 1 ? level : 0, id);
    }
    for (int id = 0; id < kTutorials; ++id) save->setWithId(SaveKeys::TUTORIAL_, 1, id);
    save->setBackGroundStartTime();  // the game time of the previous case earns no offline gold

    // The old battle screen goes first: its destructor ends the world and the event bus that the
    // new one makes.
    engine::Director* director = engine::Director::getInstance();
    director->replaceScene(engine::Scene::create());
    step();
    engine::Scene* scene = GameScene::createScene();
    if (scene == nullptr) throw std::runtime_error("the game scene cannot be built");
    director->replaceScene(scene);
    step();
    step();
    if (GameScene::getRunning() == nullptr) throw std::runtime_error("the game scene does not run");

    for (int i = 0; i < 300 && world()->getEnemyManager()->getAliveEnemys().empty(); ++i) step();
    for (int i = 0; i < 30; ++i) step();  // the group has appeared
    MainMenuLayer* bar = menuBar();
    if (bar == nullptr) throw std::runtime_error("no bottom menu bar");
    bar->open(kOpenMenu, true);
    step();
    preparedLevel = level;
}

// Keeps the level-900 extras going: the coins are collected after 5 s and the skills run 34 s.
bool needsUpkeep(int level) {
    if (level == 1) return false;
    if (world()->getGoldManager()->getCoins().size() < kCoinsOnField / 2) return true;
    for (int id : kSkillsInEffect) {
        std::shared_ptr<PlayerSkill> skill = PlayerSkillManager::getInstance()->getPlayerSkill(id);
        if (skill && skill->getTimeLeft() < 2) return true;
    }
    return false;
}

void keepUp(int level) {
    if (level == 1) return;
    const std::shared_ptr<GoldManager>& gold = world()->getGoldManager();
    if (gold->getCoins().size() < kCoinsOnField / 2) {
        const BigInt amount = LevelModel::getInstance()->get(level)->getGold();
        gold->spawnGold(amount * static_cast<int>(kCoinsOnField), static_cast<int>(kCoinsOnField),
                        engine::Vec2(270.0f, 600.0f), Gold::GOLD, true, 0.0f);
    }
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    for (int id : kSkillsInEffect) {
        std::shared_ptr<PlayerSkill> skill = skills->getPlayerSkill(id);
        if (skill && skill->getTimeLeft() < 2) skills->useSkill(id, true);
    }
}

void BM_GameSceneFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    try {
        prepare(level);
        keepUp(level);
    } catch (const std::exception& failed) {
        state.SkipWithError(failed.what());
        return;
    }
    engine::Director* director = engine::Director::getInstance();
    Wall::duration inFrames{};
    for (auto _ : state) {
        if (mlt::Http::inFlight() > 0 || needsUpkeep(level)) {
            state.PauseTiming();
            if (mlt::Http::inFlight() > 0)
                static_cast<void>(mlt::Http::waitForIdle(kTransferWait));  // bounded, as the runner
            keepUp(level);
            state.ResumeTiming();
        }
        const Wall::time_point begin = Wall::now();
        director->stepFrame(GameRunner::kFrame);
        inFrames += Wall::now() - begin;
    }
    const double perFrame = std::chrono::duration<double>(inFrames).count() /
                            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["pct_of_33ms"] = 100.0 * perFrame / kFrameBudget;
    std::shared_ptr<World> battle = world();
    state.counters["enemies"] = static_cast<double>(battle->getEnemyManager()->getAliveEnemys().size());
    state.counters["coins"] = static_cast<double>(battle->getGoldManager()->getCoins().size());
    state.counters["skills_in_effect"] =
        static_cast<double>(PlayerSkillManager::getInstance()->getInEffectSkillEntities().size());
    state.counters["heroes"] = static_cast<double>(battle->getNpcManager()->getAliveNpcs().size());
    const MainMenuLayer* bar = menuBar();
    state.counters["menu_open"] = bar != nullptr && bar->isOpen() && bar->getCurrentMenu() == kOpenMenu ? 1 : 0;
    state.counters["paused"] = TimeManager::getInstance()->isPaused() ? 1 : 0;
}
BENCHMARK(BM_GameSceneFrame)->Arg(1)->Arg(900)->Unit(benchmark::kMicrosecond);

// ---- 600-digit values ----

BigInt sixHundredDigits() {
    BigInt value = boost::multiprecision::pow(BigInt(10), 599);
    return value * 7 + value / 3;  // 7333...: 600 digits
}

void BM_CppIntToSymbol(benchmark::State& state) {
    const BigInt value = sixHundredDigits();
    std::string text;
    for (auto _ : state) {
        text = Util::cppIntToSymbol(value);
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(text);
}
BENCHMARK(BM_CppIntToSymbol);

// A battle world for the formula alone: heroes with a 600-digit DPS and a boss fight.
class FormulaWorld : public BattleWorld {
public:
    BigInt getNpcTotalDps() override { return sixHundredDigits(); }
    bool isInBossStage() const override { return true; }
    void attackSkill() override {}
    void useHealSkill() override {}
};

void BM_PlayerAtk(benchmark::State& state) {
    try {
        runner();  // the master data comes with the download
    } catch (const std::exception& failed) {
        state.SkipWithError(failed.what());
        return;
    }
    const std::weak_ptr<BattleWorld> previous = BattleWorld::getInstance();
    auto formulaWorld = std::make_shared<FormulaWorld>();
    BattleWorld::setInstance(formulaWorld);

    PlayerEntity player;
    player.level = 1400;
    player.atk = 7.333f;
    player.atk_exponential = 596;  // 600 digits
    PlayerSkillEntity tapDamage;
    tapDamage.skill_id = 5;
    tapDamage.effect = 1.1f;
    Calc::NpcSkillPairs npcSkills;
    for (auto type : {NpcSkillManager::NPC_SKILL_TAP_SHARE, NpcSkillManager::NPC_SKILL_CRITICAL_DAMAGE,
                      NpcSkillManager::NPC_SKILL_BOSS_TAP}) {
        NpcSkillEntity skill;
        skill.type = type;
        skill.effect = 0.5f;
        npcSkills.emplace_back(type, skill);
    }
    std::vector<ArtifactEntity> artifacts;
    for (int id : {12, 13, 20}) {
        ArtifactEntity artifact;
        artifact.artifact_id = id;
        artifact.effect = 1.0f;
        artifact.atk_effect = 0.1f;
        artifacts.push_back(artifact);
    }
    BigInt damage;
    for (auto _ : state) {
        damage = Calc::playerAtk(player, {tapDamage}, npcSkills, artifacts, true);
        benchmark::DoNotOptimize(damage);
    }
    state.counters["digits"] = static_cast<double>(damage.str().size());
    BattleWorld::setInstance(previous);
}
BENCHMARK(BM_PlayerAtk);

}  // namespace

int main(int argc, char** argv) {
    // Both starts use the runner's own loopback game and asset server.
    unsetenv("KVLMA_GAME_SERVER");
    unsetenv("KVLMA_ASSET_SERVER");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete battleRunner;  // its scene, world and servers end; its temp folder goes
    return 0;
}
