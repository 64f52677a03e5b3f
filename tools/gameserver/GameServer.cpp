#include "tools/gameserver/GameServer.h"
#include <chrono>

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "tools/gameserver/Api.h"

namespace gameserver {
namespace {

constexpr std::size_t kRecordedPerEndpoint = 64;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding of one query or url-encoded form component ("+" is a blank there).
std::string decodeComponent(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> parsePairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> out;
    while (!text.empty()) {
        const auto amp = text.find('&');
        const std::string_view item = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (item.empty()) continue;
        const auto equals = item.find('=');
        if (equals == std::string_view::npos) {
            out.emplace_back(decodeComponent(item), "");
        } else {
            out.emplace_back(decodeComponent(item.substr(0, equals)), decodeComponent(item.substr(equals + 1)));
        }
    }
    return out;
}

std::int64_t steadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t systemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

const char* const kHtmlPage =
    "<!DOCTYPE html>\n<html><head><title>Service Unavailable</title></head>"
    "<body><h1>Service Unavailable</h1><p>The service is temporarily unavailable.</p></body></html>\n";

std::string binaryBody() {
    // Starts with bytes no JSON or text reader accepts, then a fixed byte ramp.
    std::string bytes("\x00\xff\xfe\x01", 4);
    for (int i = 0; i < 60; ++i) bytes.push_back(static_cast<char>((i * 37 + 11) & 0xff));
    return bytes;
}

// Sends the head promising `promised` bytes, then `sent` (shorter), then closes the connection.
void answerCutOff(httplib::Response& res, std::size_t promised, std::string sent, const std::string& contentType) {
    auto part = std::make_shared<std::string>(std::move(sent));
    res.set_content_provider(std::max<std::size_t>(promised, 1), contentType,
                             [part](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && !part->empty()) sink.write(part->data(), part->size());
                                 return false;
                             });
}

}  // namespace

std::optional<std::string> RecordedRequest::queryValue(const std::string& key) const {
    for (const auto& [name, value] : query) {
        if (name == key) return value;
    }
    return std::nullopt;
}

std::optional<std::string> RecordedRequest::formValue(const std::string& key) const {
    for (const auto& [name, value] : form) {
        if (name == key) return value;
    }
    return std::nullopt;
}

const FilePart* RecordedRequest::file(const std::string& name) const {
    for (const auto& part : files) {
        if (part.name == name) return &part;
    }
    return nullptr;
}

struct GameServer::Impl {
    explicit Impl(ServerOptions opts) : options(std::move(opts)) {}

    ServerOptions options;
    std::unique_ptr<GameStore> store;
    std::unique_ptr<Api> api;
    std::unique_ptr<httplib::Server> http;
    std::thread listener;
    int port = 0;

    // Faults, stop flag and waits.
    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::map<Endpoint, Fault> faults;

    // Requests received.
    mutable std::mutex recordMutex;
    mutable std::condition_variable recorded;
    std::map<Endpoint, std::deque<RecordedRequest>> records;
    std::map<Endpoint, std::size_t> counts;

    std::atomic<bool> manualClock{false};
    std::atomic<std::int64_t> clockSeconds{0};
    std::atomic<std::int64_t> lastActivityNanos{steadyNanos()};

    std::int64_t now() const { return manualClock ? clockSeconds.load() : systemSeconds(); }

    void log(const std::string& line) const {
        if (options.log) options.log(line);
    }

    std::optional<Fault> takeFault(Endpoint endpoint) {
        std::lock_guard lock(mutex);
        auto found = faults.find(endpoint);
        if (found == faults.end()) return std::nullopt;
        Fault fault = found->second;
        if (found->second.remaining > 0 && --found->second.remaining == 0) faults.erase(found);
        return fault;
    }

    // Sleeps for the duration; false when the server began to stop meanwhile.
    bool sleepFor(std::chrono::milliseconds duration) {
        std::unique_lock lock(mutex);
        return !wake.wait_for(lock, duration, [this] { return stopping; });
    }

    void record(const RecordedRequest& request) {
        {
            std::lock_guard lock(recordMutex);
            auto& list = records[request.endpoint];
            list.push_back(request);
            if (list.size() > kRecordedPerEndpoint) list.pop_front();
            ++counts[request.endpoint];
        }
        recorded.notify_all();
    }

