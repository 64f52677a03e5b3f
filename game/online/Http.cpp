/*
 * Performs HTTP transfers with libcurl, each blocking on a detached thread, and posts their
 * outcomes to the game thread. request() goes through send() to runRequest(), download() goes to
 * runDownload(), and both end in report() or reportTransportFailure(). The worker's task holds a
 * shared pointer to its object, so the caller may drop its own while the transfer runs. The object
 * is set up on the calling thread and belongs to the worker afterwards. Process-wide state is
 * limited to the configured limits and the count of running workers, each behind its own mutex.
 */
#include "game/online/Http.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <utility>

#include "engine/base/GameThread.h"
#include "engine/base/Log.h"

namespace mlt {
namespace {

std::once_flag curlGlobalInit;

std::mutex& limitsMutex() {
    static std::mutex mutex;
    return mutex;
}

// Starts with the defaults of Timeouts and is read and written under limitsMutex().
Http::Timeouts& configuredLimits() {
    static Http::Timeouts limits;
    return limits;
}

// The number of workers still running. mutex guards count, and idle is signalled when count
// returns to zero.
struct InFlight {
    std::mutex mutex;
    std::condition_variable idle;
    int count = 0;
};

InFlight& inFlightState() {
    static InFlight* state = new InFlight;  // never destroyed: detached workers may still finish after main
    return *state;
}

// Called before the thread is created, so waitForIdle() cannot miss a worker that has been
// requested but does not run yet.
void transferStarted() {
    auto& state = inFlightState();
    std::lock_guard lock(state.mutex);
    ++state.count;
}

void transferEnded() {
    auto& state = inFlightState();
    std::lock_guard lock(state.mutex);
    if (--state.count == 0) state.idle.notify_all();
}

// Explicit ASCII ranges keep the result independent of the locale. Bytes from 0x80 up match none
// of them, so UTF-8 text is percent-encoded byte by byte.
bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// A PUT without parts uploads nothing; without this libcurl would read the body from standard input.
std::size_t readNothing(char*, std::size_t, std::size_t, void*) { return 0; }

// The results are string literals, so methodName_ can keep the pointer without owning anything.
const char* nameOf(Http::Method method) {
    switch (method) {
        case Http::POST:
            return "POST";
        case Http::PUT:
            return "PUT";
        case Http::DELETE:
            return "DELETE";
        case Http::GET:
            break;
    }
    return "GET";
}

}  // namespace

void Http::setTimeouts(const Timeouts& timeouts) {
    std::lock_guard lock(limitsMutex());
    // Transfers that have already started keep the copy they took.
    configuredLimits() = timeouts;
}

Http::Timeouts Http::timeouts() {
    std::lock_guard lock(limitsMutex());
    return configuredLimits();
}

std::shared_ptr<Http> Http::create(const std::string& url, const StringMap& queryParams, const StringMap& formParams,
                                   const StringMap& fileParams) {
    // libcurl's global set-up has to precede the first curl_easy_init() in the constructor below,
    // and call_once keeps concurrent first calls from running it twice.
    std::call_once(curlGlobalInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    // The constructor is private, which rules out std::make_shared here.
    std::shared_ptr<Http> http(new Http(url, queryParams, formParams, fileParams));
    // A weak reference, since a shared one would keep the object alive for ever. It must be set
    // before a start, because send(), download() and report() lock it.
    http->selfRef = http;
    return http;
}

// A failed curl_easy_init() leaves handle null. markStarted() reports that later, when there is an
// error callback to receive it.
Http::Http(const std::string& url_, const StringMap& queryParams_, const StringMap& formParams_,
           const StringMap& fileParams_)
    : url(url_),
      queryParams(queryParams_),
      formParams(formParams_),
      fileParams(fileParams_),
      handle(curl_easy_init()) {}

Http::~Http() {
    // No transfer can be running here, as its worker would still hold a reference to the object.
    if (handle != nullptr) curl_easy_cleanup(handle);
}

void Http::request(Method method, SuccessCallback success, ErrorCallback error, FinishCallback finish) {
    // Tested before the callbacks are stored, since a second call would otherwise overwrite those
    // of the running transfer.
    if (started_) {
        logSecondStart();
        return;
    }
    // The callbacks are in place before send(), because send() itself may already report a
    // failure.
    successCallback = std::move(success);
    errorCallback = std::move(error);
    finishCallback = std::move(finish);
    send(method);
}

void Http::download(const std::string& path, SuccessCallback success, ErrorCallback error, ProgressCallback progress) {
    if (started_) {
        logSecondStart();
        return;
    }
    successCallback = std::move(success);
    errorCallback = std::move(error);
    progressCallback = std::move(progress);
    methodName_ = "GET";
    if (!markStarted()) return;
    // Without a progress callback progressShared_ stays null and xferinfo() posts nothing.
    if (progressCallback) progressShared_ = std::make_shared<ProgressCallback>(std::move(progressCallback));
    limits_ = timeouts();
    // The captured reference keeps the object alive until the worker's task is destroyed. path is
    // captured by value, as the caller's string may be gone by the time the worker opens the file.
    auto self = selfRef.lock();
    startWorker([self, path] { self->runDownload(path); });
}

void Http::logSecondStart() const {
    // The first transfer's worker owns the handle and the callbacks now: leave them alone.
    engine::log("http %s: a transfer object is started only once", pathForLog(url).c_str());
}

// Claims the object for its single transfer; on false the caller must stop. A missing handle also
// uses up the object: the flag is set first, then the failure is posted to the error callback.
bool Http::markStarted() {
    if (started_) {
        logSecondStart();
        return false;
    }
    started_ = true;
    if (handle == nullptr) {
        reportTransportFailure("libcurl could not create a transfer");
        return false;
    }
    return true;
}

// Sets every option on the calling thread, before the worker takes over the handle. The multipart
// body passes from here to runRequest(), which frees it; if no worker could be started, it is
// freed here.
void Http::send(Method method) {
    methodName_ = nameOf(method);
    if (!markStarted()) return;
    limits_ = timeouts();

    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Http::appendToBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_VERBOSE, 0L);
    // Keeps libcurl from using signals for its time-outs, which does not work with transfers on
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    // VERIFYPEER checks the certificate's chain; VERIFYHOST with 2 also requires the certificate
    // to match the host name.
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    applyLimits(true);

    if (method == GET) {
        // emplace() leaves existing keys alone: form {a:1, b:2} and query {a:9} give a=9 and b=2.
        for (const auto& [key, value] : formParams) queryParams.emplace(key, value);  // the query value wins
    }
    // The member url itself grows by the query, which is why log lines pass it through
    // pathForLog().
    if (!queryParams.empty()) url += "?" + buildQueryString(queryParams);

    curl_mime* mime = nullptr;
    // Creates the multipart body with its first part. A mime that is still null therefore means
    // that there are no parts, and the switch below relies on this.
    auto addPart = [&]() {
        if (mime == nullptr) mime = curl_mime_init(handle);
        return curl_mime_addpart(mime);
    };
    if (method != GET) {
        for (const auto& [key, value] : formParams) {
            curl_mimepart* part = addPart();
            curl_mime_name(part, key.c_str());
            // The explicit size lets a value contain NUL bytes. libcurl copies name and data, so
            // the maps are not needed by the part afterwards.
            curl_mime_data(part, value.data(), value.size());
        }
    }
    for (const auto& [key, path] : fileParams) {
        curl_mimepart* part = addPart();
        curl_mime_name(part, key.c_str());
        // The file's base name becomes the part's file name. A file that cannot be read fails the
        // transfer when libcurl reads it, which reports it like any transport failure.
        curl_mime_filedata(part, path.c_str());
    }

    switch (method) {
        case POST:
            if (mime == nullptr) {
                // An explicit empty body: a POST without one would make libcurl read standard input.
                curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
                curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, 0L);
            }
            break;
        case PUT:
            if (mime == nullptr) {
                // CURLOPT_UPLOAD turns the request into a PUT. The announced size of 0 and
                // readNothing() make its body empty.
                curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
                curl_easy_setopt(handle, CURLOPT_READFUNCTION, &readNothing);
                curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(0));
            } else {
                // CURLOPT_MIMEPOST, set below, makes the request a POST; the custom request
                // replaces only the verb and keeps the multipart body.
                curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT");
            }
            break;
        case DELETE:
            curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
            break;
        case GET:
            break;
    }

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    if (mime != nullptr) curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime);

    auto self = selfRef.lock();
    if (!startWorker([self, mime] { self->runRequest(mime); })) {
        // The thread never ran, so ownership of mime is still here. The handle must forget it
        // before it is freed, since the handle lives on until the destructor.
        curl_easy_setopt(handle, CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
        curl_mime_free(mime);
    }
}

