// A save-store flush as the battle runs it about once a second: 300 dirty keys (a third each int,
// text and big) into a save.db of 5,000 rows, encrypted and plain, with the cost ratio of the codec;
// and the same flush, failing, on a full disk after a minute and more of failing flushes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "game/core/SQLite.h"
#include "game/core/SaveDataManager.h"
#include "game/online/KvlAPI.h"
#include "tests/core/IoErrorVfs.h"
#include "tests/support/TempDir.h"

namespace {

using BigInt = SaveDataManager::BigInt;

constexpr int kRows = 5000;
constexpr int kDirtyPerKind = 100;

// One save store over its own folder; the writable folder is switched to it around every call.
class BenchStore : public SaveDataManager {
public:
    explicit BenchStore(const std::string& key) {
        engine::setLogSink([](const std::string&) {});  // every big key logs a line per flush
        setDatabaseKey(key);
        engine::FileUtils::getInstance()->setWritablePath(folder.withSlash());
        select();
        SQLite* db = getSQLite();
        for (const char* sql : {"CREATE TABLE savedata_int (key TEXT UNIQUE, value INTEGER)",
                                "CREATE TABLE savedata_text (key TEXT UNIQUE, value TEXT)",
                                "CREATE UNIQUE INDEX idx_key_int ON savedata_int (\"key\")",
                                "CREATE UNIQUE INDEX idx_key_text ON savedata_text (\"key\")"}) {
            db->prepare(sql)->exec();
        }
        setSaveDbReady();
        // 5,000 rows: half int (a third of them big values of two rows each), half text.
        for (int i = 0; i < kRows / 2; ++i) {
            if (i % 3 == 0)
                set("fill_big_" + std::to_string(i), BigInt("123456789012345") * i);
            else
                set("fill_int_" + std::to_string(i), i);
            set("fill_text_" + std::to_string(i), "a saved text value " + std::to_string(i));
        }
        confirmSQLite();
    }

    void select() const { engine::FileUtils::getInstance()->setWritablePath(folder.withSlash()); }

    void makeDirty(int round) {
        for (int i = 0; i < kDirtyPerKind; ++i) {
            set("fill_int_" + std::to_string(3 * i + 1), round + i);
            set("fill_text_" + std::to_string(i), "changed text " + std::to_string(round + i));
            set("fill_big_" + std::to_string(3 * i), BigInt("98765432109876543210") + round + i);
        }
    }

    int flush() {
        select();
        return confirmSQLite();
    }

private:
    kvlma::test::TempDir folder;
};

const std::string kBenchKey = "bench-save-flush-key-00000000001";

// The failing disk sits under the codec from the start; unarmed, it passes every call through.
const bool kFailingDiskInstalled = ioerror::install();

BenchStore& encryptedStore() {
    static BenchStore* store = new BenchStore(kBenchKey);
    return *store;
}

BenchStore& plainStore() {
    static BenchStore* store = new BenchStore("");
    return *store;
}

void flushLoop(benchmark::State& state, BenchStore& store) {
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store.makeDirty(++round);
        state.ResumeTiming();
        if (store.flush() != SQLITE_OK) state.SkipWithError("flush failed");
    }
    state.SetItemsProcessed(state.iterations() * 3 * kDirtyPerKind);
}

void BM_SaveFlushEncrypted(benchmark::State& state) { flushLoop(state, encryptedStore()); }
void BM_SaveFlushPlain(benchmark::State& state) { flushLoop(state, plainStore()); }

// Both in the same iterations, so the ratio compares like with like.
void BM_SaveFlushCodecRatio(benchmark::State& state) {
    BenchStore& encrypted = encryptedStore();
    BenchStore& plain = plainStore();
    double encryptedSeconds = 0, plainSeconds = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        encrypted.makeDirty(round);
        plain.makeDirty(round);
        const auto t0 = std::chrono::steady_clock::now();
        encrypted.flush();
        const auto t1 = std::chrono::steady_clock::now();
        plain.flush();
        const auto t2 = std::chrono::steady_clock::now();
        encryptedSeconds += std::chrono::duration<double>(t1 - t0).count();
        plainSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["encrypted_ms"] = 1e3 * encryptedSeconds / n;
    state.counters["plain_ms"] = 1e3 * plainSeconds / n;
    state.counters["ratio"] = plainSeconds > 0 ? encryptedSeconds / plainSeconds : 0;
}

// The disk is full: the file can be rewritten but not grow, and a new long text needs a new page,
// so every flush runs all its writes and fails at the commit. Each iteration is a second of play
// (the gold and the stage set every frame, 300 keys changed) and its flush; the time of one must
// not grow with the failed flushes before it.
void BM_SaveFlushDiskFull(benchmark::State& state) {
    static BenchStore* store = new BenchStore(kBenchKey);
    if (!kFailingDiskInstalled) {
        state.SkipWithError("the failing disk could not be installed under the codec");
        return;
    }
    store->select();
    store->set("note", std::string(6000, 'n'));
    ioerror::plan().arm(ioerror::Op::Write, 1, true);
    ioerror::plan().code = SQLITE_FULL;
    ioerror::plan().mainDbOnly = true;
    ioerror::plan().growOnly = true;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int frame = 0; frame < 30; ++frame) {
            store->set("gold", BigInt("123456789012345") * (round * 30 + frame));
            store->set("stage", frame % 11 + 1);
        }
        store->makeDirty(round);
        state.ResumeTiming();
        if (store->flush() != SQLITE_FULL) {
            state.SkipWithError("the flush did not meet the full disk");
            break;
        }
    }
    ioerror::plan().clear();
    store->flush();
}

BENCHMARK(BM_SaveFlushEncrypted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFlushPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFlushCodecRatio)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFlushDiskFull)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
