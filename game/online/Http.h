#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

// The game's one HTTP transport. Each request to the game server and each archive download is one
// Http object: create it with a URL and three maps, start it once with request() or download(), and
// its transfer runs on a detached worker thread of its own. The worker never calls back directly:
// every success, error and progress call is handed to the game thread (engine::runOnGameThread) and
// runs there, in the order the worker issued it.
//
// Outcome: exactly one success or error call per transfer. A transport failure (no connection, name
// resolution, TLS, a time-out, a refused write) is error(404, libcurl's message); status 200 is
// success(body); any other status is error(status, body) for a request and error(status, "") for a
// download. Redirections are not followed.
namespace mlt {

class Http {
public:
    // <arpa/nameser.h> (pulled in by <resolv.h>) defines DELETE as a macro; keep it out of the way
    // here. A file that includes it and needs DELETE writes Http::Method(3) or undefines the macro.
#pragma push_macro("DELETE")
#undef DELETE
    enum Method { GET = 0, POST = 1, PUT = 2, DELETE = 3 };
#pragma pop_macro("DELETE")

    using StringMap = std::map<std::string, std::string>;
    using SuccessCallback = std::function<void(const std::string& body)>;
    using ErrorCallback = std::function<void(int code, const std::string& message)>;
    using FinishCallback = std::function<void()>;
    using ProgressCallback = std::function<void(int bytesReceived)>;

    // Limits that keep a transfer from waiting for ever. Every transfer has the connect time-out and
    // the low-speed abort (fewer than lowSpeedLimit bytes per second for lowSpeedTime); API requests
    // also have the overall time-out, archive downloads do not (a big archive on a slow line may
    // take long, but it keeps moving). Set before starting transfers; each transfer copies them.
    struct Timeouts {
        std::chrono::milliseconds connect{15'000};
        long lowSpeedLimit = 1;  // bytes per second
        std::chrono::seconds lowSpeedTime{30};
        std::chrono::milliseconds request{60'000};
    };
    static void setTimeouts(const Timeouts& timeouts);
    static Timeouts timeouts();

    [[nodiscard]] static std::shared_ptr<Http> create(const std::string& url, const StringMap& queryParams,
                                                      const StringMap& formParams, const StringMap& fileParams);
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    // Starts the request; returns at once. finish is accepted and never called.
    void request(Method method, SuccessCallback success, ErrorCallback error, FinishCallback finish = {});
    // Fetches url with GET into the file at path (truncated first); returns at once. The query, form
    // and file maps are not used.
    void download(const std::string& path, SuccessCallback success, ErrorCallback error,
                  ProgressCallback progress = {});
    // Builds the request for the method from the maps and starts its worker (request() calls it).
    void send(Method method);

    // libcurl's transfer-information callback of a download: reports the bytes received so far.
    static int xferinfo(void* clientData, curl_off_t downloadTotal, curl_off_t downloadNow, curl_off_t uploadTotal,
                        curl_off_t uploadNow);

    // Transfers whose worker has not finished yet, and a bounded wait until there are none (tests,
    // and the process before it exits). After a successful wait every callback is in the game-thread
    // queue.
    static int inFlight();
    [[nodiscard]] static bool waitForIdle(std::chrono::milliseconds limit);

    // The URL without its query and fragment, for log lines: queries carry the user's token.
    static std::string pathForLog(const std::string& url);
    // "k=v&k2=v2" in key order, each value percent-encoded (RFC 3986 unreserved bytes stay).
    static std::string buildQueryString(const StringMap& params);

private:
    Http(const std::string& url, const StringMap& queryParams, const StringMap& formParams,
         const StringMap& fileParams);

    bool markStarted();
    void logSecondStart() const;
    void runRequest(curl_mime* mime);
    void runDownload(const std::string& path);
    bool startWorker(std::function<void()> body);
    void applyLimits(bool overallTimeout);
    // Hands the outcome to the game thread, with every callback moved along so that what they
    // captured is released there, never on the worker.
    void report(bool success, int code, const std::string& text);
    void reportTransportFailure(const std::string& message);  // error(404, message)
    std::string transportMessage(CURLcode code) const;

    static std::size_t appendToBody(char* data, std::size_t size, std::size_t count, void* userData);
    static std::size_t writeToFile(char* data, std::size_t size, std::size_t count, void* userData);

    std::weak_ptr<Http> selfRef;
    std::string url;
    StringMap queryParams;
    StringMap formParams;
    StringMap fileParams;
    SuccessCallback successCallback;
    ErrorCallback errorCallback;
    FinishCallback finishCallback;
    ProgressCallback progressCallback;
    std::thread worker;
    CURL* handle = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string responseBody;

    // The progress callback is shared with each hand-over so it is never copied on the worker.
    std::shared_ptr<ProgressCallback> progressShared_;
    Timeouts limits_;
    const char* methodName_ = "GET";
    bool started_ = false;
    std::FILE* file_ = nullptr;
};

}  // namespace mlt
