/*
 * Exercises the HTTP client against a loopback server, from the bytes of a request to the thread
 * and order of its callbacks. A transfer runs on a worker, which queues its callbacks for the game
 * thread; the tests wait until no transfer is in flight, drain that queue and then read what a
 * Recorder collected. Draining before the workers are done could miss an outcome, so the helper
 * finishTransfers() keeps the two steps in order. Time-outs are shared by all transfers and are
 * put back to their defaults after each test.
 */
#include "game/online/Http.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/GameThread.h"
#include "tests/online/HttpTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

#undef DELETE  // <arpa/nameser.h>, through httplib, makes DELETE a macro

namespace {

using kvlma::test::HttpTestServer;
using kvlma::test::ReceivedRequest;
using mlt::Http;
using namespace std::chrono_literals;

// What one transfer reported, in the order the game thread saw it.
struct Outcome {
    std::vector<std::string> events;  // "success:<body>", "error:<code>:<message>"
    std::vector<int> progress;
    int outcomes = 0;
    int code = 0;
    std::string message;
    // Sticky: one callback on another thread sets it for good, so a single check at the end covers
    // them all.
    bool offGameThread = false;
    bool progressAfterOutcome = false;
};

// Makes the callbacks for one transfer and keeps what they report. It must be created on the
// thread that drains the queue, because the constructor takes the current thread as the game
// thread.
class Recorder {
public:
    Recorder() : outcome_(std::make_shared<Outcome>()), gameThread_(std::this_thread::get_id()) {}

    Http::SuccessCallback success() const {
        // The lambda holds the shared Outcome and a copy of the thread id instead of the Recorder,
        // so it stays valid when the Recorder is moved or destroyed first.
        return [o = outcome_, id = gameThread_](const std::string& body) {
            o->offGameThread |= std::this_thread::get_id() != id;
            o->events.push_back("success:" + body);
            ++o->outcomes;
        };
    }
    Http::ErrorCallback error() const {
        return [o = outcome_, id = gameThread_](int code, const std::string& message) {
            o->offGameThread |= std::this_thread::get_id() != id;
            o->events.push_back("error:" + std::to_string(code) + ":" + message);
            o->code = code;
            o->message = message;
            ++o->outcomes;
        };
    }
    Http::ProgressCallback progress() const {
        return [o = outcome_, id = gameThread_](int bytes) {
            o->offGameThread |= std::this_thread::get_id() != id;
            // Evaluated when the progress arrives, so it is set only if a success or an error had
            // already been counted by then.
            o->progressAfterOutcome |= o->outcomes > 0;
            o->progress.push_back(bytes);
        };
    }
    const Outcome& operator*() const { return *outcome_; }
    const Outcome* operator->() const { return outcome_.get(); }

private:
    std::shared_ptr<Outcome> outcome_;
    std::thread::id gameThread_;
};

// Waits (bounded) for every worker to end, then runs the callbacks they handed over.
void finishTransfers() {
    // The drain has to come after the wait, since a worker still running could queue its outcome
    // later. A failed assertion leaves only this helper, with the queue not drained; the test goes
    // on to its own checks.
    ASSERT_TRUE(Http::waitForIdle(20s)) << Http::inFlight() << " transfers still running";
    engine::drainGameThreadTasks();
}

// Binding to port 0 lets the system choose a free port, getsockname() reads which one, and closing
// the socket leaves nobody listening there, so a connection to it is refused.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t length = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// A certificate for 127.0.0.1 that no authority signed.
struct SelfSignedCertificate {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();