    static RecordedRequest read(Endpoint endpoint, const httplib::Request& req) {
        RecordedRequest request;
        request.endpoint = endpoint;
        request.method = req.method;
        const auto mark = req.target.find('?');
        request.path = req.target.substr(0, mark);
        if (mark != std::string::npos) request.rawQuery = req.target.substr(mark + 1);
        request.query = parsePairs(request.rawQuery);
        request.contentType = req.get_header_value("Content-Type");
        if (req.is_multipart_form_data()) {
            for (const auto& [name, part] : req.files) {
                if (part.filename.empty()) {
                    request.form.emplace_back(name, part.content);
                } else {
                    request.files.push_back({name, part.filename, part.content_type, part.content});
                }
            }
        } else {
            request.body = req.body;
            if (request.contentType.starts_with("application/x-www-form-urlencoded")) {
                request.form = parsePairs(req.body);
            }
        }
        return request;
    }

    void serve(Endpoint endpoint, const httplib::Request& req, httplib::Response& res) {
        lastActivityNanos = steadyNanos();
        const RecordedRequest request = read(endpoint, req);
        record(request);
        const std::string line = req.method + " " + request.path;
        const std::optional<Fault> fault = takeFault(endpoint);

        bool alive = true;
        if (fault && fault->delay.count() > 0) alive = sleepFor(fault->delay);
        if (fault && fault->stall && alive) sleepFor(fault->stallLimit);
        if (!alive || (fault && fault->stall)) {
            answerCutOff(res, 1, "", "application/json");
            log(line + " dropped without an answer");
            lastActivityNanos = steadyNanos();
            return;
        }

        Answer answer;
        if (fault && fault->replacesAnswer()) {
            answer.status = fault->status != 0 ? fault->status : 200;
            switch (fault->body) {
                case BodyFault::Empty:
                    answer = {answer.status, "text/plain", ""};
                    break;
                case BodyFault::Binary:
                    answer = {answer.status, "application/octet-stream", binaryBody()};
                    break;
                case BodyFault::Custom:
                    answer = {answer.status, fault->contentType.empty() ? "application/json" : fault->contentType,
                              fault->customBody};
                    break;
                default:
                    answer = {answer.status, "text/html", kHtmlPage};
                    break;
            }
        } else {
            try {
                answer = api->handle(request);
            } catch (const std::exception& error) {
                log(line + " failed: " + error.what());
                answer = {500, "text/plain", "internal error"};
            }
        }

        res.status = answer.status;
        const BodyFault damage = fault ? fault->body : BodyFault::None;
        if (damage == BodyFault::Truncated) {
            res.set_content(answer.body.substr(0, answer.body.size() / 2), answer.contentType);
        } else if (damage == BodyFault::Disconnect) {
            answerCutOff(res, answer.body.size(), answer.body.substr(0, answer.body.size() / 2), answer.contentType);
        } else {
            res.set_content(answer.body, answer.contentType);
        }
        log(line + " " + std::to_string(answer.status) + (fault ? " (switched)" : ""));
        lastActivityNanos = steadyNanos();
    }

    void route() {
        auto handler = [this](Endpoint endpoint) {
            return [this, endpoint](const httplib::Request& req, httplib::Response& res) { serve(endpoint, req, res); };
        };
        for (const auto& entry : endpoints()) {
            std::string pattern = "/" + std::string(entry.path);
            // Regular-expression patterns: escape the dot of "catalog.json".
            std::string escaped;
            for (char c : pattern) {
                if (c == '.') escaped += '\\';
                escaped += c;
            }
            if (entry.endpoint == Endpoint::Asset) escaped += "[^/]+";
            if (std::string_view(entry.method) == "GET") {
                http->Get(escaped, handler(entry.endpoint));
            } else {
                http->Post(escaped, handler(entry.endpoint));
            }
        }
        const std::string any = ".*";
        http->Get(any, handler(Endpoint::Unmatched));
        http->Post(any, handler(Endpoint::Unmatched));
        http->Put(any, handler(Endpoint::Unmatched));
        http->Delete(any, handler(Endpoint::Unmatched));
        http->Patch(any, handler(Endpoint::Unmatched));
    }
};

