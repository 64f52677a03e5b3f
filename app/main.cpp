// kvlma: the game runner. It runs the game headless on this machine.
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/BattleOptions.h"
#include "app/BattleRunner.h"
#include "config/Settings.h"

namespace {

void printUsage() {
    std::printf(
        "usage: kvlma [--settings] [--version] [--game-server URL] [--asset-server URL]\n"
        "       kvlma battle [options]   play the battle headless (kvlma battle --help)\n"
        "  --settings          print every build setting (keys masked) and exit\n"
        "  --version           print the version and exit\n"
        "  --game-server URL   talk to this game server instead of the built-in address\n"
        "  --asset-server URL  download assets from this server instead of the built-in address\n");
}

void printSettings() {
    for (const auto& entry : kvlma::settings::describe())
        std::printf("%-30s %s\n", entry.name.c_str(), entry.value.c_str());
}

// `kvlma battle ...`: the battle, headless, with the scripted player.
int battle(const std::vector<std::string>& args) {
    const BattleOptionsResult parsed = parseBattleOptions(args);
    if (!parsed.ok()) {
        std::fprintf(stderr, "kvlma battle: %s\n(kvlma battle --help lists the options)\n", parsed.error.c_str());
        return 2;
    }
    if (parsed.options.help) {
        std::printf("%s", battleUsage().c_str());
        return 0;
    }
    BattleRunner runner(parsed.options);
    std::string error;
    if (!runner.start(error)) {
        std::fprintf(stderr, "kvlma battle: %s\n", error.c_str());
        return 1;
    }
    return runner.run(std::cout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "battle") == 0)
        return battle(std::vector<std::string>(argv + 2, argv + argc));
    bool showSettings = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* flag) -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kvlma: %s needs a value\n", flag);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--settings") {
            showSettings = true;
        } else if (arg == "--version") {
            std::printf("kvlma %s\n", kvlma::settings::version().c_str());
            return 0;
        } else if (arg == "--game-server") {
            kvlma::settings::overrideGameServerUrl(value("--game-server"));
        } else if (arg == "--asset-server") {
            kvlma::settings::overrideAssetServerUrl(value("--asset-server"));
        } else if (arg == "--help" || arg == "-h") {
            printUsage();
            return 0;
        } else {
            std::fprintf(stderr, "kvlma: unknown argument '%s'\n", arg.c_str());
            printUsage();
            return 2;
        }
    }

    std::printf("kvlma %s\n", kvlma::settings::version().c_str());
    if (showSettings) {
        printSettings();
        return 0;
    }
    printSettings();
    return 0;
}
