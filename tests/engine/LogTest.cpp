// The engine log's bound on repeated lines.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Log.h"
#include "tests/support/LogCapture.h"

namespace {

using kvlma::test::LogCapture;
using namespace std::chrono_literals;

// Restores the interval of every other test.
class LogRepeat : public ::testing::Test {
protected:
    void TearDown() override { engine::setLogRepeatInterval(previous); }
    // Changes the interval for one test; the value saved in previous is untouched, so TearDown
    // still restores the right one.
    static void use(std::chrono::steady_clock::duration interval) { engine::setLogRepeatInterval(interval); }

    // The setter returns the interval it replaces, so this one line saves the old value and
    // installs an hour, long enough that no interval ends in a test that does not call use().
    std::chrono::steady_clock::duration previous = engine::setLogRepeatInterval(std::chrono::hours(1));
};

// Keeps the format string in one place, so calls with the same id count as repeats of one line.
void sayNotFound(int id) { engine::log("row %d not found", id); }

std::vector<std::string> times(int n, const std::string& line) { return std::vector<std::string>(n, line); }

TEST_F(LogRepeat, TheSameLineFromTheSamePlaceIsWrittenABurstPerInterval) {
    LogCapture log;
    for (int i = 0; i < 500; ++i) sayNotFound(7);
    sayNotFound(8);                       // another text from the same place
    engine::log("row %d not found ", 7);  // another place (format) with nearly the same text
    std::vector<std::string> expected = times(engine::kLogRepeatBurst, "row 7 not found");
    expected.push_back("row 8 not found");
    expected.push_back("row 7 not found ");
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(LogRepeat, AfterTheIntervalTheLineComesBackWithTheCountHeldBack) {
    use(200ms);
    LogCapture log;
    // The burst is written and the 312 lines beyond it are held back and counted.
    for (int i = 0; i < engine::kLogRepeatBurst + 312; ++i) sayNotFound(3);
    std::this_thread::sleep_for(300ms);
    // The first line of the new interval carries the old count and uses up one place of the burst.
    // That leaves burst - 1 plain lines, and the last call is held back.
    for (int i = 0; i < engine::kLogRepeatBurst + 1; ++i) sayNotFound(3);  // a new interval: one held
    std::this_thread::sleep_for(300ms);
    sayNotFound(3);
    std::this_thread::sleep_for(300ms);
    sayNotFound(3);  // nothing held since
    std::vector<std::string> expected = times(engine::kLogRepeatBurst, "row 3 not found");
    expected.push_back("row 3 not found ... repeated 312 times");
    for (const std::string& line : times(engine::kLogRepeatBurst - 1, "row 3 not found")) expected.push_back(line);
    expected.push_back("row 3 not found ... repeated 1 times");
    expected.push_back("row 3 not found");
    EXPECT_EQ(log.lines(), expected);
}

TEST_F(LogRepeat, LogLinePlacesAreItsCallSitesAndANewSinkForgets) {
    // Running the lambda many times is still one call site, so its 50 lines share one burst.
    auto fromHere = [] { engine::logLine("same text"); };
    std::vector<std::string> seen;
    {
        LogCapture log;
        for (int i = 0; i < 50; ++i) fromHere();
        // The same text from a second place has its own allowance, which accounts for the + 1 in
        // the expected size.
        engine::logLine("same text");  // another call site
        seen = log.lines();
    }
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(engine::kLogRepeatBurst) + 1);
    LogCapture next;  // a new sink starts with no memory
    fromHere();
    EXPECT_EQ(next.lines(), (std::vector<std::string>{"same text"}));
}

TEST_F(LogRepeat, ManyThreadsRepeatingOneLineShareTheBound) {
    LogCapture log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) sayNotFound(1);
        });
    // Joined before the count is read, so the 4 x 200 lines have been sent; destroying a thread
    // that is still joinable would end the process.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(log.count("row 1 not found"), static_cast<std::size_t>(engine::kLogRepeatBurst));
}

}  // namespace
