/*
 * Checks the parts of the engine that a test can replace or drive by hand: the log sink, the
 * clock, the random source, the game-thread queue and the file look-up. Each test changes
 * process-wide state through a setter or the FileUtils singleton and reads the effect back through
 * the engine's ordinary calls. The file tests therefore set the search paths they need, and the
 * order of writes, look-ups and purges inside a test is what is being tested.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

#include "engine/base/Clock.h"
#include "engine/base/FileUtils.h"
#include "engine/base/GameThread.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using kvlma::test::LogCapture;
using kvlma::test::TempDirTest;

TEST(Seams, LogFormatsLinesIntoTheInstalledSink) {
    LogCapture capture;
    engine::log("%d, %s", 123456789, "gold");
    engine::log("create new save db");
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"123456789, gold", "create new save db"}));
}

TEST(Seams, ManualClockAndScriptedRandomReplaceTheSystem) {
    // The test keeps its own shared pointer so that it can still move the clock after handing it
    // to the engine.
    auto manual = std::make_shared<engine::ManualClock>(5'000'000'000LL);
    engine::setClock(manual);
    EXPECT_EQ(engine::nowNanos(), 5'000'000'000LL);
    manual->advanceSeconds(1.5);
    // 5,000,000,000 ns are 5 s, and 1.5 s more make 6.5.
    EXPECT_DOUBLE_EQ(engine::nowSeconds(), 6.5);
    EXPECT_EQ(engine::manualClock(), manual.get());
    // Setting null takes the manual clock out, so manualClock() has nothing left to return.
    engine::setClock(nullptr);
    EXPECT_EQ(engine::manualClock(), nullptr);

    engine::setRandomSequence({7, 8});
    EXPECT_EQ(engine::randomDevice(), 7u);
    EXPECT_EQ(engine::randomDevice(), 8u);
    // The sequence starts over when it runs out, so the third draw is 7 again.
    EXPECT_EQ(engine::randomDevice(), 7u);
}

TEST(Seams, GameThreadQueueKeepsEachProducersOrder) {
    constexpr int kThreads = 8, kTasks = 500;
    // Sized before any thread starts: the tasks keep references into it, and growing it later
    // would move the inner vectors.
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t)
        producers.emplace_back([t, &seen] {
            for (int i = 0; i < kTasks; ++i) engine::runOnGameThread([t, i, &seen] { seen[t].push_back(i); });
        });
    // Draining goes on while the producers are still posting, so one call may run few tasks or
    // none. Only the sum counts: 8 * 500 = 4000 tasks end the loop.
    std::size_t ran = 0;
    while (ran < kThreads * kTasks) ran += engine::drainGameThreadTasks();
    // Join before the ASSERT below: it returns from the test on failure, and destroying a joinable
    // std::thread ends the process.
    for (auto& p : producers) p.join();
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasks));
        for (int i = 0; i < kTasks; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

class FileUtilsTest : public TempDirTest {};

TEST_F(FileUtilsTest, LastAddedSearchPathWinsThenTheNameItself) {
    auto* files = engine::FileUtils::getInstance();
    kvlma::test::writeFile(tempPath() / "a/x.txt", "from a");
    kvlma::test::writeFile(tempPath() / "b/x.txt", "from b");
    // Starts from an empty list, so only the two directories added next can answer.
    files->setSearchPaths({});
    files->addSearchPath((tempPath() / "a").string());
    files->addSearchPath((tempPath() / "b").string());
    EXPECT_EQ(files->getStringFromFile("x.txt"), "from b");
    EXPECT_EQ(files->fullPathForFilename("missing.txt"), "");

    files->setWritablePath(tempDir() + "w");
    EXPECT_EQ(files->getWritablePath(), tempDir() + "w/");
    const std::string target = files->getWritablePath() + "f.bin";
    EXPECT_TRUE(files->writeStringToFileAtomically("12345", target));
    EXPECT_EQ(files->getFileSize(target), 5);
    // The temporary neighbour must not be left behind once the atomic write has succeeded.
    EXPECT_FALSE(files->isFileExist(target + ".tmp"));
    EXPECT_EQ(files->getFileSize(target + ".none"), -1);
}

TEST_F(FileUtilsTest, AFoundNameIsRememberedUntilItGoesOrTheFilesChange) {
    namespace fs = std::filesystem;
    auto* files = engine::FileUtils::getInstance();
    const fs::path low = tempPath() / "low", high = tempPath() / "high";
    kvlma::test::writeFile(low / "x.txt", "low");
    fs::create_directories(high);
    // In a list set as a whole the first entry wins, whereas addSearchPath above lets the last
    // added one win.
    files->setSearchPaths({high.string(), low.string()});
    EXPECT_EQ(files->fullPathForFilename("x.txt"), (low / "x.txt").string());

    // A file unpacked in front of the found one by other means counts once the cache is purged.
    kvlma::test::writeFile(high / "x.txt", "high");
    EXPECT_EQ(files->fullPathForFilename("x.txt"), (low / "x.txt").string());
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("x.txt"), (high / "x.txt").string());

    // A remembered file that is gone is looked for afresh.
    fs::remove(high / "x.txt");
    EXPECT_EQ(files->fullPathForFilename("x.txt"), (low / "x.txt").string());
    fs::remove(low / "x.txt");
    EXPECT_EQ(files->fullPathForFilename("x.txt"), "");

    // FileUtils' own writes and a change of the search paths purge.
    kvlma::test::writeFile(low / "y.txt", "low");
    EXPECT_EQ(files->fullPathForFilename("y.txt"), (low / "y.txt").string());
    // low/y.txt is remembered and still exists, so without a purge by this write the next read
    // would give "low".
    EXPECT_TRUE(files->writeStringToFile("high", (high / "y.txt").string()));
    EXPECT_EQ(files->getStringFromFile("y.txt"), "high");
    files->setSearchPaths({low.string()});
    EXPECT_EQ(files->getStringFromFile("y.txt"), "low");
}

}  // namespace