    SelfSignedCertificate() {
        // The X.509 version field counts from zero, so 2 means version 3, which the extension
        // added below needs.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago to an hour ahead, so the dates cannot be the reason for a
        // rejection.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                   -1, 0);
        // Issuer and subject are the same name and the certificate's own key signs it, which makes
        // it self-signed.
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        // The address is listed as an alternative name, so the host matches and the missing
        // authority is what remains to be refused.
        X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
        X509_add_ext(cert, san, -1);
        // X509_add_ext stored a copy, so the extension made here still has to be freed.
        X509_EXTENSION_free(san);
        // Signing comes last because the signature covers every field set above.
        X509_sign(cert, key, EVP_sha256());
    }
    ~SelfSignedCertificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// The body expected from a dribble endpoint: each chunk repeats the first 16 pattern bytes, so 5
// chunks give 80 bytes.
std::string dribbled(std::size_t chunks) {
    std::string bytes;
    for (std::size_t i = 0; i < chunks; ++i) bytes += HttpTestServer::patternBytes(16);
    return bytes;
}

class HttpTest : public kvlma::test::TempDirTest {
protected:
    // The time-outs are static, so the short limits set by one test would otherwise carry over
    // into the next.
    void TearDown() override { Http::setTimeouts(Http::Timeouts{}); }
    HttpTestServer server;
};

TEST_F(HttpTest, SendsQueryFormAndFilePartsAsTheServerReceivesThem) {
    // The length is given because the literal contains a zero byte, where a plain C string would
    // end. 16 covers its 15 characters and the terminating zero, so the upload is checked with
    // zero and non-text bytes inside.
    const std::string saveBytes = std::string("SQLite\0format\x01\xff", 16) + HttpTestServer::patternBytes(5000);
    kvlma::test::writeFile(tempPath() / "save.db", saveBytes);
    const std::string savePath = (tempPath() / "save.db").string();

    struct Case {
        const char* name;
        Http::Method method;
        Http::StringMap query, form, files;
        std::string target;
        std::vector<ReceivedRequest::Part> parts;
    };
    // In the encoding case a space becomes %20 and not a plus sign, the slash is escaped as well,
    // and one character of three UTF-8 bytes turns into the three escapes %E3%81%82.
    const std::vector<Case> cases = {
        {"GET merges form entries into the query, the query value wins",
         Http::GET,
         {{"k", "a"}},
         {{"k", "b"}, {"x", "1"}},
         {},
         "/echo?k=a&x=1",
         {}},
        {"values are percent-encoded, unreserved bytes stay",
         Http::GET,
         {{"v", "a b&c-._~/\xe3\x81\x82"}},
         {},
         {},
         "/echo?v=a%20b%26c-._~%2F%E3%81%82",
         {}},
        {"no query entries, no question mark", Http::GET, {}, {}, {}, "/echo", {}},
        {"POST carries the token once and the form as parts",
         Http::POST,
         {{"token", "T1"}},
         {{"name", "player"}},
         {},
         "/echo?token=T1",
         {{"name", "player", ""}}},
        {"POST file part is named by its key with the file's base name",
         Http::POST,
         {{"token", "T1"}},
         {{"level", "12"}},
         {{"savedata", savePath}},
         "/echo?token=T1",
         {{"level", "12", ""}, {"savedata", saveBytes, "save.db"}}},
        {"DELETE sends the custom method", Http::DELETE, {{"id", "3"}}, {}, {}, "/echo?id=3", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorder r;
        Http::create(server.url("/echo"), c.query, c.form, c.files)->request(c.method, r.success(), r.error());
        finishTransfers();
        EXPECT_EQ(r->events, std::vector<std::string>{"success:echo"});
        const auto got = server.lastRequest();
        EXPECT_EQ(got.method, std::string(c.method == Http::GET ? "GET" : c.method == Http::POST ? "POST" : "DELETE"));
        EXPECT_EQ(got.target, c.target);
        // Asserted before the loop, because a shorter list of received parts would be indexed past
        // its end.
        ASSERT_EQ(got.parts.size(), c.parts.size());
        for (std::size_t i = 0; i < c.parts.size(); ++i) {
            EXPECT_EQ(got.parts[i].name, c.parts[i].name);
            EXPECT_EQ(got.parts[i].content, c.parts[i].content);
            EXPECT_EQ(got.parts[i].filename, c.parts[i].filename);
        }
    }
    // The encoded value arrives as it was given.
    Recorder r;
    Http::create(server.url("/echo"), {{"v", "a b&c=d"}}, {}, {})->request(Http::GET, r.success(), r.error());
    finishTransfers();
    // Here the server's decoded query is read: the & and = inside the value must not split it into
    // further entries.
    EXPECT_EQ(server.lastRequest().query.find("v")->second, "a b&c=d");
}

TEST_F(HttpTest, RequestWithoutPartsSendsAnEmptyBodyNotStandardInput) {
    // Whatever sits on standard input must never become a request body.
    kvlma::test::writeFile(tempPath() / "stdin.txt", "bytes from standard input");
    // libcurl's default read callback takes its data from stdin. With a readable file there, a
    // body taken from it would show up in got.body instead of going unnoticed.
    ASSERT_NE(std::freopen((tempPath() / "stdin.txt").c_str(), "r", stdin), nullptr);

    for (const auto method : {Http::POST, Http::PUT}) {
        SCOPED_TRACE(method == Http::POST ? "POST" : "PUT");
        Recorder r;
        Http::create(server.url("/echo"), {{"token", "T"}}, {}, {})->request(method, r.success(), r.error());
        finishTransfers();
        EXPECT_EQ(r->events, std::vector<std::string>{"success:echo"});
        const auto got = server.lastRequest();
        EXPECT_EQ(got.method, method == Http::POST ? "POST" : "PUT");
        EXPECT_EQ(got.body, "");
        // An explicit length of zero and no transfer encoding: the empty body is announced as
        // empty, not sent as a chunked stream.
        EXPECT_EQ(got.contentLength, "0");
        EXPECT_EQ(got.transferEncoding, "");
    }
}

TEST_F(HttpTest, OnlyStatus200IsSuccessAndTransportFailuresAre404) {
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort()) + "/echo";
    struct Case {
        std::string url;
        Http::Method method;
        Http::StringMap files;
        std::string expected;  // the one event; "error:404:*" means any non-empty transport message
    };
    // The code 404 has two sources, a server that answers 404 and a transfer that got no answer.
    // Only the message differs: the server's page in the first case, the transport error in the
    // second.
    const std::vector<Case> cases = {
        {server.url("/echo"), Http::GET, {}, "success:echo"},
        {server.url("/empty"), Http::GET, {}, "success:"},
        {server.url("/status/201"), Http::GET, {}, "error:201:status 201"},
        {server.url("/status/404"), Http::GET, {}, "error:404:status 404"},
        {server.url("/status/500"), Http::GET, {}, "error:500:status 500"},
        {server.url("/redirect"), Http::GET, {}, "error:302:"},
        {unreachable, Http::GET, {}, "error:404:*"},
        {server.url("/echo"), Http::POST, {{"savedata", (tempPath() / "missing.db").string()}}, "error:404:*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url + " " + c.expected);
        Recorder r;
        Http::create(c.url, {}, {}, c.files)->request(c.method, r.success(), r.error());
        finishTransfers();
        ASSERT_EQ(r->events.size(), 1u);
        EXPECT_FALSE(r->offGameThread);
        if (c.expected == "error:404:*") {
            EXPECT_EQ(r->code, 404);
            EXPECT_FALSE(r->message.empty());
        } else {
            EXPECT_EQ(r->events[0], c.expected);
        }
    }
    // Of the eight cases, the closed port and the missing file do not reach the server, which
    // leaves six. A followed redirect would make it seven.
    EXPECT_EQ(server.requests().size(), 6u) << "the redirect is not followed and the unreadable file is never sent";
}

TEST_F(HttpTest, ServerCertificatesAreVerified) {
    // Declared before the server that is given its certificate and key, so it is destroyed after
    // it.
    SelfSignedCertificate certificate;
    httplib::SSLServer tls(certificate.cert, certificate.key);
    ASSERT_TRUE(tls.is_valid());
    bool reached = false;
    tls.Get("/echo", [&](const httplib::Request&, httplib::Response& res) {
        reached = true;
        res.set_content("echo", "text/plain");
    });
    const int port = tls.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { tls.listen_after_bind(); });

    // Both entry points are tried, since request() and download() each have to refuse the
    // certificate.
    for (const bool download : {false, true}) {
        SCOPED_TRACE(download ? "download" : "request");
        Recorder r;
        auto http = Http::create("https://127.0.0.1:" + std::to_string(port) + "/echo", {}, {}, {});
        if (download)
            http->download((tempPath() / "file").string(), r.success(), r.error());
        else
            http->request(Http::GET, r.success(), r.error());
        finishTransfers();
        ASSERT_EQ(r->events.size(), 1u);
        EXPECT_EQ(r->code, 404) << r->events[0];
        EXPECT_NE(r->message.find("certificate"), std::string::npos) << r->message;
    }
    // The server is stopped and its thread joined before reached is read, because the handler
    // would write it on that thread. Still false means that the request was not sent once the
    // handshake had failed.
    tls.stop();
    serving.join();
    EXPECT_FALSE(reached);
}

TEST_F(HttpTest, TransportFailuresAreLoggedByPathWithoutTheQuery) {
    kvlma::test::LogCapture log;
    Recorder r;
    // One secret sits in the address itself and the other comes through the query map, so both
    // ways into the final query are checked against the log.
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/api/user/?token=SECRET-TOKEN";
    Http::create(url, {{"backup_pass", "PASS5"}}, {}, {})->request(Http::GET, r.success(), r.error());
    finishTransfers();
    ASSERT_EQ(r->code, 404);
    EXPECT_TRUE(log.contains("/api/user/"));
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find("SECRET-TOKEN"), std::string::npos) << line;
        EXPECT_EQ(line.find("PASS5"), std::string::npos) << line;
    }

