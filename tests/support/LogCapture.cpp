/*
 * Swaps the engine's log sink for one that stores lines under a mutex, and puts the old sink back
 * at the end. Nested captures must end in reverse order, since each restores the sink it found.
 */
#include "tests/support/LogCapture.h"

#include <algorithm>

namespace kvlma::test {

LogCapture::LogCapture() {
    previous_ = engine::setLogSink([this](const std::string& line) {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
    });
}

LogCapture::~LogCapture() { engine::setLogSink(std::move(previous_)); }

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so the caller can read it while other threads log.
    return lines_;
}

bool LogCapture::contains(const std::string& text) const {
    std::lock_guard lock(mutex_);
    return std::any_of(lines_.begin(), lines_.end(), [&](const auto& l) { return l.find(text) != std::string::npos; });
}

std::size_t LogCapture::count(const std::string& line) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(lines_.begin(), lines_.end(), line));
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

}  // namespace kvlma::test
