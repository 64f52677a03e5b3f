// Zip archives through the splash scene's unpacking path: the archive unpacked into a scratch
// cache folder. Nothing may be written outside that folder, whatever the entry names say; the
// game's own files there (the databases, the cached catalog) and the archive markers stay as they
// were; the unpacked bytes stay within the limit for the archive's size, and no temp file is left.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/FileUtils.h"
#include "game/scenes/SplashScene.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The files of the cache folder the archive may not touch, each holding its own name.
const char* const kKept[] = {"save.db", "save.db-journal", "request_queue.db", "catalog.json", "other.zip"};

std::string contentOf(const std::filesystem::path& path) {
    std::string bytes;
    if (auto read = engine::FileUtils::getInstance()->readFile(path.string())) bytes = *read;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // scratch/outer/cache is the cache folder; scratch/outer must hold nothing else afterwards.
    static const std::filesystem::path outer = fuzz::scratch() / "outer";
    static const std::filesystem::path cache = outer / "cache";
    static const bool ready = [] {
        std::filesystem::create_directories(cache);
        engine::FileUtils::getInstance()->setWritablePath(cache.string() + "/");
        return true;
    }();
    (void)ready;

    for (const char* name : kKept)
        fuzz::writeFile(cache / name, reinterpret_cast<const std::uint8_t*>(name), std::string(name).size());
    fuzz::writeFile(cache / "input.zip", data, size);
    const std::uint64_t limit = SplashScene::unpackLimit(size);
    // Either answer will do: what matters is what is left on disk.
    static_cast<void>(
        SplashScene::unzip({"input.zip", static_cast<std::int64_t>(size), ""}, {"other.zip", "input.zip"}, limit));

    for (const auto& entry : std::filesystem::directory_iterator(outer))
        if (entry.path() != cache) std::abort();
    for (const char* name : kKept)
        if (contentOf(cache / name) != name) std::abort();
    if (contentOf(cache / "input.zip") != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    // Everything else in the folder is what the archive unpacked to.
    std::uint64_t unpacked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(cache)) {
        if (entry.path().filename().string().ends_with(".unpacking")) std::abort();
        if (entry.is_regular_file()) unpacked += entry.file_size();
    }
    unpacked -= size;
    for (const char* name : kKept) unpacked -= std::string(name).size();
    if (unpacked > limit) std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(cache)) std::filesystem::remove_all(entry.path());
    return 0;
}
