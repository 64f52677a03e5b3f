/*
 * Keeps one process-wide clock behind a shared pointer; nowNanos(), now() and nowSeconds() read
 * through it, so installing a ManualClock moves them together.
 */
#include "engine/base/Clock.h"

namespace engine {
namespace {

std::shared_ptr<Clock>& installed() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace

std::int64_t SystemClock::nowNanos() const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Clock& clock() { return *installed(); }

void setClock(std::shared_ptr<Clock> clock) {
    installed() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

// The cast also gives null for any other Clock subclass, not just SystemClock.
ManualClock* manualClock() { return dynamic_cast<ManualClock*>(installed().get()); }

std::int64_t nowNanos() { return clock().nowNanos(); }

std::chrono::system_clock::time_point now() {
    // The cast drops whatever is finer than the system clock's own tick.
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(nowNanos())));
}

double nowSeconds() { return static_cast<double>(nowNanos()) / 1e9; }

}  // namespace engine
