/*
 * Formats lines and passes them to one sink, holding back those that repeat too often. Both log
 * and logLine build a key for the calling place and go through emit, which decides under the lock
 * whether the line is written, counted or written with the count. The sink, the interval and the
 * remembered lines share one mutex.
 */
#include "engine/base/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {
namespace {

using Steady = std::chrono::steady_clock;

// The lines written so far, by place and text, at most this many (then forgotten all at once).
constexpr std::size_t kRememberedLines = 4096;

// One remembered line. It is made when the line is first written, hence the count of 1.
struct Repeat {
    Steady::time_point intervalStart;
    int written = 1;  // in this interval
    long long heldBack = 0;
};

struct LogState {
    std::mutex mutex;
    LogSink sink;
    Steady::duration interval = std::chrono::seconds(10);
    std::unordered_map<std::string, Repeat> repeats;
};

LogState& state() {
    static LogState* instance = new LogState();  // lines may still come from threads at exit
    return *instance;
}

// Runs with the mutex held, so lines of different threads do not mix. A sink must therefore not
// log or change the sink itself: the mutex is not recursive.
void write(LogState& log, const std::string& line) {
    if (log.sink) {
        log.sink(line);
    } else {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fputc('\n', stderr);
    }
}

// Writes the line unless the same line from the same place was written kLogRepeatBurst times in the
// current interval.
void emit(std::string_view place, std::string_view line) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    const Steady::time_point now = Steady::now();
    std::string key;
    key.reserve(place.size() + 1 + line.size());
    // The line break keeps place and text apart; without it ":1" with "23" and ":12" with "3"
    // would share a key.
    key.append(place).push_back('\n');
    key.append(line);
    auto found = log.repeats.find(key);
    if (found != log.repeats.end()) {
        Repeat& repeat = found->second;
        if (now - repeat.intervalStart < log.interval) {
            // With a burst of 10, 322 equal lines in one interval give 10 written and 312 held
            // back; the next one after the interval reports 312.
            if (repeat.written >= kLogRepeatBurst) {
                ++repeat.heldBack;
                return;
            }
            ++repeat.written;
            write(log, std::string(line));
            return;
        }
        const long long held = repeat.heldBack;
        repeat = Repeat{now, 1, 0};
        if (held == 0) {
            write(log, std::string(line));
        } else {
            write(log, std::string(line) + " ... repeated " + std::to_string(held) + " times");
        }
        return;
    }
    // This bounds the memory used. Counts of held-back lines go too, so they are not reported
    // later.
    if (log.repeats.size() >= kRememberedLines) log.repeats.clear();
    log.repeats.emplace(std::move(key), Repeat{now, 1, 0});
    write(log, std::string(line));
}

}  // namespace

void logLine(std::string_view line, const char* file, unsigned fileLine) {
    char place[32];
    const int length = std::snprintf(place, sizeof place, ":%u", fileLine);
    std::string site(file);
    site.append(place, length > 0 ? static_cast<std::size_t>(length) : 0);
    emit(site, line);
}

void log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char small[256];
    va_list copy;
    va_copy(copy, args);
    // Formatting uses up a va_list, so the first try works on a copy and keeps args for a second
    // pass. The result is the full length even when the text was cut.
    const int size = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    std::string line;
    if (size > 0 && static_cast<std::size_t>(size) < sizeof small) {
        line.assign(small, static_cast<std::size_t>(size));
    } else if (size > 0) {
        // Text of 256 characters or more comes here. 300 characters need 301 for the terminator,
        // which is then cut off again.
        line.resize(static_cast<std::size_t>(size) + 1);
        std::vsnprintf(line.data(), line.size(), format, args);
        line.resize(static_cast<std::size_t>(size));
    }
    va_end(args);
    // The format literal stands for the place: one call site, or sites that say the same.
    char place[2 + 2 * sizeof(void*) + 1];
    const int length = std::snprintf(place, sizeof place, "%p", static_cast<const void*>(format));
    emit(std::string_view(place, length > 0 ? static_cast<std::size_t>(length) : 0), line);
}

LogSink setLogSink(LogSink sink) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    LogSink previous = std::move(log.sink);
    log.sink = std::move(sink);
    log.repeats.clear();
    return previous;
}

Steady::duration setLogRepeatInterval(Steady::duration interval) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    const Steady::duration previous = log.interval;
    log.interval = interval;
    // Intervals begun under the old length are dropped, so each line starts afresh.
    log.repeats.clear();
    return previous;
}

}  // namespace engine
