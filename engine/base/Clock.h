#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

// The wall clock every part of the game reads. The system clock by default; tests install a
// ManualClock and move it by hand (or let the Director move it with each frame).
namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Nanoseconds since the Unix epoch.
    virtual std::int64_t nowNanos() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t nowNanos() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startNanos = 1'700'000'000LL * 1'000'000'000LL) : nanos_(startNanos) {}
    std::int64_t nowNanos() const override { return nanos_; }
    void setNanos(std::int64_t nanos) { nanos_ = nanos; }
    void advanceNanos(std::int64_t nanos) { nanos_ += nanos; }
    void advanceSeconds(double seconds) { nanos_ += static_cast<std::int64_t>(seconds * 1e9); }
    // When set, Director::stepFrame(dt) advances this clock by dt before it runs the frame.
    void setAdvanceWithFrames(bool on) { advanceWithFrames_ = on; }
    bool advancesWithFrames() const { return advanceWithFrames_; }

private:
    std::int64_t nanos_;
    bool advanceWithFrames_ = false;
};

// The clock in force. Not thread-safe to swap: install clocks before starting workers.
Clock& clock();
void setClock(std::shared_ptr<Clock> clock);  // nullptr restores the system clock
// The installed manual clock, or nullptr when the system clock is in force.
ManualClock* manualClock();

std::int64_t nowNanos();
std::chrono::system_clock::time_point now();
// Seconds since the epoch as a double (what the game's cached clock keeps).
double nowSeconds();

}  // namespace engine
