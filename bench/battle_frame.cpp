// The battle's frame as the runner plays it: World::onFrame inside one Director::stepFrame (the
// battle layer's update runs the world, then the engine's actions, animation players and the
// autorelease drain), at level 1 and at level 900. Level 900 has ten heroes at level 900, a full
// enemy group, coins on the field and three skills in effect (critical chance, hero attack interval,
// tap damage). Each case reports the time per frame and its share of the 33 ms frame budget.
//
// Also the number formatting and the tap formula on 600-digit values.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/BattleRunner.h"
#include "engine/base/Director.h"
#include "game/battle/BattleWorld.h"
#include "game/battle/Calc.h"
#include "game/battle/EnemyManager.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcManager.h"
#include "game/battle/PlayerSkill.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/SaveDataManager.h"
#include "game/core/Util.h"
#include "game/core/models/LevelModel.h"
#include "tests/support/TempDir.h"

namespace {

using BigInt = boost::multiprecision::cpp_int;

constexpr double kFrameBudget = 1.0 / 30.0;  // seconds
constexpr int kSkillsInEffect[] = {3, 4, 5};
constexpr int kSkillLevel = 5;
constexpr std::size_t kCoinsOnField = 20;
constexpr int kHeroes = 10;

// One runner for the whole program, built on first use and kept to the end (its save folder too).
BattleRunner& runner() {
    static kvlma::test::TempDir* folder = new kvlma::test::TempDir();
    static BattleRunner* instance = [] {
        BattleOptions options;
        options.saveDir = (folder->path() / "save").string();
        options.seed = 900;
        options.tapsPerSecond = 0;
        auto* made = new BattleRunner(options);
        std::string error;
        if (!made->start(error)) throw std::runtime_error("kvlma battle: " + error);
        return made;
    }();
    return *instance;
}

void step() { engine::Director::getInstance()->stepFrame(BattleRunner::kFrame); }

int preparedLevel = 0;

// Rebuilds the battle at the level, waits for its enemy group and, beyond level 1, puts the coins
// on the field and starts the skills.
void prepare(int level) {
    BattleRunner& battle = runner();
    if (preparedLevel == level) return;
    SaveDataManager* save = SaveDataManager::getInstance();
    save->set("level", level);
    save->set("stage", 5);
    save->set("player_level_", level);
    for (int id : kSkillsInEffect) save->setWithId("player_skill_level_", level > 1 ? kSkillLevel : 0, id);
    for (int id = 1; id <= kHeroes; ++id) {
        save->setWithId("npc_level_", level > 1 ? level : 0, id);
        save->setWithId("npc_hp_level_", level > 1 ? level : 0, id);
    }
    std::string error;
    if (!battle.rebuildWorld(error)) throw std::runtime_error(error);
    std::shared_ptr<World> world = battle.getWorld();
    for (int i = 0; i < 300 && world->getEnemyManager()->getAliveEnemys().empty(); ++i) step();
    for (int i = 0; i < 30; ++i) step();  // the group has appeared
    preparedLevel = level;
}

// Keeps the level-900 extras going: the coins are collected after 5 s and the skills run 34 s.
void keepUp(int level) {
    if (level == 1) return;
    std::shared_ptr<World> world = runner().getWorld();
    const std::shared_ptr<GoldManager>& gold = world->getGoldManager();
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

bool needsUpkeep(int level) {
    if (level == 1) return false;
    std::shared_ptr<World> world = runner().getWorld();
    if (world->getGoldManager()->getCoins().size() < kCoinsOnField / 2) return true;
    for (int id : kSkillsInEffect) {
        std::shared_ptr<PlayerSkill> skill = PlayerSkillManager::getInstance()->getPlayerSkill(id);
        if (skill && skill->getTimeLeft() < 2) return true;
    }
    return false;
}

void BM_BattleFrame(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    prepare(level);
    keepUp(level);
    std::chrono::steady_clock::duration inFrames{};
    for (auto _ : state) {
        if (needsUpkeep(level)) {
            state.PauseTiming();
            keepUp(level);
            state.ResumeTiming();
        }
        const auto begin = std::chrono::steady_clock::now();
        step();
        inFrames += std::chrono::steady_clock::now() - begin;
    }
    std::shared_ptr<World> world = runner().getWorld();
    const double perFrame = std::chrono::duration<double>(inFrames).count() /
                            static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["frame_us"] = perFrame * 1e6;
    state.counters["pct_of_33ms"] = 100.0 * perFrame / kFrameBudget;
    state.counters["enemies"] = static_cast<double>(world->getEnemyManager()->getAliveEnemys().size());
    state.counters["coins"] = static_cast<double>(world->getGoldManager()->getCoins().size());
    state.counters["skills_in_effect"] =
        static_cast<double>(PlayerSkillManager::getInstance()->getInEffectSkillEntities().size());
    state.counters["heroes"] = static_cast<double>(world->getNpcManager()->getAliveNpcs().size());
}
BENCHMARK(BM_BattleFrame)->Arg(1)->Arg(900)->Unit(benchmark::kMicrosecond);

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
    const std::weak_ptr<BattleWorld> previous = BattleWorld::getInstance();
    auto world = std::make_shared<FormulaWorld>();
    BattleWorld::setInstance(world);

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

BENCHMARK_MAIN();
