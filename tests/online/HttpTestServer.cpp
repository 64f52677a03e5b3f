/*
 * Runs a real HTTP listener on a loopback port in a background thread, so client code can be
 * tested against true sockets. The constructor registers the routes, binds, starts the thread and
 * waits for the loop. Each handler first copies its request into a list, and the test thread reads
 * copies of that list under the same mutex. Stalling handlers sleep on a condition variable, which
 * the destructor signals before it stops the listener and joins the thread.
 */
#include "tests/online/HttpTestServer.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace kvlma::test {

HttpTestServer::HttpTestServer() {
    auto echo = [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content("echo", "text/plain");
    };
    server_.Get("/echo", echo);
    server_.Post("/echo", echo);
    server_.Put("/echo", echo);
    server_.Delete("/echo", echo);

    server_.Get(R"(/status/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.status = std::stoi(req.matches[1]);
        res.set_content("status " + std::string(req.matches[1]), "text/plain");
    });
    server_.Get("/empty", [this](const httplib::Request& req, httplib::Response&) { record(req); });
    server_.Get(R"(/bytes/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content(patternBytes(std::stoul(req.matches[1])), "application/octet-stream");
    });
    server_.Get(R"(/dribble/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        const std::size_t chunks = std::stoul(req.matches[1]);
        res.set_chunked_content_provider("application/octet-stream",
                                         [chunks](std::size_t offset, httplib::DataSink& sink) {
                                             // The offset counts the bytes sent so far. For
                                             // /dribble/3 the calls at 0, 16 and 32 each send a
                                             // chunk and the call at 48 ends the stream; for
                                             // /dribble/0 the first call ends it.
                                             if (offset >= chunks * 16) {
                                                 sink.done();
                                                 return true;
                                             }
                                             std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                             sink.write(patternBytes(16).data(), 16);
                                             return true;
                                         });
    });
    server_.Get("/stall", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        waitForRelease();
        res.status = 500;
    });
    server_.Post("/stall", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        waitForRelease();
        res.status = 500;
    });
    server_.Get("/stall-after-start", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_chunked_content_provider("application/octet-stream",
                                         [this](std::size_t offset, httplib::DataSink& sink) {
                                             if (offset == 0) {
                                                 sink.write(patternBytes(16).data(), 16);
                                                 return true;
                                             }
                                             waitForRelease();
                                             // Returning false makes httplib give up the response,
                                             // so the client never sees a regular end of the
                                             // chunked body.
                                             return false;
                                         });
    });
    server_.Get("/redirect", [this](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_redirect("/echo");
    });

    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the test server cannot bind 127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // httplib's stop() only ends a listener that is already running: a test that is over before
    // the loop started would block in the destructor for good. Return once the loop is up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

HttpTestServer::~HttpTestServer() {
    {
        // The flag changes under the mutex so that a handler between testing it and falling asleep
        // cannot miss the notification. Stopping comes afterwards because a handler still waiting
        // would hold up the end of the listener thread, and so the join.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
}

std::string HttpTestServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpTestServer::record(const httplib::Request& req) {
    ReceivedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    for (const auto& [key, value] : req.params) r.query.emplace(key, value);
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) r.parts.push_back({part.name, part.content, part.filename});
    } else {
        r.body = req.body;
    }
    r.contentLength = req.get_header_value("Content-Length");
    r.transferEncoding = req.get_header_value("Transfer-Encoding");
    // The request is copied before locking, so parallel handlers queue only for the append.
    std::lock_guard lock(mutex_);
    requests_.push_back(std::move(r));
}

void HttpTestServer::waitForRelease() {
    std::unique_lock lock(mutex_);
    // The wait gives up the mutex while it sleeps, so other requests can still be recorded and
    // read during a stall. The predicate absorbs spurious wake-ups and returns at once when
    // stopping has already begun.
    released_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
}

std::vector<ReceivedRequest> HttpTestServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

ReceivedRequest HttpTestServer::lastRequest() const {
    std::lock_guard lock(mutex_);
    if (requests_.empty()) throw std::runtime_error("the test server received no request");
    return requests_.back();
}

std::string HttpTestServer::patternBytes(std::size_t count) {
    std::string bytes(count, '\0');
    // The bytes run 3, 10, 17 and so on, wrapping from 255 at index 36 to 6 at index 37. As 7 is
    // odd, the pattern repeats only after 256 bytes, so a lost or shifted byte shows up in a
    // comparison.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + 3) & 0xFF);
    return bytes;
}

}  // namespace kvlma::test
