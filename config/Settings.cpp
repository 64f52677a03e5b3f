/*
 * Hands out the build constants and works out each server's base URL afresh on every call. The
 * run-time override wins if it is not empty, then a non-empty environment variable, then the build
 * constant. The two override strings are the only state that changes here; their setters and the
 * URL getters share one mutex.
 */
#include "config/Settings.h"

#include <cstdlib>
#include <mutex>

#include "config/BuildSettings.h"

namespace kvlma::settings {
namespace {

std::mutex overrideMutex;
std::string gameServerOverride;
std::string assetServerOverride;

// An empty URL stays empty rather than becoming "/", and back() is never called on an empty
// string.
std::string withTrailingSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url.push_back('/');
    return url;
}

std::string resolveUrl(const std::string& flagOverride, const char* envName, const char* built) {
    if (!flagOverride.empty()) return withTrailingSlash(flagOverride);
    // A variable that is set but empty counts as unset, so the built-in value is used.
    if (const char* env = std::getenv(envName); env != nullptr && *env != '\0') return withTrailingSlash(env);
    return withTrailingSlash(built);
}

}  // namespace

std::string version() { return build::kVersion; }

std::string gameServerUrl() {
    // Held until the result is built, because resolveUrl reads the override by reference while a
    // setter may be replacing it.
    std::lock_guard lock(overrideMutex);
    return resolveUrl(gameServerOverride, "KVLMA_GAME_SERVER", build::kGameServerUrl);
}

std::string assetServerUrl() {
    std::lock_guard lock(overrideMutex);
    return resolveUrl(assetServerOverride, "KVLMA_ASSET_SERVER", build::kAssetServerUrl);
}

void overrideGameServerUrl(std::string url) {
    std::lock_guard lock(overrideMutex);
    gameServerOverride = std::move(url);
}

void overrideAssetServerUrl(std::string url) {
    std::lock_guard lock(overrideMutex);
    assetServerOverride = std::move(url);
}

std::string storePageUrl() { return build::kStorePageUrl; }
std::string privacyPageUrl() { return build::kPrivacyPageUrl; }
std::string adMovieRewardAppId() { return build::kAdMovieRewardAppId; }
std::string adMovieInterstitialAppId() { return build::kAdMovieInterstitialAppId; }
std::string packageId() { return build::kPackageId; }
std::string saveDbKey() { return build::kSaveDbKey; }
std::string masterDbKey() { return build::kMasterDbKey; }

std::string mask(std::string_view secret) { return std::string(secret.size(), '*'); }

// Must not be called with overrideMutex held: the URL getters lock it themselves, and std::mutex
// is not recursive.
std::vector<Entry> describe() {
    return {
        {"version", version(), false},
        {"game_server_url", gameServerUrl(), false},
        {"asset_server_url", assetServerUrl(), false},
        {"store_page_url", storePageUrl(), false},
        {"privacy_page_url", privacyPageUrl(), false},
        {"ad_movie_reward_app_id", adMovieRewardAppId(), false},
        {"ad_movie_interstitial_app_id", adMovieInterstitialAppId(), false},
        {"package_id", packageId(), false},
        {"save_db_key", mask(saveDbKey()), true},
        {"master_db_key", mask(masterDbKey()), true},
    };
}

}  // namespace kvlma::settings
