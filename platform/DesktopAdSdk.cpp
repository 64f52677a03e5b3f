/*
 * Imitates the ad SDK in memory: no movie is shown, and requests are answered with delegate
 * events. State is kept per channel and application id, and the paired public methods differ only
 * in the channel they pass on. Events are posted through delivery_ and reach the delegate in
 * call(), which looks the state up at that moment, so a delegate set or detached meanwhile counts.
 * The SDK interface calls are also recorded as text in calls_.
 */
#include "platform/DesktopAdSdk.h"

namespace platform {
namespace {

// Completes the recorded method names: "play" + "MovieReward" + "(a)" gives "playMovieReward(a)".
const char* nameOf(DesktopAdSdk::Channel channel) {
    return channel == DesktopAdSdk::Channel::MovieReward ? "MovieReward" : "MovieInterstitial";
}

}  // namespace

void DesktopAdSdk::initMovieReward(const std::string& appId) { init(Channel::MovieReward, appId); }
void DesktopAdSdk::initMovieInterstitial(const std::string& appId) { init(Channel::MovieInterstitial, appId); }

void DesktopAdSdk::setMovieRewardDelegate(const std::string& appId, MovieRewardDelegate* delegate) {
    calls_.push_back("setMovieRewardDelegate(" + appId + ")");
    // Indexing creates the state when it is missing, so a delegate may be set before init; the
    // entry alone therefore doesn't mean the channel is initialised.
    channels_[{Channel::MovieReward, appId}].reward = delegate;
}

void DesktopAdSdk::setMovieInterstitialDelegate(const std::string& appId, MovieInterstitialDelegate* delegate) {
    calls_.push_back("setMovieInterstitialDelegate(" + appId + ")");
    channels_[{Channel::MovieInterstitial, appId}].interstitial = delegate;
}

bool DesktopAdSdk::isMovieRewardPrepared(const std::string& appId) { return isPrepared(Channel::MovieReward, appId); }
bool DesktopAdSdk::isMovieInterstitialPrepared(const std::string& appId) {
    return isPrepared(Channel::MovieInterstitial, appId);
}

void DesktopAdSdk::playMovieReward(const std::string& appId) { play(Channel::MovieReward, appId); }
void DesktopAdSdk::playMovieInterstitial(const std::string& appId) { play(Channel::MovieInterstitial, appId); }

void DesktopAdSdk::detachMovieRewardDelegate(const std::string& appId) {
    calls_.push_back("detachMovieRewardDelegate(" + appId + ")");
    // Only the pointer is cleared: the channel stays initialised and prepared, and events still
    // queued find no delegate and are dropped. The delegate isn't owned, so its owner must detach
    // it before destroying it.
    channels_[{Channel::MovieReward, appId}].reward = nullptr;
}

void DesktopAdSdk::detachMovieInterstitialDelegate(const std::string& appId) {
    calls_.push_back("detachMovieInterstitialDelegate(" + appId + ")");
    channels_[{Channel::MovieInterstitial, appId}].interstitial = nullptr;
}

void DesktopAdSdk::init(Channel channel, const std::string& appId) {
    calls_.push_back(std::string("init") + nameOf(channel) + "(" + appId + ")");
    State& state = channels_[{channel, appId}];
    state.initialized = true;
    if (preparesOnInit_) {
        // The SDK loads its first movie in the background and is ready a little later.
        delivery_.post([this, channel, appId] {
            State& loaded = channels_[{channel, appId}];
            // An earlier init or setPrepared may have made the channel ready while this was
            // queued; returning here avoids a second Prepare.
            if (loaded.prepared) return;
            loaded.prepared = true;
            call(channel, appId, Event::Prepare);
        });
    }
}

bool DesktopAdSdk::isPrepared(Channel channel, const std::string& appId) {
    calls_.push_back(std::string("is") + nameOf(channel) + "Prepared(" + appId + ")");
    // Uses find so that asking about an unknown channel doesn't create a state for it.
    const auto it = channels_.find({channel, appId});
    return it != channels_.end() && it->second.initialized && it->second.prepared;
}

void DesktopAdSdk::play(Channel channel, const std::string& appId) {
    calls_.push_back(std::string("play") + nameOf(channel) + "(" + appId + ")");
    State& state = channels_[{channel, appId}];
    if (!state.initialized) return;  // nobody was told about this channel: nothing to report
    if (!state.prepared) {
        // Even an immediate failure is posted, so the delegate never hears of it inside its own
        // play call. A script waiting for this channel is not used up.
        deliverFrom(channel, appId, {Event::Fail}, 0);
        return;
    }
    std::vector<Event> events{Event::Start, Event::Finish, Event::Close};
    // Scripts are used in the order they were added, one per play; an empty script makes the play
    // report nothing. Once they run out, plays return to the default events. Playing leaves
    // prepared set, so the next play needs no new init.
    if (!state.scripts.empty()) {
        events = std::move(state.scripts.front());
        state.scripts.erase(state.scripts.begin());
    }
    deliverFrom(channel, appId, std::move(events), 0);
}

void DesktopAdSdk::setPrepared(Channel channel, const std::string& appId, bool prepared) {
    State& state = channels_[{channel, appId}];
    // Must be worked out before prepared is overwritten. Only a change from unprepared to prepared
    // on an initialised channel is announced: calling this twice with true posts one Prepare.
    const bool announce = prepared && !state.prepared && state.initialized;
    state.prepared = prepared;
    if (announce) emit(channel, appId, Event::Prepare);
}

void DesktopAdSdk::scriptPlay(Channel channel, const std::string& appId, std::vector<Event> events) {
    channels_[{channel, appId}].scripts.push_back(std::move(events));
}

void DesktopAdSdk::emit(Channel channel, const std::string& appId, Event event) {
    delivery_.post([this, channel, appId, event] { call(channel, appId, event); });
}

bool DesktopAdSdk::isInitialized(Channel channel, const std::string& appId) const {
    const auto it = channels_.find({channel, appId});
    return it != channels_.end() && it->second.initialized;
}

bool DesktopAdSdk::hasDelegate(Channel channel, const std::string& appId) const {
    const auto it = channels_.find({channel, appId});
    if (it == channels_.end()) return false;
    return channel == Channel::MovieReward ? it->second.reward != nullptr : it->second.interstitial != nullptr;
}

void DesktopAdSdk::deliverFrom(Channel channel, const std::string& appId, std::vector<Event> events,
                               std::size_t index) {
    if (index >= events.size()) return;
    // Posts one event at a time, the next only after the delegate has handled the current one. For
    // Start, Finish, Close the index runs 0, 1, 2, and at 3 the chain ends. The lambda is mutable
    // so that it can move the list on to the next step.
    delivery_.post([this, channel, appId, events = std::move(events), index]() mutable {
        call(channel, appId, events[index]);
        deliverFrom(channel, appId, std::move(events), index + 1);
    });
}

void DesktopAdSdk::call(Channel channel, const std::string& appId, Event event) {
    // An unknown channel or a missing delegate makes the event vanish silently; it is not kept for
    // a delegate set later.
    const auto it = channels_.find({channel, appId});
    if (it == channels_.end()) return;
    if (channel == Channel::MovieReward) {
        MovieRewardDelegate* d = it->second.reward;
        if (d == nullptr) return;
        switch (event) {
            case Event::Prepare:
                d->prepareSuccess(appId);
                break;
            case Event::Start:
                d->startPlaying(appId, kAdNetworkKey);
                break;
            case Event::Finish:
                d->finishedPlaying(appId);
                break;
            case Event::Fail:
                d->failedPlaying(appId);
                break;
            case Event::Close:
                d->adClose(appId);
                break;
        }
    } else {
        MovieInterstitialDelegate* d = it->second.interstitial;
        if (d == nullptr) return;
        switch (event) {
            case Event::Prepare:
                d->onPrepareMovieInterstitial(appId);
                break;
            case Event::Start:
                d->onStartMovieInterstitial(appId, kAdNetworkKey);
                break;
            case Event::Finish:
                d->onFinishMovieInterstitial(appId);
                break;
            case Event::Fail:
                d->onFailMovieInterstitial(appId);
                break;
            case Event::Close:
                d->onCloseMovieInterstitial(appId);
                break;
        }
    }
}

}  // namespace platform
