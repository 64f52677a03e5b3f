// kvlma: the game runner. It runs the game headless on this machine, or in a desktop window.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/GameRunner.h"
#include "app/RunOptions.h"
#include "app/Screenshot.h"
#include "config/Settings.h"

namespace {

void printUsage() {
    // The text is itself the printf format, so a percent sign added to it has to be doubled.
    std::printf(
        "usage: kvlma [play] [options]     play the whole game headless from its first launch\n"
        "                                  (kvlma play --help lists the options)\n"
        "       kvlma battle [options]     the same from a save that starts at the battle screen\n"
        "       kvlma play --window        play it yourself in a desktop window\n"
        "       kvlma screenshot SCREEN --out FILE\n"
        "                                  write one screen as a PNG (--list names the screens)\n"
        "       kvlma --settings | --version\n"
        "  --settings          print every build setting (keys masked) and exit\n"
        "  --version           print the version and exit\n"
        "A bare kvlma plays as kvlma play does.\n");
}

// Values are printed exactly as describe() returns them, so any masking has to happen there. Names
// are padded to 30 columns to line the values up.
void printSettings() {
    for (const auto& entry : kvlma::settings::describe())
        std::printf("%-30s %s\n", entry.name.c_str(), entry.value.c_str());
}

// `kvlma play ...` and `kvlma battle ...`: the application, headless, with the scripted player.
int runGame(RunMode mode, const std::vector<std::string>& args) {
    const RunOptionsResult parsed = parseRunOptions(mode, args);
    const char* name = modeName(mode);
    // Exit codes: 2 for arguments that do not parse, 1 when the runner fails to start, otherwise
    // whatever run() returns. Errors go to stderr, so stdout carries only the help or the run's
    // own output.
    if (!parsed.ok()) {
        std::fprintf(stderr, "kvlma %s: %s\n(kvlma %s --help lists the options)\n", name, parsed.error.c_str(), name);
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", runUsage(mode).c_str());
        return 0;
    }
    GameRunner runner(parsed.options);
    std::string error;
    if (!runner.start(error)) {
        std::fprintf(stderr, "kvlma %s: %s\n", name, error.c_str());
        return 1;
    }
    return runner.run(std::cout);
}

// `kvlma screenshot ...`: one screen as a PNG, or the list of screens.
int runScreenshot(const std::vector<std::string>& args) {
    const ScreenshotOptionsResult parsed = parseScreenshotOptions(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "kvlma screenshot: %s\n(kvlma screenshot --help shows the usage)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", screenshotUsage().c_str());
        return 0;
    }
    // Help wins over the list, and the list wins over taking a picture, so a command line with
    // --list writes no PNG.
    if (parsed.options.list) {
        for (const ScreenshotScreen& screen : screenshotScreens())
            std::printf("%-18s %s\n", screen.name.c_str(), screen.description.c_str());
        return 0;
    }
    return takeScreenshot(parsed.options, std::cerr);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The mode word is cut off before parsing: "battle --help" hands the parser just "--help",
    // which then prints the battle usage.
    if (!args.empty() && args[0] == "battle") return runGame(RunMode::Battle, {args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "screenshot") return runScreenshot({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "play") return runGame(RunMode::Play, {args.begin() + 1, args.end()});
    // Has to stay ahead of the args[0] reads below, which carry no empty check of their own.
    if (args.empty()) return runGame(RunMode::Play, {});
    if (args.size() == 1 && (args[0] == "--settings")) {
        std::printf("kvlma %s\n", kvlma::settings::version().c_str());
        printSettings();
        return 0;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("kvlma %s\n", kvlma::settings::version().c_str());
        return 0;
    }
    // The single-word switches are matched before the "--" rule below, which would otherwise send
    // them to the play mode. With a second argument they do fall through: "--version --help"
    // becomes play options, while "-h --list" ends as an unknown mode.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printUsage();
        return 0;
    }
    // Options without a mode are the play mode's.
    if (args[0].starts_with("--")) return runGame(RunMode::Play, args);
    // Reached by a first word that is no mode and does not begin with two dashes. The error goes
    // to stderr, the usage to stdout.
    std::fprintf(stderr, "kvlma: unknown mode '%s'\n", args[0].c_str());
    printUsage();
    return 2;
}
