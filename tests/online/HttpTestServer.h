#pragma once

#include <httplib.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvlma::test {

// What the server received, as a handler saw it.
struct ReceivedRequest {
    struct Part {
        std::string name;
        std::string content;
        std::string filename;
    };
    std::string method;
    std::string path;
    std::string target;  // path and raw query
    std::multimap<std::string, std::string> query;
    std::vector<Part> parts;  // multipart form and file parts, in name order
    std::string body;         // the raw body when it was not multipart
    std::string contentLength;
    std::string transferEncoding;
};

// A real HTTP server on 127.0.0.1 (ephemeral port) for the transport's tests:
//   /echo               any method: 200 "echo"
//   /status/<n>         status n, body "status <n>"
//   /empty              200 with an empty body
//   /bytes/<n>          200 with n bytes of a fixed pattern (patternBytes(n))
//   /dribble/<n>        200, n chunks of 16 bytes, one every 100 ms
//   /stall              accepts and never answers (until the server stops)
//   /stall-after-start  sends 16 bytes and then nothing more (until the server stops)
//   /redirect           302 to /echo
// Every request is recorded before it is answered.
class HttpTestServer {
public:
    HttpTestServer();
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path) const;  // "http://127.0.0.1:<port>" + path

    std::vector<ReceivedRequest> requests() const;
    ReceivedRequest lastRequest() const;

    static std::string patternBytes(std::size_t count);

private:
    void record(const httplib::Request& req);
    // Waits until the server stops (bounded, so a broken test cannot hang the suite).
    void waitForRelease();

    httplib::Server server_;
    std::thread thread_;
    int port_ = -1;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    std::vector<ReceivedRequest> requests_;
};

}  // namespace kvlma::test
