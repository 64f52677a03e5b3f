#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// How `kvlma` runs the game: `play` (the whole application from its first launch) or `battle` (a
// save that starts at the battle screen), and what the run is asked to do, read from its command line.
enum class RunMode { Play, Battle };

struct RunOptions {
    RunMode mode = RunMode::Play;
    // Game time to play, in frames of 1/30 s (--minutes and --seconds add up; 5 minutes by default).
    std::int64_t frames = 5 * 60 * 30;
    // Taps per second of game time on the front enemy.
    double tapsPerSecond = 5.0;
    // The seed of every generator of the run; drawn (and printed) when not given.
    std::optional<std::uint32_t> seed;
    // Frames paced at 1/30 s of wall time with the system clock, instead of as fast as possible with
    // a manual clock that moves 1/30 s per frame.
    bool realtime = false;
    // Played in a desktop window by a person (real time, no scripted player) until the window
    // closes, or for the game time given.
    bool window = false;
    // When set, a numbered PNG of the screen ("00001.png", ...) is written into this folder every
    // `screenshotEvery` seconds of game time.
    std::string screenshotDir;
    double screenshotEvery = 5.0;
    // The game's writable folder (save, request queue, downloaded assets, log); a temp folder,
    // removed at the end, when empty. A folder that already holds a save continues it.
    std::string saveDir;
    // The folder with catalog.json and the archives that the loopback asset server serves; the
    // build's own when empty.
    std::string archiveDir;
    // When set, the full final state is written to this file.
    std::string dumpFile;
    // The game's own log on standard error instead of a log file in the save folder.
    bool verbose = false;
    // The game server and the asset server; when empty (and not set in the environment), the
    // runner serves both itself on a free loopback port.
    std::string gameServer;
    std::string assetServer;
    bool help = false;
};

// The outcome of reading the command line: the options, or the message that says what is wrong.
struct RunOptionsResult {
    RunOptions options;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads the arguments that follow the mode's word.
RunOptionsResult parseRunOptions(RunMode mode, const std::vector<std::string>& args);

// "play" or "battle".
const char* modeName(RunMode mode);
// The usage text of a mode (with the build's default paths).
std::string runUsage(RunMode mode);

// The paths this build put its archives and catalog, and its packaged assets, at.
std::string builtArchiveDir();
std::string builtEmbeddedAssetDir();
