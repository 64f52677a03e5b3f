// The battle screen's whole frame as kvlma plays it: one Director::stepFrame with the GameScene
// running (the world, the head-up display, the bottom menu bar and the hero menu open above it, the
// engine's actions, animation players and the autorelease drain), in four states of a save that was
// first played for a while by the scripted player with a fixed seed and then carried on to: level 1
// with no heroes, about level 100 and about level 500 with ten heroes at that level, and the cap (the
// last level and player level of the master data, ten heroes at their last attack and armour levels,
// every skill at its last level). The states with heroes keep coins on the field and three skills in effect (critical
// chance, hero attack interval, tap damage). The stage is held: every batch of frames starts from the
// state rebuilt afresh, so the timed frames never drift away from what the case names. Each case
// reports the time per frame (wall and thread CPU), frames per second, its share of the 33 ms frame
// budget and the allocations per frame (a counting operator new), all over the frames that do not
// run the one-second save flush; the frames that do are reported apart (flush_frame_us).
//
// KVLMA_BENCH_SAVE_DIR names a folder that keeps the save (the cap, the last case) for
// `kvlma battle --save-dir`; a temp folder otherwise.
//
// Also the wall time of a first start (play mode on a fresh folder, the download from the loopback
// asset server, class selection, first boot, the next-mission screen) from the launch to the battle
// screen's first frame, and the number formatting and the tap formula on 600-digit values.
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/GameRunner.h"
#include "app/RunOptions.h"
#include "bench/BattleBench.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "game/battle/BattleWorld.h"
#include "game/battle/Calc.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/SQLite.h"
#include "game/core/SQLiteManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/models/LevelModel.h"
#include "game/core/models/NpcHpModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/online/Http.h"
#include "game/online/KvlAPI.h"
#include "game/scenes/GameScene.h"

// ---- counting allocations ----

