// The game server and asset server for local runs:
//   gameserver [--port N] [--data DIR] [--assets DIR] [--idle-seconds N] [--clock EPOCH]
//              [--fault ENDPOINT:SETTINGS]... [--quiet]
// Prints the port it listens on (a line of its own on standard output), logs one line per request
// on standard error, and stops on SIGINT or SIGTERM or once no request came for --idle-seconds.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "tools/gameserver/GameServer.h"

namespace {

// A volatile sig_atomic_t is a type a signal handler may portably write; the loop in main polls
// it.
volatile std::sig_atomic_t stopRequested = 0;

// Nothing but the flag is touched here, since little else is allowed inside a handler. The actual
// shutdown runs in main.
void onSignal(int) { stopRequested = 1; }

void usage() {
    std::cerr << "usage: gameserver [--port N] [--data DIR] [--assets DIR] [--idle-seconds N] [--clock EPOCH]\n"
                 "                  [--fault ENDPOINT:SETTINGS]... [--quiet]\n"
                 "  --port N            listen on 127.0.0.1:N (default: a free port)\n"
                 "  --data DIR          storage folder (default: ./gameserver-data)\n"
                 "  --assets DIR        folder with catalog.json and the archives\n"
                 "  --idle-seconds N    stop after N seconds without a request (default: never)\n"
                 "  --clock EPOCH       fix the server clock at EPOCH seconds\n"
                 "  --fault E:S         make endpoint E misbehave; S is a comma list of delay=MS, stall,\n"
                 "                      stall=MS, status=CODE, body=html|empty|binary|truncated|disconnect,\n"
                 "                      times=N, custom=TEXT (last); a stall sends nothing for MS\n"
                 "                      (default 30000), then a 200 head and drops the connection\n"
                 "  --quiet             no request log\n"
                 "endpoints:";
    for (const auto& entry : gameserver::endpoints()) std::cerr << ' ' << entry.name;
    std::cerr << '\n';
}

// The whole text must be a number: for "80x" stoll stops after 2 of 3 characters, so the result is
// false. Text without digits or a value out of range throws and also gives false. Use out only
// after true, as it may have been written before a rejection.
bool readInt(const std::string& text, long long& out) {
    try {
        std::size_t used = 0;
        out = std::stoll(text, &used);
        return used == text.size();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

int main(int argc, char** argv) {
    gameserver::ServerOptions options;
    options.dataDir = "gameserver-data";
    long long idleSeconds = 0;
    std::optional<long long> clock;
    std::vector<std::pair<gameserver::Endpoint, gameserver::Fault>> faults;
    bool quiet = false;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so the loop doesn't read a value as an
        // option. Call it at most once per option.
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        long long number = 0;
        // Options without a value are handled before the branch that calls value(), which would
        // otherwise swallow the argument after them.
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (auto text = (arg.starts_with("--") ? value() : std::nullopt); !text) {
            std::cerr << "gameserver: bad or incomplete argument " << arg << '\n';
            usage();
            return 2;
        } else if (arg == "--port" && readInt(*text, number) && number >= 0 && number <= 65535) {
            options.port = static_cast<int>(number);
        } else if (arg == "--data") {
            options.dataDir = *text;
        } else if (arg == "--assets") {
            options.assetDir = *text;
        } else if (arg == "--idle-seconds" && readInt(*text, number) && number >= 0) {
            idleSeconds = number;
        } else if (arg == "--clock" && readInt(*text, number)) {
            clock = number;
        } else if (arg == "--fault") {
            // Only the first colon separates, so the settings may contain more. Without a colon
            // substr takes the whole text, so the endpoint name is still checked and an unknown
            // one is reported ahead of missing settings.
            const auto colon = text->find(':');
            const auto endpoint = gameserver::endpointFromName(text->substr(0, colon));
            std::string error = "missing settings";
            const auto fault =
                colon == std::string::npos ? std::nullopt : gameserver::parseFault(text->substr(colon + 1), &error);
            if (!endpoint || !fault) {
                std::cerr << "gameserver: bad --fault " << *text << (endpoint ? ": " + error : ": unknown endpoint")
                          << '\n';
                return 2;
            }
            // Faults are collected because the server doesn't exist until all arguments have been
            // accepted.
            faults.emplace_back(*endpoint, *fault);
        } else {
            std::cerr << "gameserver: bad argument " << arg << ' ' << *text << '\n';
            usage();
            return 2;
        }
    }
    if (!quiet) options.log = [](const std::string& line) { std::cerr << "gameserver: " << line << '\n'; };

    try {
        gameserver::GameServer server(options);
        // The clock and the faults are set before start(), so they already hold for the first
        // request.
        if (clock) server.setClock(*clock);
        for (const auto& [endpoint, fault] : faults) server.setFault(endpoint, fault);

        // The handlers are installed before the port is printed, so a caller that signals as soon
        // as it reads the port still gets an orderly stop.
        struct sigaction action {};
        action.sa_handler = onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);

        const int port = server.start();
        // std::endl flushes, so a parent process reading through a pipe gets the port at once.
        std::cout << port << std::endl;
        std::cerr << "gameserver: game server " << server.baseUrl() << ", asset server " << server.assetBaseUrl()
                  << ", data in " << options.dataDir.string() << '\n';

        // Both ways out, signal and idle time, lead to the stop() below. A stop request is
        // normally noticed within about 100 ms.
        while (stopRequested == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // Zero seconds turns the idle check off. The time is measured on the steady clock, so
            // changes to the system time don't affect it.
            if (idleSeconds > 0 &&
                std::chrono::steady_clock::now() - server.lastActivity() > std::chrono::seconds(idleSeconds)) {
                std::cerr << "gameserver: idle for " << idleSeconds << " s, stopping\n";
                break;
            }
        }
        server.stop();
    } catch (const std::exception& error) {
        std::cerr << "gameserver: " << error.what() << '\n';
        // Exit status 1 means the server failed while being set up or running, 2 a bad command
        // line, and 0 a normal stop or the help text.
        return 1;
    }
    return 0;
}
