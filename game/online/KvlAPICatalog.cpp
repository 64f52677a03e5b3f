// The asset catalog: fetched from the game server, kept in the cache folder, and the cached copy
// used when the server cannot be reached.
#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"
#include "engine/base/Scheduler.h"
#include "engine/loop/Director.h"
#include "game/online/ConnectionWarning.h"
#include "game/online/KvlAPI.h"
#include "game/online/PlatformUtil.h"

namespace {

constexpr float kRetrySeconds = 1.0f;

// The scheduler target of the pending retries; each retry has a key of its own.
char retryTarget;
unsigned retryCount = 0;

}  // namespace

void KvlAPI::fetchCatalog(PathCallback callback) {
    const std::string path = PlatformUtil::getCachePath() + "catalog.json";
    send(
        mlt::Http::GET, "catalog.json", {}, {}, {},
        [path, callback](const std::string& body) {
            // A temp file renamed over the cached copy: a failed write keeps the copy we had.
            if (!engine::FileUtils::getInstance()->writeStringToFileAtomically(body, path))
                engine::log("cannot write %s", path.c_str());
            if (callback) callback(path);
        },
        [path, callback](int, const std::string& message) {
            engine::log("%s", message.c_str());
            if (engine::FileUtils::getInstance()->getFileSize(path) > 0) {
                if (callback) callback(path);
                return;
            }
            engine::log("retry catalog download");
            ConnectionWarning::showOnceWhenOffline();
            engine::Director::getInstance()->getScheduler()->scheduleOnce(
                [callback](float) { fetchCatalog(callback); }, &retryTarget, kRetrySeconds,
                "KvlAPI::fetchCatalog " + std::to_string(++retryCount));
        });
}
