/*
 * Turns the words after `play` or `battle` into a RunOptions, and builds the usage text for either
 * mode. Parsing is one left-to-right pass in which a flag may consume the word after it, followed
 * by checks that involve several flags and so wait until the whole line is read. The first problem
 * ends parsing with a message in the result's error, and the options are then only partly filled,
 * so a caller has to test ok() before using them. Times are typed in minutes or seconds but leave
 * here as whole frames.
 */
#include "app/RunOptions.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <regex>
#include <utility>

namespace {

// Has to agree with GameRunner::kFramesPerSecond and with the default of RunOptions::frames,
// because the frame counts worked out here are played at that rate.
constexpr double kFramesPerSecond = 30.0;
constexpr double kMaxMinutes = 1'000'000.0;  // about two years of game time
constexpr double kMaxTapsPerSecond = 300.0;  // ten taps in every frame

// A plain non-negative decimal: digits with an optional fraction ("5", "0.5", "2.25").
std::optional<double> readNumber(const std::string& text) {
    // The whole text has to match, so signs, exponents, spaces, "5." and ".5" are refused before
    // strtod, which would accept several of them or stop quietly at the first bad character.
    static const std::regex decimal("[0-9]+(\\.[0-9]+)?");
    if (!std::regex_match(text, decimal)) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

std::optional<std::uint32_t> readSeed(const std::string& text) {
    // Ten digits at most keep strtoull from overflowing, but they reach 9999999999, so the 32-bit
    // limit is still tested below: 4294967295 passes and 4294967296 does not.
    static const std::regex digits("[0-9]{1,10}");
    if (!std::regex_match(text, digits)) return std::nullopt;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (value > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

// The path comes from a macro that the build has to define as a string; without it this does not
// compile.
std::string builtArchiveDir() { return KVLMA_BUILT_ASSET_ARCHIVES; }
std::string builtEmbeddedAssetDir() { return KVLMA_BUILT_ASSET_EMBEDDED; }

// Any mode other than Play is named "battle", so a new RunMode needs its own case here.
const char* modeName(RunMode mode) { return mode == RunMode::Play ? "play" : "battle"; }

RunOptionsResult parseRunOptions(RunMode mode, const std::vector<std::string>& args) {
    RunOptionsResult result;
    RunOptions& options = result.options;
    options.mode = mode;
    // Kept apart from options.frames so that the end of the function can tell a time that was
    // given from the default. Repeating one flag replaces its earlier value, while the two
    // different flags add up.
    std::optional<double> minutes;
    std::optional<double> seconds;
    bool everyGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // The flag's value, or an error when it is missing.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                result.error = arg + " needs a value";
                return false;
            }
            // Moves the loop's own index onto the value, so the next round starts at the word
            // after it.
            out = args[++i];
            return true;
        };
        // Reads the flag's value as a decimal from 0 to max. `out` is written only on success, so
        // callers may dereference it once this returns true; on failure the error is already set
        // and they just return.
        auto number = [&](const char* what, double max, std::optional<double>& out) {
            std::string text;
            if (!value(text)) return false;
            const std::optional<double> read = readNumber(text);
            if (!read || *read > max) {
                result.error = arg + " needs " + what + " (got '" + text + "')";
                return false;
            }
            out = read;
            return true;
        };
        std::string text;
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on after this flag, so a bad argument later in the line still produces
            // an error.
            options.help = true;
        } else if (arg == "--minutes") {
            if (!number("a number of minutes, such as 5 or 0.5", kMaxMinutes, minutes)) return result;
        } else if (arg == "--seconds") {
            if (!number("a number of seconds, such as 90", kMaxMinutes * 60.0, seconds)) return result;
        } else if (arg == "--taps-per-second") {
            std::optional<double> taps;
            if (!number("a number of taps from 0 to 300, such as 5", kMaxTapsPerSecond, taps)) return result;
            options.tapsPerSecond = *taps;
        } else if (arg == "--seed") {
            if (!value(text)) return result;
            options.seed = readSeed(text);
            // Tests whether a seed was read, not its value, so 0 is a valid seed.
            if (!options.seed) {
                result.error = "--seed needs a whole number from 0 to 4294967295 (got '" + text + "')";
                return result;
            }
        } else if (arg == "--realtime") {
            options.realtime = true;
        } else if (arg == "--window") {
            options.window = true;
        } else if (arg == "--screenshots") {
            if (!value(options.screenshotDir)) return result;
        } else if (arg == "--every") {
            std::optional<double> every;
            if (!number("a number of seconds, such as 5 or 0.5", kMaxMinutes * 60.0, every)) return result;
            // The interval may not be shorter than a frame: 0.03 s is 0.9 of a frame and is
            // refused, 0.04 s is 1.2 and passes.
            if (*every * kFramesPerSecond < 1.0) {
                result.error = "--every needs at least one frame (1/30 s)";
                return result;
            }
            options.screenshotEvery = *every;
            everyGiven = true;
        } else if (arg == "--verbose") {
            options.verbose = true;
        } else if (arg == "--save-dir") {
            if (!value(options.saveDir)) return result;
        } else if (arg == "--archives") {
            if (!value(options.archiveDir)) return result;
        } else if (arg == "--dump") {
            if (!value(options.dumpFile)) return result;
        } else if (arg == "--game-server") {
            if (!value(options.gameServer)) return result;
        } else if (arg == "--asset-server") {
            if (!value(options.assetServer)) return result;
        } else {
            // Flags are compared whole, so "--seed=5" and stray words end up here too.
            result.error = "unknown argument '" + arg + "'";
            return result;
        }
    }
    if (minutes || seconds) {
        // Each part is rounded to whole frames on its own and then added: --minutes 0.5 --seconds
        // 90 gives 900 + 2700 = 3600. A time that rounds to nothing, such as 0.01 s (0.3 of a
        // frame), is refused below.
        const long long total = std::llround(minutes.value_or(0.0) * 60.0 * kFramesPerSecond) +
                                std::llround(seconds.value_or(0.0) * kFramesPerSecond);
        if (total < 1) {
            result.error = "the game time must be at least one frame (1/30 s)";
            return result;
        }
        options.frames = total;
    }
    // Checked after the loop so that --every may come before --screenshots. The separate flag is
    // needed because screenshotEvery holds 5 even when nobody asked for it.
    if (everyGiven && options.screenshotDir.empty()) {
        result.error = "--every goes with --screenshots DIR";
        return result;
    }
    if (options.window) {
        if (!options.screenshotDir.empty()) {
            result.error = "--window and --screenshots do not go together (screenshots come from a scripted run)";
            return result;
        }
        // A person plays in real time until the window closes, unless a game time is given.
        options.realtime = true;
        // Replaces the five-minute default with the largest count the type holds, so adding to
        // frames would overflow in this case.
        if (!minutes && !seconds) options.frames = std::numeric_limits<std::int64_t>::max();
    }
    return result;
}

