#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/gameserver/Endpoint.h"
#include "tools/gameserver/Fault.h"
#include "tools/gameserver/GameStore.h"

// The game server and the asset server in one, bound to 127.0.0.1: every endpoint the game calls
// with real behaviour over SQLite storage, the asset catalog and archives from a folder, switches
// that make any endpoint misbehave, a settable clock for ranking phases, and a record of the
// requests each endpoint received.
namespace gameserver {

struct ServerOptions {
    std::filesystem::path dataDir;   // holds "gameserver.db"; created when missing
    std::filesystem::path assetDir;  // "catalog.json" and the archives; may be empty (nothing served)
    int port = 0;                    // 0 picks a free port
    std::size_t threads = 32;        // connections served at once (stalled ones included)
    // One line per answered request (method, path, status); never the query, tokens or passwords.
    std::function<void(const std::string&)> log;
};

struct FilePart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string bytes;
};

struct RecordedRequest {
    Endpoint endpoint = Endpoint::Unmatched;
    std::string method;
    std::string path;                                        // as sent, without the query
    std::string rawQuery;                                    // everything after "?", as sent
    std::vector<std::pair<std::string, std::string>> query;  // decoded, in the order sent
    std::vector<std::pair<std::string, std::string>> form;   // form parts (multipart or url-encoded body)
    std::vector<FilePart> files;                             // multipart parts that carry a file name
    std::string contentType;
    std::string body;  // the raw body when it was not multipart

    std::optional<std::string> queryValue(const std::string& key) const;
    std::optional<std::string> formValue(const std::string& key) const;
    const FilePart* file(const std::string& name) const;
};

class GameServer {
public:
    explicit GameServer(ServerOptions options);
    ~GameServer();  // stops
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own; returns the port. Throws when the port
    // cannot be bound or the storage cannot be opened.
    int start();
    // Wakes stalled and delayed requests, stops serving and waits for the serving thread.
    void stop();
    bool running() const;
    int port() const;
    std::string baseUrl() const;       // "http://127.0.0.1:<port>/": the game server's base URL
    std::string assetBaseUrl() const;  // baseUrl() + "assets/": the asset server's base URL

    // Switches.
    void setFault(Endpoint endpoint, Fault fault);
    void clearFault(Endpoint endpoint);
    void clearFaults();

    // The server's clock (ranking phases, "at_utc", backup times). The system clock by default.
    void setClock(std::int64_t epochSeconds);
    void advanceClock(std::int64_t seconds);
    void useSystemClock();
    std::int64_t now() const;

    // What arrived: the last requests of each endpoint (oldest first), recorded on arrival.
    std::vector<RecordedRequest> requests(Endpoint endpoint) const;
    std::optional<RecordedRequest> lastRequest(Endpoint endpoint) const;
    std::size_t requestCount(Endpoint endpoint) const;  // every request since start or clearRequests
    // Waits until at least `count` requests of the endpoint arrived.
    bool waitForRequests(Endpoint endpoint, std::size_t count, std::chrono::milliseconds timeout) const;
    void clearRequests();
    // When the last request arrived or ended (the start when none did).
    std::chrono::steady_clock::time_point lastActivity() const;

    // Storage, for seeding users, queues, ranking events and backups, and for reading what was
    // stored. Available from construction on, before start() as well.
    GameStore& store();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gameserver