GameServer::GameServer(ServerOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {
    if (impl_->options.dataDir.empty()) throw std::invalid_argument("the game server needs a data folder");
    std::filesystem::create_directories(impl_->options.dataDir);
    Impl* impl = impl_.get();
    impl_->store =
        std::make_unique<GameStore>(impl_->options.dataDir / "gameserver.db", [impl] { return impl->now(); });
    impl_->api = std::make_unique<Api>(*impl_->store, impl_->options.assetDir);
}

GameServer::~GameServer() { stop(); }

int GameServer::start() {
    if (running()) return impl_->port;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = false;
    }
    impl_->http = std::make_unique<httplib::Server>();
    const std::size_t threads = std::max<std::size_t>(impl_->options.threads, 2);
    impl_->http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    impl_->http->set_keep_alive_timeout(1);
    impl_->http->set_payload_max_length(64 * 1024 * 1024);
    impl_->route();
    int port = impl_->options.port;
    if (port == 0) {
        port = impl_->http->bind_to_any_port("127.0.0.1");
    } else if (!impl_->http->bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        impl_->http.reset();
        throw std::runtime_error("cannot bind 127.0.0.1:" + std::to_string(impl_->options.port));
    }
    impl_->port = port;
    impl_->lastActivityNanos = steadyNanos();
    httplib::Server* http = impl_->http.get();
    impl_->listener = std::thread([http] { http->listen_after_bind(); });
    // httplib's stop() only ends a listener that is already running: a stop() that came before
    // the loop started would leave it blocked for good. Return once the loop is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http->is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

void GameServer::stop() {
    if (!impl_->http) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->wake.notify_all();
    impl_->http->stop();
    if (impl_->listener.joinable()) impl_->listener.join();
    impl_->http.reset();
}

bool GameServer::running() const { return impl_->http != nullptr; }
int GameServer::port() const { return impl_->port; }
std::string GameServer::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/"; }
std::string GameServer::assetBaseUrl() const { return baseUrl() + "assets/"; }

void GameServer::setFault(Endpoint endpoint, Fault fault) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults[endpoint] = std::move(fault);
}

void GameServer::clearFault(Endpoint endpoint) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.erase(endpoint);
}

void GameServer::clearFaults() {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

void GameServer::setClock(std::int64_t epochSeconds) {
    impl_->clockSeconds = epochSeconds;
    impl_->manualClock = true;
}

void GameServer::advanceClock(std::int64_t seconds) {
    if (!impl_->manualClock) setClock(systemSeconds());
    impl_->clockSeconds += seconds;
}

void GameServer::useSystemClock() { impl_->manualClock = false; }
std::int64_t GameServer::now() const { return impl_->now(); }

std::vector<RecordedRequest> GameServer::requests(Endpoint endpoint) const {
    std::lock_guard lock(impl_->recordMutex);
    auto found = impl_->records.find(endpoint);
    if (found == impl_->records.end()) return {};
    return {found->second.begin(), found->second.end()};
}

std::optional<RecordedRequest> GameServer::lastRequest(Endpoint endpoint) const {
    std::lock_guard lock(impl_->recordMutex);
    auto found = impl_->records.find(endpoint);
    if (found == impl_->records.end() || found->second.empty()) return std::nullopt;
    return found->second.back();
}

std::size_t GameServer::requestCount(Endpoint endpoint) const {
    std::lock_guard lock(impl_->recordMutex);
    auto found = impl_->counts.find(endpoint);
    return found == impl_->counts.end() ? 0 : found->second;
}

bool GameServer::waitForRequests(Endpoint endpoint, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->recordMutex);
    return impl_->recorded.wait_for(lock, timeout, [&] {
        auto found = impl_->counts.find(endpoint);
        return found != impl_->counts.end() && found->second >= count;
    });
}

void GameServer::clearRequests() {
    std::lock_guard lock(impl_->recordMutex);
    impl_->records.clear();
    impl_->counts.clear();
}

std::chrono::steady_clock::time_point GameServer::lastActivity() const {
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(impl_->lastActivityNanos.load()));
}

GameStore& GameServer::store() { return *impl_->store; }

}  // namespace gameserver
