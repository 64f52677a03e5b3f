#pragma once

#include <functional>
#include <string>
#include <string_view>

// The engine's formatted log. Every line goes to one sink: standard error by default; tests install
// their own to read what was logged. Safe to call from any thread.
namespace engine {

using LogSink = std::function<void(const std::string& line)>;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(std::string_view line);

// Installs a sink; an empty function restores standard error. Returns the previous sink.
LogSink setLogSink(LogSink sink);

}  // namespace engine
