#pragma once

#include <string>
#include <string_view>
#include <vector>

// The game's build settings, read through one door. Server URLs can be overridden at run time
// (environment variables KVLMA_GAME_SERVER and KVLMA_ASSET_SERVER, or the runner's flags), so tests
// and local runs talk to a server on 127.0.0.1. Keys are never printed: describe() masks them.
namespace kvlma::settings {

std::string version();

// Base URLs always end with "/".
std::string gameServerUrl();
std::string assetServerUrl();
void overrideGameServerUrl(std::string url);   // empty clears the override
void overrideAssetServerUrl(std::string url);  // empty clears the override

std::string storePageUrl();
std::string privacyPageUrl();
std::string adMovieRewardAppId();
std::string adMovieInterstitialAppId();
std::string packageId();

std::string saveDbKey();
std::string masterDbKey();

struct Entry {
    std::string name;
    std::string value;  // already masked when the setting is secret
    bool secret = false;
};

// Every setting as it is in force now, secrets masked.
std::vector<Entry> describe();

// "****" of the same length as the value; empty stays empty.
std::string mask(std::string_view secret);

}  // namespace kvlma::settings