// The units differ: connect and request are passed in milliseconds (15000 and 60000 by default),
// lowSpeedTime in whole seconds (30).
void Http::applyLimits(bool overallTimeout) {
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, limits_.lowSpeedLimit);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits_.lowSpeedTime.count()));
    if (overallTimeout) curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.request.count()));
}

// Runs body on a new detached thread and keeps the in-flight count right on both paths. When false
// is returned, the failure has already been reported and the caller only has to clean up what body
// would have taken over.
bool Http::startWorker(std::function<void()> body) {
    transferStarted();
    try {
        worker = std::thread([body = std::move(body)]() mutable {
            {
                // The task (and the reference to the object it holds) is gone before the count drops,
                // so a finished wait means no worker touches a transfer object any more.
                auto task = std::move(body);
                task();
            }
            transferEnded();
        });
        worker.detach();
        return true;
    } catch (const std::system_error& e) {
        // No worker exists to lower the count, so it is taken back here; otherwise waitForIdle()
        // would never see zero again.
        transferEnded();
        reportTransportFailure(std::string("cannot start the transfer thread: ") + e.what());
        return false;
    }
}

// Runs on the worker and blocks until the transfer ends. mime has to stay valid throughout
// curl_easy_perform(), so it is detached and freed only afterwards.
void Http::runRequest(curl_mime* mime) {
    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK) {
        reportTransportFailure(transportMessage(code));
    } else {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // A completed exchange with another status, such as 500, is also a failure, with the
        // server's body as the message.
        report(status == 200, static_cast<int>(status), responseBody);
    }
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, static_cast<curl_mime*>(nullptr));
    curl_mime_free(mime);
}

