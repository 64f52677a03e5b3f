#pragma once

#include <array>
#include <functional>
#include <string>

#include "game/core/Singleton.h"
#include "platform/AdSdk.h"

class FullScreenLayer;

// The advertisements: rewarded movies (watched by choice for a reward) and movie interstitials
// through the advertisement SDK, and the chance-based interstitials that the Java activity shows
// (InterAdfuri). Players exempt from video advertisements (and not banned) see none and get every
// video reward at once. Game thread only; the SDK's delegate calls arrive there too.
class AdfuriManager : public Singleton<AdfuriManager>,
                      public platform::MovieRewardDelegate,
                      public platform::MovieInterstitialDelegate {
    friend class Singleton<AdfuriManager>;

public:
    using Callback = std::function<void()>;

    ~AdfuriManager() override;
    AdfuriManager(const AdfuriManager&) = delete;
    AdfuriManager& operator=(const AdfuriManager&) = delete;

    // Plays a rewarded movie and calls reward once when it was watched to its end. noReward, when
    // given, is called once instead whenever the movie pays nothing: offline, no movie ready, no
    // battle to show it in, a failure, a close before its end, or a later request that replaced
    // this one. While the movie plays the game clock is paused, the sound muted and the game
    // covered by a touch-swallowing layer.
    void playAdMovie(Callback reward, Callback noReward = {});
    // Queues a chance-based interstitial for trigger index 0 to 3 on the battle world's deferred
    // UI-action queue; nothing without a battle world.
    static void reserveInterstitial(int index);
    // Decides by chance (Define::interstitialRatePercent) and shows the interstitial now; never
    // before the player reached the second world.
    static void showInterstitial(int index);
    // Plays a movie interstitial and calls callback once afterwards (at once when none can play).
    void showMovieInterstitial(Callback callback);

    // Rewarded-movie delegate.
    void prepareSuccess(const std::string& appId) override;
    void startPlaying(const std::string& appId, const std::string& adNetworkKey) override;
    void finishedPlaying(const std::string& appId) override;
    void failedPlaying(const std::string& appId) override;
    void adClose(const std::string& appId) override;

    // Movie-interstitial delegate.
    void onPrepareMovieInterstitial(const std::string& appId) override;
    void onStartMovieInterstitial(const std::string& appId, const std::string& adNetworkKey) override;
    void onFinishMovieInterstitial(const std::string& appId) override;
    void onFailMovieInterstitial(const std::string& appId) override;
    void onCloseMovieInterstitial(const std::string& appId) override;

    // Seconds a play request may go unanswered by the SDK (neither started nor failed nor closed)
    // before it counts as failed, so the game is never left paused behind the cover.
    static constexpr float kPlayAnswerTimeout = 15.0f;

    bool isInitialized() const { return initialised; }
    FullScreenLayer* getBlocker() const { return blocker; }

private:
    AdfuriManager();

    // Exempt from video advertisements and not banned.
    static bool isAdvertisementWaived();
    // A dialog with the text of the current language whose yes button closes it with the "off" click.
    static void showDialog(const std::array<const char*, 4>& text);
    // The reward of a movie that pays nothing is dropped and its caller told.
    void dropReward();
    void removeBlocker();

    Callback rewardCallback;
    Callback interstitialCloseCallback;
    bool finished = false;
    bool started = false;
    bool initialised = false;
    FullScreenLayer* blocker = nullptr;  // retained while it is set
    Callback noRewardCallback;
    bool answered = false;  // the SDK reported on the current play request
    std::string rewardAppId;
    std::string interstitialAppId;
};

// The chance-based interstitials of the application's Java activity.
class InterAdfuri {
public:
    // "initInters" "()V"; throws std::runtime_error("failed") when the activity lacks it.
    static void initInterstitial();
    // "showInters" "(I)V" with the trigger index; throws std::runtime_error("failed") when the
    // activity lacks it.
    static void showInterstitial(int index);
};
