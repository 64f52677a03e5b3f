#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/AdSdk.h"
#include "platform/Delivery.h"

namespace platform {

// Advertisements on this machine. A channel that was initialised becomes prepared (and says so to
// its delegate) on a later frame, unless a test says otherwise; a channel never initialised is never
// prepared. A play runs its script one delegate call per frame: by default start, finish, close (the
// movie watched to its end). Playing a channel that is not prepared reports a failure.
class DesktopAdSdk final : public AdSdk {
public:
    enum class Channel { MovieReward, MovieInterstitial };
    enum class Event { Prepare, Start, Finish, Fail, Close };

    static constexpr const char* kAdNetworkKey = "desktop";

    void initMovieReward(const std::string& appId) override;
    void setMovieRewardDelegate(const std::string& appId, MovieRewardDelegate* delegate) override;
    bool isMovieRewardPrepared(const std::string& appId) override;
    void playMovieReward(const std::string& appId) override;
    void detachMovieRewardDelegate(const std::string& appId) override;

    void initMovieInterstitial(const std::string& appId) override;
    void setMovieInterstitialDelegate(const std::string& appId, MovieInterstitialDelegate* delegate) override;
    bool isMovieInterstitialPrepared(const std::string& appId) override;
    void playMovieInterstitial(const std::string& appId) override;
    void detachMovieInterstitialDelegate(const std::string& appId) override;

    // Scripting. Whether a newly initialised channel gets prepared (true by default).
    void setPreparesOnInit(bool on) { preparesOnInit_ = on; }
    // Prepared or not from now on; an initialised channel that becomes prepared tells its delegate on
    // the next frame.
    void setPrepared(Channel channel, const std::string& appId, bool prepared);
    // The delegate calls of the next play of the channel (one play each, in order).
    void scriptPlay(Channel channel, const std::string& appId, std::vector<Event> events);
    // One delegate call on the next frame, whatever the state.
    void emit(Channel channel, const std::string& appId, Event event);

    // Records, in call order: "initMovieReward(<id>)", "setMovieRewardDelegate(<id>)",
    // "isMovieRewardPrepared(<id>)", "playMovieReward(<id>)", "detachMovieRewardDelegate(<id>)",
    // and the same with MovieInterstitial.
    const std::vector<std::string>& calls() const { return calls_; }
    bool isInitialized(Channel channel, const std::string& appId) const;
    bool hasDelegate(Channel channel, const std::string& appId) const;

private:
    struct State {
        bool initialized = false;
        bool prepared = false;
        MovieRewardDelegate* reward = nullptr;
        MovieInterstitialDelegate* interstitial = nullptr;
        std::vector<std::vector<Event>> scripts;
    };
    using Key = std::pair<Channel, std::string>;

    void init(Channel channel, const std::string& appId);
    bool isPrepared(Channel channel, const std::string& appId);
    void play(Channel channel, const std::string& appId);
    // Delivers events[index] on the next frame and the rest on the frames after it.
    void deliverFrom(Channel channel, const std::string& appId, std::vector<Event> events, std::size_t index);
    void call(Channel channel, const std::string& appId, Event event);

    std::map<Key, State> channels_;
    std::vector<std::string> calls_;
    bool preparesOnInit_ = true;
    Delivery delivery_;
};

}  // namespace platform
