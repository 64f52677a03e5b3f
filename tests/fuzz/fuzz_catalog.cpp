// The asset catalog as the splash scene reads it: the file read back, parsed into archive records,
// and the download queue built against the marker files of a scratch cache folder. Every record
// must name a file inside the cache folder that is none of the game's own files there, and
// parsing must give the same records twice.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/FileUtils.h"
#include "game/scenes/SplashScene.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

const std::filesystem::path& cacheFolder() {
    static const std::filesystem::path folder = [] {
        const auto path = fuzz::scratch() / "cache";
        std::filesystem::create_directories(path);
        engine::FileUtils::getInstance()->setWritablePath(path.string() + "/");
        return path;
    }();
    return folder;
}

bool inside(const std::filesystem::path& folder, const std::string& name) {
    const auto joined = (folder / name).lexically_normal();
    const auto relative = joined.lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

// The game's own files of the cache folder, which no download may be named after.
bool isGameFile(const std::filesystem::path& folder, const std::string& name) {
    const auto first = *(folder / name).lexically_normal().lexically_relative(folder).begin();
    for (const char* own : {"save.db", "save.db-journal", "request_queue.db", "request_queue.db-journal", "data.db",
                            "data.db-journal", "catalog.json"})
        if (first == own) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto& folder = cacheFolder();
    const auto path = folder / "catalog.json";
    fuzz::writeFile(path, data, size);
    const std::string text = SplashScene::readCatalog(path.string());
    if (text != std::string(reinterpret_cast<const char*>(data), size)) std::abort();

    const auto list = SplashScene::parseCatalog(text);
    const auto again = SplashScene::parseCatalog(text);
    if (list.size() != again.size()) std::abort();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].name != again[i].name || list[i].size != again[i].size || list[i].md5 != again[i].md5) std::abort();
        if (!inside(folder, list[i].name) || isGameFile(folder, list[i].name) || list[i].size < 0) std::abort();
    }

    // A marker for every other record, so that both sides of the comparison are reached.
    for (std::size_t i = 0; i < list.size(); i += 2) {
        const auto marker = folder / list[i].name;
        std::error_code ignored;
        std::filesystem::create_directories(marker.parent_path(), ignored);
        fuzz::writeFile(marker, reinterpret_cast<const std::uint8_t*>(list[i].md5.data()), list[i].md5.size());
    }
    auto* scene = new SplashScene();
    const auto queue = scene->createDownloadQueue(list);
    std::int64_t total = 0;
    std::size_t next = 0;
    for (const auto& zip : queue) {
        while (next < list.size() && list[next].name != zip.name) ++next;  // catalog order kept
        if (next == list.size() || SplashScene::isPresent(zip)) std::abort();
        ++next;
        if (__builtin_add_overflow(total, zip.size, &total)) total = INT64_MAX;
    }
    if (scene->getTotalBytes() != total) std::abort();
    scene->release();

    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "catalog.json") std::filesystem::remove_all(entry.path());
    return 0;
}
