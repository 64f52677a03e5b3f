#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "app/RunOptions.h"

namespace engine {
class ManualClock;
namespace window {
class WindowView;
}
}  // namespace engine
namespace gameserver {
class GameServer;
}
class GameApplication;
class TouchPlayer;

// `kvlma play` and `kvlma battle`: the whole application, headless, started through
// GameApplication's launch on the game's folder (a fresh temp folder, or --save-dir), with the
// project's loopback game and asset server started inside the process on a free 127.0.0.1 port
// (serving this build's archives and catalog) unless other servers are named. The scripted player
// (TouchPlayer) acts only by touches on what is on screen. The runner's own server keeps the game's
// clock and, when fresh, runs one tap-count ranking event (a quarter hour open, results five minutes
// later) with a participation reward.
//
// `play` starts as a player's first launch would (restore-or-start, the splash's download, class
// selection, first boot, the next-mission screen, the battle); a second run on the same folder goes
// splash → battle. `battle` prepares the save as the launch does and marks the first boot done, so
// its launch goes from the splash straight into the battle.
//
// `--window` opens a desktop window before the launch (so the launch takes it as its view) and
// leaves the playing to the person at it: no scripted player, real time at the game's own frame
// interval, until the window closes. `--screenshots DIR` draws the offscreen view every few seconds
// of game time of a scripted run and writes it as a numbered PNG.
//
// Every frame first lets the transfers in flight land, so their answers reach the game at the same
// frame in every run: without --realtime a manual clock moves 1/30 s per frame and every generator is
// seeded from the run's seed, so two runs with the same seed and options end in the same state.
class GameRunner {
public:
    static constexpr float kFrame = 1.0f / 30.0f;
    static constexpr int kFramesPerSecond = 30;
    static constexpr int kFramesPerMinute = 60 * kFramesPerSecond;

    explicit GameRunner(RunOptions options);
    ~GameRunner();
    GameRunner(const GameRunner&) = delete;
    GameRunner& operator=(const GameRunner&) = delete;

    // Prepares the folder, the log, the servers, the clock and the generators, then launches the
    // application. False, with a message, when something the run needs is missing.
    bool start(std::string& error);
    // One frame: the transfers in flight land, the scripted player acts, the engine runs the frame.
    void stepFrame();
    // The whole run after start: every frame until the game time is played or the game ends itself,
    // a progress line every game minute, a summary, and the dump file when asked for. Answers the
    // exit code.
    int run(std::ostream& out);

    // scene, level, stage, currencies, DPS, frames per wall second.
    std::string progressLine(double framesPerWallSecond) const;
    // The whole state: the scene, the battle, the currencies, the skills, the player's counters and
    // every row of the save store and of the request queue (secrets masked; the store is committed
    // first).
    std::string stateDump();
    // The class of the running scene's layer ("GameScene", "SplashScene", ...).
    std::string sceneName() const;

    std::int64_t getFrame() const { return frame; }
    std::uint32_t getSeed() const { return seed; }
    const std::filesystem::path& getSaveDir() const { return saveDir; }
    bool isEnded() const;
    // The frame on which the battle screen first ran, once it has.
    std::optional<std::int64_t> getFirstGameSceneFrame() const { return firstGameSceneFrame; }
    TouchPlayer& getPlayer() { return *player; }
    // Whether the scripted player acts in the frames that follow (it does from the start).
    void setPlayerActing(bool acting) { playerActing = acting; }
    // The desktop window of a --window run (null otherwise).
    engine::window::WindowView* getWindow() const { return window; }
    // Writes the screen as the next numbered PNG of the --screenshots folder.
    bool saveNumberedScreenshot(std::string& error);
    gameserver::GameServer* getServer() const { return server.get(); }

private:
    bool prepareFolder(std::string& error);
    bool startServers(std::string& error);
    // The runner's own server runs a ranking event, so that the game's ranking screens have one.
    void offerRankingEvent();
    void setUpLog();

    RunOptions options;
    std::uint32_t seed = 0;
    std::filesystem::path saveDir;
    bool temporaryFolder = false;
    bool started = false;
    std::shared_ptr<engine::ManualClock> clock;
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<GameApplication> application;
    std::unique_ptr<TouchPlayer> player;
    std::int64_t frame = 0;
    std::optional<std::int64_t> firstGameSceneFrame;
    std::chrono::steady_clock::time_point launchedAt;
    double secondsToGameScene = 0.0;
    std::chrono::steady_clock::time_point nextRealtimeFrame;
    bool playerActing = true;
    engine::window::WindowView* window = nullptr;  // retained while the runner lives
    int screenshotsTaken = 0;
};
