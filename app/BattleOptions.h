#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What `kvlma battle` is asked to do, read from its command line.
struct BattleOptions {
    // Game time to play, in frames of 1/30 s (--minutes and --seconds add up; 5 minutes by default).
    std::int64_t frames = 5 * 60 * 30;
    // Taps per second of game time on the front enemy.
    double tapsPerSecond = 5.0;
    // The seed of every generator of the run; drawn (and printed) when not given.
    std::optional<std::uint32_t> seed;
    // Frames paced at 1/30 s of wall time with the system clock, instead of as fast as possible with
    // a manual clock that moves 1/30 s per frame.
    bool realtime = false;
    // The folder of the save (and of the game's writable files); a temp folder, removed at the end,
    // when empty. A folder that already holds a save continues it.
    std::string saveDir;
    // The master database and the unpacked asset tree; the build's own when empty.
    std::string masterDb;
    std::string assetDir;
    // When set, the full final state is written to this file.
    std::string dumpFile;
    // The game's own log on standard error instead of battle.log in the save folder.
    bool verbose = false;
    // Requests to the game server go here; none given: to a closed port on the loopback.
    std::string gameServer;
    bool help = false;
};

// The outcome of reading the command line: the options, or the message that says what is wrong.
struct BattleOptionsResult {
    BattleOptions options;
    std::string error;
    bool ok() const { return error.empty(); }
};

// Reads the arguments that follow `battle`.
BattleOptionsResult parseBattleOptions(const std::vector<std::string>& args);

// The usage text of the battle mode (with the build's default paths).
std::string battleUsage();

// The paths this build put its master database and asset tree at.
std::string builtMasterDbPath();
std::string builtAssetDir();
std::string builtEmbeddedAssetDir();
