// Zip archives through the splash scene's unpacking path: the archive unpacked into a scratch
// cache folder. Nothing may be written outside that folder, whatever the entry names say.
#include <cstdlib>
#include <filesystem>

#include "engine/base/FileUtils.h"
#include "game/scenes/SplashScene.h"
#include "tests/fuzz/FuzzSupport.h"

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

    fuzz::writeFile(cache / "input.zip", data, size);
    SplashScene::unzip({"input.zip", static_cast<std::int64_t>(size), ""});

    for (const auto& entry : std::filesystem::directory_iterator(outer))
        if (entry.path() != cache) std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(cache)) std::filesystem::remove_all(entry.path());
    return 0;
}