    // Only the path is kept: scheme, host, port, query and fragment are dropped, and an address
    // without a path gives "/".
    EXPECT_EQ(Http::pathForLog("https://game.example/api/ranking/log?token=T&ranking_id=2"), "/api/ranking/log");
    EXPECT_EQ(Http::pathForLog("https://game.example"), "/");
    EXPECT_EQ(Http::pathForLog("http://127.0.0.1:9/catalog.json#x"), "/catalog.json");
}

TEST_F(HttpTest, DownloadStreamsToTheFileWithProgressBeforeItsOutcome) {
    constexpr std::size_t kSize = 300'000;
    const auto path = tempPath() / "archive.zip";
    // The file exists beforehand, so the exact comparison below also shows that the download
    // replaces its contents and does not append to them.
    kvlma::test::writeFile(path, "old contents that must be truncated away, longer than nothing");

    Recorder r;
    Http::create(server.url("/bytes/" + std::to_string(kSize)), {{"ignored", "1"}}, {}, {})
        ->download(path.string(), r.success(), r.error(), r.progress());
    finishTransfers();
    EXPECT_EQ(r->events, std::vector<std::string>{"success:"});
    EXPECT_FALSE(r->offGameThread);
    EXPECT_FALSE(r->progressAfterOutcome);
    ASSERT_FALSE(r->progress.empty());
    // Progress values are running totals, so they may repeat but not fall, and the last one equals
    // the full 300000 bytes.
    for (std::size_t i = 1; i < r->progress.size(); ++i) EXPECT_LE(r->progress[i - 1], r->progress[i]);
    EXPECT_EQ(r->progress.back(), static_cast<int>(kSize));
    EXPECT_EQ(kvlma::test::readFile(path), HttpTestServer::patternBytes(kSize));
    EXPECT_EQ(server.lastRequest().target, "/bytes/300000") << "a download sends no query";

    // Another status is an error with an empty message, and the file keeps the server's page.
    Recorder notFound;
    Http::create(server.url("/status/404"), {}, {}, {})->download(path.string(), notFound.success(), notFound.error());
    finishTransfers();
    EXPECT_EQ(notFound->events, std::vector<std::string>{"error:404:"});
    EXPECT_EQ(kvlma::test::readFile(path), "status 404");
}

