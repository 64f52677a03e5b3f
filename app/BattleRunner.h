#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "app/BattleOptions.h"
#include "app/ScriptedPlayer.h"

namespace engine {
class Layer;
class ManualClock;
class Scene;
}  // namespace engine
class World;

// `kvlma battle`: the battle, headless, from a fresh save (or the one in --save-dir) with the build's
// master data and assets, played by the scripted player for a given game time.
//
// It stands in for the game scene: it builds the battle world, shows the world's nodes in a battle
// layer of the running scene, and that layer's per-frame update refreshes the cached clock, steps the
// sound manager and runs World::onFrame and, while nothing pauses the battle, one deferred UI action.
// Between two frames the scripted player taps the front enemy through World::onTouchBegan and
// World::onTouchEnded (the path of a finger), once every game second uses its ready skills and makes
// its purchases, once every game minute takes an escaped boss on again, and when a new world begins
// taps the next-mission screen's start button through the engine's touch input (ScriptedPlayer).
//
// Without --realtime a manual clock moves 1/30 s with every frame, and every generator is seeded
// from the run's seed, so two runs with the same seed and options end in the same state.
class BattleRunner {
public:
    static constexpr float kFrame = 1.0f / 30.0f;
    static constexpr int kFramesPerSecond = 30;
    static constexpr int kFramesPerMinute = 60 * kFramesPerSecond;

    explicit BattleRunner(BattleOptions options);
    ~BattleRunner();
    BattleRunner(const BattleRunner&) = delete;
    BattleRunner& operator=(const BattleRunner&) = delete;

    // Prepares the save folder, the master data, the asset search paths, the clock, the generators,
    // the save store and the event bus, builds the battle world and starts it. False, with a message,
    // when something the battle needs is missing.
    bool start(std::string& error);
    // Drops the battle world and builds a new one from the save as it stands, as a new game scene
    // would (a benchmark sets up a later level this way).
    bool rebuildWorld(std::string& error);
    // One frame: the due taps, the skills and purchases once a game second, then the engine frame.
    void stepFrame();
    // The whole run after start: every frame, a progress line every game minute, a summary at the
    // end, and the dump file when asked for. Answers the exit code.
    int run(std::ostream& out);

    // level, stage, gold, tap damage, hero DPS, heroes alive, player level, frames per wall second.
    std::string progressLine(double framesPerWallSecond) const;
    // The whole state: the battle, the currencies, the skills, the script's counters and every row
    // of the save store and of the request queue (the store is committed first).
    std::string stateDump();

    std::int64_t getFrame() const { return frame; }
    std::int64_t getTaps() const { return taps; }
    std::uint32_t getSeed() const { return seed; }
    const std::filesystem::path& getSaveDir() const { return saveDir; }
    std::shared_ptr<World> getWorld() const;
    // The layer the battle draws into (the game scene's battle layer).
    engine::Layer* getBattleLayer() const { return battleLayer; }
    ScriptedPlayer& getScript() { return *script; }

private:
    bool buildWorld(std::string& error);
    void tap();
    void setUpLog();

    BattleOptions options;
    std::uint32_t seed = 0;
    std::filesystem::path saveDir;
    bool temporaryFolder = false;
    bool started = false;
    std::shared_ptr<engine::ManualClock> clock;
    engine::Layer* battleLayer = nullptr;  // held by the running scene
    std::unique_ptr<ScriptedPlayer> script;
    std::int64_t frame = 0;
    std::int64_t taps = 0;
    std::int64_t tapsAsked = 0;  // taps due so far (a tap with no enemy to tap is dropped)
    int nextTouchId = 1;
    std::chrono::steady_clock::time_point nextRealtimeFrame;
};
