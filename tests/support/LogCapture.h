#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace kvlma::test {

// Collects every engine log line while it lives, then restores the previous sink.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& text) const;      // some line contains the text
    std::size_t count(const std::string& line) const;  // lines equal to the text
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    engine::LogSink previous_;
};

}  // namespace kvlma::test
