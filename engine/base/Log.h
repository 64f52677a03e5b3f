#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

// The engine's formatted log. Every line goes to one sink: standard error by default; tests install
// their own to read what was logged. Safe to call from any thread.
//
// A line that repeats is bounded: the same text from the same place (the same format literal of
// `log`, the same call site of `logLine`) is written at most kLogRepeatBurst times within one repeat
// interval, counted from the first of them; later ones in the interval are held back and counted,
// and the first one after the interval is written with the count of those held back ("<line> ...
// repeated 312 times") and opens the next interval. Installing a sink forgets what was written.
namespace engine {

using LogSink = std::function<void(const std::string& line)>;

inline constexpr int kLogRepeatBurst = 10;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The place is the caller's file and line (the compilers' builtins: clang 14 has no std::source_location).
void logLine(std::string_view line, const char* file = __builtin_FILE(), unsigned fileLine = __builtin_LINE());

// Installs a sink; an empty function restores standard error. Returns the previous sink.
LogSink setLogSink(LogSink sink);

// The repeat interval (wall time): 10 s unless changed. Returns the previous interval.
std::chrono::steady_clock::duration setLogRepeatInterval(std::chrono::steady_clock::duration interval);

}  // namespace engine