// Runs on the worker. If the file cannot be opened, the transfer still runs: writeToFile() refuses
// the first bytes and libcurl ends with a write error.
void Http::runDownload(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    const bool opened = file_ != nullptr;

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &Http::writeToFile);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &Http::xferinfo);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    // libcurl has progress reports switched off by default and would never call xferinfo() without
    // this.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // No overall time-out; the connect limit and the low-speed abort still apply.
    applyLimits(false);

    const CURLcode code = curl_easy_perform(handle);
    bool written = opened;
    // Closed before anything is reported, so the success callback finds the complete file on disk.
    if (file_ != nullptr) {
        written = std::fclose(file_) == 0;  // a failed flush loses the file's tail
        file_ = nullptr;
    }

    if (code != CURLE_OK) {
        reportTransportFailure(transportMessage(code));
    } else if (!written) {
        // Also when the body was empty and so nothing was refused: the file is not what was sent.
        reportTransportFailure(curl_easy_strerror(CURLE_WRITE_ERROR));
    } else {
        long status = 0;
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
        // The body of an error answer, for instance a 404 page, goes into the file as well, so the
        // file's existence does not prove a successful download.
        report(status == 200, static_cast<int>(status), "");
    }
}

void Http::report(bool success, int code, const std::string& text) {
    // Moved into locals first and then into the closure, so the object keeps no callback that a
    // later report could call again.
    SuccessCallback onSuccess = std::move(successCallback);
    ErrorCallback onError = std::move(errorCallback);
    FinishCallback onFinish = std::move(finishCallback);
    std::shared_ptr<ProgressCallback> onProgress = std::move(progressShared_);
    // A moved-from std::function has an unspecified value; assigning nullptr makes it definitely
    // empty.
    successCallback = nullptr;
    errorCallback = nullptr;
    finishCallback = nullptr;
    // A progress callback alone still needs the hand-over, as it has to be released on the game
    // thread.
    if (!onSuccess && !onError && !onFinish && !onProgress) return;
    // text is copied, so the closure does not depend on responseBody. self keeps the object alive
    // until the callbacks have run.
    engine::runOnGameThread([self = selfRef.lock(), success, code, text, onSuccess = std::move(onSuccess),
                             onError = std::move(onError), onFinish = std::move(onFinish),
                             onProgress = std::move(onProgress)] {
        if (success) {
            if (onSuccess) onSuccess(text);
        } else if (onError) {
            onError(code, text);
        }
    });
}