TEST_F(HttpTest, DownloadToAnUnwritableFileFails) {
    // With a body every chunk is refused; with an empty body nothing is refused, but the file is
    // still not there, so it must not count as a success either.
    for (const char* endpoint : {"/bytes/1000", "/empty"}) {
        SCOPED_TRACE(endpoint);
        Recorder r;
        // The parent folder does not exist, so the file cannot be created.
        Http::create(server.url(endpoint), {}, {}, {})
            ->download((tempPath() / "no-such-folder" / "file").string(), r.success(), r.error());
        finishTransfers();
        ASSERT_EQ(r->events.size(), 1u);
        EXPECT_EQ(r->code, 404);
        EXPECT_FALSE(r->message.empty());
    }
}

TEST_F(HttpTest, StalledTransfersEndInTheFailurePathWithinTheTimeOut) {
    Http::Timeouts limits;
    limits.connect = 2000ms;
    limits.lowSpeedLimit = 50;  // libcurl averages the speed over a few seconds: a trickle must count as slow
    limits.lowSpeedTime = 1s;
    // This overall limit applies to request() only; a download is bounded by the connect and
    // low-speed limits. The dribble of 12 chunks of 16 bytes in 1.2 s runs at 160 bytes per
    // second, above the limit of 50, so as a download it completes, while as a request it is cut
    // off at 0.6 s.
    limits.request = 600ms;
    Http::setTimeouts(limits);

    struct Case {
        const char* path;
        bool download;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"/stall", false, false},             // accepted, never answered: the overall time-out
        {"/stall", true, false},              // the same for a download: the low-speed abort
        {"/stall-after-start", true, false},  // a download that stops moving
        {"/dribble/12", false, false},        // 1.2 s of steady bytes is too long for an API call...
        {"/dribble/12", true, true},          // ...but fine for a download, which has no overall limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.download ? " download" : " request"));
        Recorder r;
        const auto started = std::chrono::steady_clock::now();
        auto http = Http::create(server.url(c.path), {}, {}, {});
        if (c.download)
            http->download((tempPath() / "out.bin").string(), r.success(), r.error());
        else
            http->request(Http::GET, r.success(), r.error());
        finishTransfers();
        const auto took = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(r->events.size(), 1u);
        if (c.succeeds) {
            EXPECT_EQ(r->events[0], "success:");
        } else {
            EXPECT_EQ(r->code, 404) << r->events[0];
            EXPECT_FALSE(r->message.empty());
            // Wide enough for the low-speed abort, which needs its second of slowness on top of
            // the averaging, yet far below the 20 s that finishTransfers() would wait.
            EXPECT_LT(took, 5s);
        }
    }
}