std::string runUsage(RunMode mode) {
    std::string text = std::string("usage: kvlma ") + modeName(mode) +
                       " [--minutes N] [--seconds N] [--taps-per-second N] [--seed N] [--realtime]\n"
                       "       [--window | --screenshots DIR [--every SECONDS]]\n"
                       "       [--save-dir DIR] [--dump FILE] [--game-server URL] [--asset-server URL]\n"
                       "       [--archives DIR] [--verbose]\n";
    text += mode == RunMode::Play
                ? "Plays the whole game headless, from its first launch (restore or start, the download of the\n"
                  "assets, class selection, first boot) into the battle, with a scripted player that acts only\n"
                  "by touches on what is on screen. A progress line every game minute.\n"
                : "Plays the battle headless: the save starts past the first boot, so a launch goes from the\n"
                  "loading screen straight into the battle, with the scripted player. A progress line every\n"
                  "game minute.\n";
    // The limits and defaults quoted here are plain text, so they have to be changed together with
    // the constants above and the defaults in RunOptions.
    text +=
        "  --minutes N, --seconds N  game time to play (they add up; default 5 minutes)\n"
        "  --taps-per-second N       taps on the front enemy per second of game time (0-300; default 5)\n"
        "  --seed N                  seed of every generator (0-4294967295); drawn and printed when not\n"
        "                            given. With the same seed a run (not --realtime) repeats exactly.\n"
        "  --realtime                pace the frames at 1/30 s of wall time with the system clock;\n"
        "                            otherwise frames run as fast as they can on a manual clock that\n"
        "                            moves 1/30 s per frame\n"
        "  --window                  play in a desktop window yourself: real time, no scripted player;\n"
        "                            the mouse touches, Escape or Backspace is the back key, closing the\n"
        "                            window ends the game (runs until then unless a game time is given)\n"
        "  --screenshots DIR         write numbered PNGs of the screen (00001.png, ...) into DIR during\n"
        "                            the scripted run\n"
        "  --every SECONDS           game time between two screenshots (default 5)\n"
        "  --save-dir DIR            the game's folder (save.db, request_queue.db, the downloaded assets,\n"
        "                            kvlma.log, the loopback server's storage); a save already there is\n"
        "                            continued. Default: a temp folder, removed after.\n"
        "  --dump FILE               write the full final state (scene, battle, currencies, save rows)\n"
        "  --game-server URL         the game server (also KVLMA_GAME_SERVER); default: the runner's own\n"
        "                            loopback server on a free 127.0.0.1 port\n"
        "  --asset-server URL        the asset server (also KVLMA_ASSET_SERVER); default: the runner's own,\n"
        "                            serving ARCHIVES\n"
        "  --archives DIR            catalog.json and the archives the runner's asset server serves\n"
        "                            (default: this build's ARCHIVES)\n"
        "  --verbose                 the game's log on standard error (otherwise kvlma.log in the game's\n"
        "                            folder)\n";
    // Puts the build's real path in place of each capitalised ARCHIVES; the search is
    // case-sensitive, so "--archives" stays as it is. The 8 is the length of that word.
    for (std::size_t at = text.find("ARCHIVES"); at != std::string::npos; at = text.find("ARCHIVES", at + 1)) {
        const std::string built = builtArchiveDir();
        text.replace(at, 8, built);
        // Steps past the inserted path, since a path that itself contains ARCHIVES would otherwise
        // be found and expanded again without end.
        at += built.size();
    }
    return text;
}
