#pragma once

#include <memory>
#include <string>

// The advertisement SDK: rewarded movies and movie interstitials, each channel keyed by its
// application id. The SDK reports through one delegate per channel and application id, later, on the
// game thread.
namespace platform {

class MovieRewardDelegate {
public:
    virtual ~MovieRewardDelegate() = default;
    virtual void prepareSuccess(const std::string& appId) = 0;
    virtual void startPlaying(const std::string& appId, const std::string& adNetworkKey) = 0;
    virtual void finishedPlaying(const std::string& appId) = 0;
    virtual void failedPlaying(const std::string& appId) = 0;
    virtual void adClose(const std::string& appId) = 0;
};

class MovieInterstitialDelegate {
public:
    virtual ~MovieInterstitialDelegate() = default;
    virtual void onPrepareMovieInterstitial(const std::string& appId) = 0;
    virtual void onStartMovieInterstitial(const std::string& appId, const std::string& adNetworkKey) = 0;
    virtual void onFinishMovieInterstitial(const std::string& appId) = 0;
    virtual void onFailMovieInterstitial(const std::string& appId) = 0;
    virtual void onCloseMovieInterstitial(const std::string& appId) = 0;
};

class AdSdk {
public:
    virtual ~AdSdk() = default;

    // Rewarded movies.
    virtual void initMovieReward(const std::string& appId) = 0;
    virtual void setMovieRewardDelegate(const std::string& appId, MovieRewardDelegate* delegate) = 0;  // not owned
    virtual bool isMovieRewardPrepared(const std::string& appId) = 0;
    virtual void playMovieReward(const std::string& appId) = 0;
    virtual void detachMovieRewardDelegate(const std::string& appId) = 0;

    // Movie interstitials.
    virtual void initMovieInterstitial(const std::string& appId) = 0;
    virtual void setMovieInterstitialDelegate(const std::string& appId, MovieInterstitialDelegate* delegate) = 0;
    virtual bool isMovieInterstitialPrepared(const std::string& appId) = 0;
    virtual void playMovieInterstitial(const std::string& appId) = 0;
    virtual void detachMovieInterstitialDelegate(const std::string& appId) = 0;
};

// The SDK in force: a desktop SDK until another is installed. Game thread only.
AdSdk& adSdk();
void installAdSdk(std::shared_ptr<AdSdk> sdk);  // nullptr installs a fresh desktop SDK

}  // namespace platform