namespace {
std::atomic<bool> countingAllocations{false};
std::atomic<long long> allocations{0};

void* allocate(std::size_t size) {
    if (countingAllocations.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

namespace {

using bench::kTransferWait;
using bench::menuBar;
using bench::step;
using bench::world;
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
// use and ended by main. Before any case it plays kPlayedFrames with the scripted player.
GameRunner* battleRunner = nullptr;
std::string battleRunnerError;
constexpr int kPlayedFrames = 2 * GameRunner::kFramesPerMinute;
constexpr double kPlayedTaps = 5.0;

GameRunner& runner() {
    if (battleRunner == nullptr) {
        RunOptions options;
        options.mode = RunMode::Battle;
        options.seed = kSeed;
        options.tapsPerSecond = kPlayedTaps;
        if (const char* keep = std::getenv("KVLMA_BENCH_SAVE_DIR")) options.saveDir = keep;
        battleRunner = new GameRunner(options);
        runnerBuilt = true;
        if (!battleRunner->start(battleRunnerError))
            battleRunnerError = "kvlma battle: " + battleRunnerError;
        else if (!reachGameScene(*battleRunner))
            battleRunnerError = "kvlma battle: no battle screen";
        else
            for (int i = 0; i < kPlayedFrames && !battleRunner->isEnded(); ++i) battleRunner->stepFrame();
    }
    if (!battleRunnerError.empty()) throw std::runtime_error(battleRunnerError);
    return *battleRunner;
}

// The last n from 1 for which the table has a row (0 when it has none from 1).
template <typename HasRow>
int lastRow(HasRow hasRow) {
    if (!hasRow(1)) return 0;
    int low = 1;
    int high = 2;
    while (hasRow(high)) {
        low = high;
        high *= 2;
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        (hasRow(middle) ? low : high) = middle;
    }
    return low;
}

// What a case's save holds.
struct SaveState {
    int level = 1;
    int playerLevel = 1;
    int heroLevel = 0;    // heroes 1..kHeroes, 0: none
    int heroHpLevel = 0;  // their armour level
    int skillLevel = 0;   // the skills in effect (0: not learned), or every skill at the cap
    bool allSkills = false;
};

constexpr int kCap = 0;  // the case argument of the cap

SaveState stateFor(int level) {
    SaveState state;
    if (level == 1) return state;
    if (level == kCap) {
        state.level = lastRow([](int n) { return LevelModel::getInstance()->get(n) != nullptr; });
        state.playerLevel = lastRow([](int n) { return PlayerModel::getInstance()->get(n) != nullptr; });
        state.heroLevel = lastRow([](int n) {
            for (int id = 1; id <= kHeroes; ++id)
                if (NpcLevelModel::getInstance()->get(id, n) == nullptr) return false;
            return true;
        });
        state.heroHpLevel = lastRow([](int n) {
            for (int id = 1; id <= kHeroes; ++id)
                if (NpcHpModel::getInstance()->get(id, n) == nullptr) return false;
            return true;
        });
        state.allSkills = true;
        return state;
    }
    state.level = level;
    state.playerLevel = level;
    state.heroLevel = level;
    state.heroHpLevel = level;
    state.skillLevel = kSkillLevel;
    return state;
}

int preparedLevel = -1;

// Writes the state into the save, rebuilds the battle screen from it, waits for its enemy group and
// opens the menu.
void prepare(int level, bool again = false) {
    runner();
    if (preparedLevel == level && !again) return;
    const SaveState wanted = stateFor(level);
    SaveDataManager* save = SaveDataManager::getInstance();
    save->set(SaveKeys::LEVEL, wanted.level);
    save->set(SaveKeys::STAGE, 5);
    save->set(SaveKeys::PLAYER_LEVEL, wanted.playerLevel);
    PlayerSkillModel* skillRows = PlayerSkillModel::getInstance();
    if (wanted.allSkills) {
        for (int id : skillRows->getSkillIds())
            save->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_,
                            lastRow([&](int n) { return skillRows->get(id, n) != nullptr; }), id);
    } else {
        for (int id : kSkillsInEffect) save->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, wanted.skillLevel, id);
    }
    for (int id = 1; id <= kHeroes; ++id) {
        save->setWithId(SaveKeys::NPC_LEVEL_, wanted.heroLevel, id);
        save->setWithId(SaveKeys::NPC_HP_LEVEL_, wanted.heroHpLevel, id);
        save->setWithId(SaveKeys::NPC_DIED_, 0, id);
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

bool withExtras(int level) { return level != 1; }

// Keeps the extras going: the coins are collected after 5 s and the skills run 34 s.
bool needsUpkeep(int level) {
    if (!withExtras(level)) return false;
    if (world()->getGoldManager()->getCoins().size() < kCoinsOnField / 2) return true;
    for (int id : kSkillsInEffect) {
        std::shared_ptr<PlayerSkill> skill = PlayerSkillManager::getInstance()->getPlayerSkill(id);
        if (skill && skill->getTimeLeft() < 2) return true;
    }
    return false;
}

void keepUp(int level) {
    if (!withExtras(level)) return;
    const std::shared_ptr<GoldManager>& gold = world()->getGoldManager();
    if (gold->getCoins().size() < kCoinsOnField / 2) {
        const int saved = SaveDataManager::getInstance()->get(SaveKeys::LEVEL, 1);
        const LevelEntity* row = LevelModel::getInstance()->get(saved);
        const BigInt amount = row != nullptr ? row->getGold() : BigInt(1);
        gold->spawnGold(amount * static_cast<int>(kCoinsOnField), static_cast<int>(kCoinsOnField),
                        engine::Vec2(270.0f, 600.0f), Gold::GOLD, true, 0.0f);
    }
    PlayerSkillManager* skills = PlayerSkillManager::getInstance();
    for (int id : kSkillsInEffect) {
        std::shared_ptr<PlayerSkill> skill = skills->getPlayerSkill(id);
        if (skill && skill->getTimeLeft() < 2) skills->useSkill(id, true);
    }
}

// The save store's commits: a frame that commits ran the one-second flush, which is measured apart
// from the frames that do not.
long long saveCommits = 0;

int onSaveStatement(unsigned, void*, void*, void* sql) {
    if (std::string_view(static_cast<const char*>(sql)).rfind("COMMIT", 0) == 0) ++saveCommits;
    return 0;
}

void watchSaveCommits() {
    SQLite* save = SQLiteManager::getInstance()->get(KvlAPI::getSaveDbPath());
    if (save == nullptr) throw std::runtime_error("no save connection");
    sqlite3_trace_v2(save->handle(), SQLITE_TRACE_STMT, &onSaveStatement, nullptr);
}

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// A batch of timed frames runs on the state as prepared; then the state is rebuilt.
constexpr int kFramesPerBatch = 10 * GameRunner::kFramesPerSecond;

void BM_GameSceneFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    try {
        prepare(level, true);
        keepUp(level);
    } catch (const std::exception& failed) {
        state.SkipWithError(failed.what());
        return;
    }
    const int heldLevel = SaveDataManager::getInstance()->get(SaveKeys::LEVEL, 1);
    engine::Director* director = engine::Director::getInstance();
    // Frames without the flush, and the frames that ran it.
    Wall::duration steadyWall{};
    double steadyCpu = 0;
    long long steadyFrames = 0;
    long long steadyAllocations = 0;
    Wall::duration flushWall{};
    long long flushFrames = 0;
    int inBatch = 0;
    bool drifted = false;
    try {
        watchSaveCommits();
    } catch (const std::exception& failed) {
        state.SkipWithError(failed.what());
        return;
    }
    for (auto _ : state) {
        if (inBatch == kFramesPerBatch || mlt::Http::inFlight() > 0 || needsUpkeep(level)) {
            state.PauseTiming();
            if (mlt::Http::inFlight() > 0)
                static_cast<void>(mlt::Http::waitForIdle(kTransferWait));  // bounded, as the runner
            if (inBatch == kFramesPerBatch) {
                drifted = drifted || SaveDataManager::getInstance()->get(SaveKeys::LEVEL, 1) != heldLevel;
                prepare(level, true);
                watchSaveCommits();
                inBatch = 0;
            }
            keepUp(level);
            state.ResumeTiming();
        }
        const long long commitsBefore = saveCommits;
        allocations.store(0, std::memory_order_relaxed);
        countingAllocations.store(true, std::memory_order_relaxed);
        const double cpuBegin = threadCpuSeconds();
        const Wall::time_point begin = Wall::now();
        director->stepFrame(GameRunner::kFrame);
        const Wall::duration took = Wall::now() - begin;
        const double cpuTook = threadCpuSeconds() - cpuBegin;
        countingAllocations.store(false, std::memory_order_relaxed);
        if (saveCommits != commitsBefore) {
            flushWall += took;
            ++flushFrames;
        } else {
            steadyWall += took;
            steadyCpu += cpuTook;
            steadyAllocations += allocations.load(std::memory_order_relaxed);
            ++steadyFrames;
        }
        ++inBatch;
    }
    const double frames = static_cast<double>(std::max(steadyFrames, 1LL));
    const double perFrame = std::chrono::duration<double>(steadyWall).count() / frames;
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["frame_cpu_us"] = steadyCpu / frames * 1e6;
    state.counters["frames_per_s"] = perFrame > 0 ? 1.0 / perFrame : 0.0;
    state.counters["allocs_per_frame"] = static_cast<double>(steadyAllocations) / frames;
    state.counters["flush_frame_us"] =
        std::chrono::duration<double>(flushWall).count() / static_cast<double>(std::max(flushFrames, 1LL)) * 1e6;
    state.counters["pct_of_33ms"] = 100.0 * perFrame / kFrameBudget;
    SaveDataManager* save = SaveDataManager::getInstance();
    state.counters["level"] = save->get(SaveKeys::LEVEL, 1);
    state.counters["player_level"] = save->get(SaveKeys::PLAYER_LEVEL, 1);
    std::shared_ptr<World> battle = world();
    state.counters["enemies"] = static_cast<double>(battle->getEnemyManager()->getAliveEnemys().size());
    state.counters["coins"] = static_cast<double>(battle->getGoldManager()->getCoins().size());
    state.counters["skills_in_effect"] =
        static_cast<double>(PlayerSkillManager::getInstance()->getInEffectSkillEntities().size());
    state.counters["heroes"] = static_cast<double>(battle->getNpcManager()->getAliveNpcs().size());
    const MainMenuLayer* bar = menuBar();
    state.counters["menu_open"] = bar != nullptr && bar->isOpen() && bar->getCurrentMenu() == kOpenMenu ? 1 : 0;
    state.counters["paused"] = TimeManager::getInstance()->isPaused() ? 1 : 0;
    state.counters["drifted"] = drifted ? 1 : 0;
    state.SetLabel(level == kCap ? "cap" : "level " + std::to_string(level));
    save->confirmSQLite();  // the save folder, when kept, holds this case's state
}
// Level 1, about 100, about 500, then the cap (argument 0) last, so that a kept save is the cap.
BENCHMARK(BM_GameSceneFrame)->Arg(1)->Arg(100)->Arg(500)->Arg(kCap)->Unit(benchmark::kMicrosecond);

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

int main(int argc, char** argv) { return bench::runBenchmarks(argc, argv, battleRunner); }