TEST_F(HttpTest, EightTransfersAtOnceReportOnTheGameThreadInOrderPerTransfer) {
    constexpr int kTransfers = 8;
    std::vector<Recorder> recorders(kTransfers);
    auto captured = std::make_shared<int>(0);  // held by every callback; released once they are done
    for (int i = 0; i < kTransfers; ++i) {
        // The transfers get 4, 5 or 6 chunks in turn, so they last differently long and do not end
        // in the order they were started.
        auto http = Http::create(server.url("/dribble/" + std::to_string(4 + i % 3)), {}, {}, {});
        // Wraps the recorder's callback only to hold a copy of captured, whose use count then
        // tells whether any callback is still alive.
        auto success = [captured, inner = recorders[i].success()](const std::string& body) { inner(body); };
        if (i % 2 == 0)
            http->download((tempPath() / ("file" + std::to_string(i))).string(), success, recorders[i].error(),
                           recorders[i].progress());
        else
            http->request(Http::GET, success, recorders[i].error());
        // The caller drops its reference at once: the transfer keeps itself alive.
    }
    EXPECT_EQ(Http::inFlight(), kTransfers);

    // Nothing is called back outside a drain of the game-thread queue.
    std::this_thread::sleep_for(150ms);
    // Transfers are under way by now and may have queued progress, but no drain has run, so each
    // recorder must still be empty.
    for (const auto& r : recorders) EXPECT_TRUE(r->events.empty() && r->progress.empty());

    finishTransfers();
    EXPECT_EQ(Http::inFlight(), 0);
    for (int i = 0; i < kTransfers; ++i) {
        SCOPED_TRACE(i);
        const auto& r = recorders[i];
        EXPECT_FALSE(r->offGameThread);
        const std::size_t chunks = 4 + i % 3, bytes = 16 * chunks;
        // Even numbers are downloads, whose body goes to the file and leaves the success text
        // empty; odd ones are requests that receive it. For i = 1 that is 5 chunks, 80 bytes.
        EXPECT_EQ(r->events, std::vector<std::string>{i % 2 == 0 ? "success:" : "success:" + dribbled(chunks)});
        if (i % 2 == 0) {
            EXPECT_FALSE(r->progressAfterOutcome);
            ASSERT_FALSE(r->progress.empty());
            EXPECT_EQ(r->progress.back(), static_cast<int>(bytes));
            for (std::size_t k = 1; k < r->progress.size(); ++k) EXPECT_LE(r->progress[k - 1], r->progress[k]);
        }
    }
    // Only the local pointer is left, so each transfer has released its callbacks, and with them
    // whatever a caller captured.
    EXPECT_EQ(captured.use_count(), 1) << "callbacks keep what they captured after the transfer";
}

}  // namespace