void Http::reportTransportFailure(const std::string& message) {
    // The path only: the query carries the user's token.
    engine::log("http %s %s failed: %s", methodName_, pathForLog(url).c_str(), message.c_str());
    // Transport failures share code 404 with a real "not found" answer, so the code alone cannot
    // tell them apart.
    report(false, 404, message);
}

// errorBuffer holds libcurl's detailed text for this transfer if it wrote any; otherwise the
// general text for the code is used.
std::string Http::transportMessage(CURLcode code) const {
    if (errorBuffer[0] != '\0') return std::string(errorBuffer);
    return curl_easy_strerror(code);
}

// Called by libcurl on the worker during curl_easy_perform().
int Http::xferinfo(void* clientData, curl_off_t, curl_off_t downloadNow, curl_off_t, curl_off_t) {
    auto* http = static_cast<Http*>(clientData);
    if (http->progressShared_) {
        engine::runOnGameThread([self = http->selfRef.lock(), progress = http->progressShared_,
                                 bytes = static_cast<int>(downloadNow)] { (*progress)(bytes); });
    }
    // Any other value would make libcurl abort the transfer.
    return 0;
}

// libcurl delivers a body in pieces, so each one is appended. Returning the full byte count tells
// it to go on.
std::size_t Http::appendToBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* http = static_cast<Http*>(userData);
    http->responseBody.append(data, size * count);
    return size * count;
}

std::size_t Http::writeToFile(char* data, std::size_t size, std::size_t count, void* userData) {
    auto* http = static_cast<Http*>(userData);
    // Fewer bytes than were offered makes libcurl stop with a write error. The same happens on a
    // short write: of 16384 bytes offered, 4096 written fails the transfer.
    if (http->file_ == nullptr) return 0;
    return std::fwrite(data, size, count, http->file_) * size;
}

int Http::inFlight() {
    auto& state = inFlightState();
    std::lock_guard lock(state.mutex);
    return state.count;
}

// The predicate is tested before waiting and after each wake-up, so an idle process returns true
// at once and a spurious wake-up does not end the wait. False means that workers were still
// running when the limit passed.
bool Http::waitForIdle(std::chrono::milliseconds limit) {
    auto& state = inFlightState();
    std::unique_lock lock(state.mutex);
    return state.idle.wait_for(lock, limit, [&] { return state.count == 0; });
}

std::string Http::pathForLog(const std::string& url) {
    std::size_t start = 0;
    if (const auto scheme = url.find("://"); scheme != std::string::npos) {
        start = url.find('/', scheme + 3);
        // A host without a path is logged as the root path.
        if (start == std::string::npos) return "/";
    }
    const auto end = url.find_first_of("?#", start);
    std::string path = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return path.empty() ? "/" : path;
}

// Keys are copied unchanged, so they must not contain characters that need encoding. {b: "x y", a:
// "1"} becomes a=1&b=x%20y.
std::string Http::buildQueryString(const StringMap& params) {
    static const char* const hex = "0123456789ABCDEF";
    std::string query;
    for (const auto& [key, value] : params) {
        if (!query.empty()) query.push_back('&');
        query += key;
        query.push_back('=');
        // Unsigned, so that bytes from 0x80 up give table indexes from 8 to 15 and not negative
        // ones.
        for (const unsigned char c : value) {
            if (isUnreserved(c)) {
                query.push_back(static_cast<char>(c));
            } else {
                query.push_back('%');
                // High half first: a space, 0x20, becomes %20.
                query.push_back(hex[c >> 4]);
                query.push_back(hex[c & 0x0F]);
            }
        }
    }
    return query;
}

}  // namespace mlt
