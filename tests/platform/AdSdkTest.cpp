/*
 * Pins down how the desktop ad SDK reports to its delegates. Calls on the SDK queue their results
 * on the game thread, and a recording delegate turns each callback into a line of text. Draining
 * the queue stands for one frame, so the tests can check both what was reported and in which
 * frame. Rewarded movies and movie interstitials are separate channels, each keyed by an ad id,
 * and both need initialising before they prepare or play.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/GameThread.h"
#include "platform/DesktopAdSdk.h"

namespace {

using platform::DesktopAdSdk;
using Channel = DesktopAdSdk::Channel;
using Event = DesktopAdSdk::Event;

const std::string kReward = "0123456789abcdef01234567";
const std::string kInters = "fedcba9876543210fedcba98";

// Serves as delegate for both channels. The prefixes differ (adClose against onClose), so a
// callback sent to the wrong interface shows up in the comparison.
class Recorder : public platform::MovieRewardDelegate, public platform::MovieInterstitialDelegate {
public:
    std::vector<std::string> events;
    void prepareSuccess(const std::string& id) override { events.push_back("prepareSuccess:" + id); }
    void startPlaying(const std::string& id, const std::string& key) override {
        events.push_back("startPlaying:" + id + ":" + key);
    }
    void finishedPlaying(const std::string& id) override { events.push_back("finishedPlaying:" + id); }
    void failedPlaying(const std::string& id) override { events.push_back("failedPlaying:" + id); }
    void adClose(const std::string& id) override { events.push_back("adClose:" + id); }
    void onPrepareMovieInterstitial(const std::string& id) override { events.push_back("onPrepare:" + id); }
    void onStartMovieInterstitial(const std::string& id, const std::string&) override {
        events.push_back("onStart:" + id);
    }
    void onFinishMovieInterstitial(const std::string& id) override { events.push_back("onFinish:" + id); }
    void onFailMovieInterstitial(const std::string& id) override { events.push_back("onFail:" + id); }
    void onCloseMovieInterstitial(const std::string& id) override { events.push_back("onClose:" + id); }

    // One drain of the game-thread queue: what arrived in that frame.
    std::vector<std::string> frame() {
        // Clearing first drops whatever was reported before this drain. A test that wants to catch
        // a callback made inside an SDK call must therefore look at events before calling frame().
        events.clear();
        engine::drainGameThreadTasks();
        return events;
    }
};

TEST(DesktopAdSdk, ChannelNeverInitialisedIsNeverPreparedAndPlaysNothing) {
    DesktopAdSdk sdk;
    Recorder r;
    sdk.setMovieRewardDelegate(kReward, &r);
    // Forcing the prepared flag has no effect on a channel that was not initialised: the query
    // stays false and no prepareSuccess is queued.
    sdk.setPrepared(Channel::MovieReward, kReward, true);
    EXPECT_FALSE(sdk.isMovieRewardPrepared(kReward));
    sdk.playMovieReward(kReward);
    EXPECT_TRUE(r.frame().empty());
    EXPECT_TRUE(r.frame().empty());
}

TEST(DesktopAdSdk, RewardedMoviePreparesThenPlaysItsScriptOneCallPerFrame) {
    DesktopAdSdk sdk;
    Recorder r;
    sdk.initMovieReward(kReward);
    sdk.setMovieRewardDelegate(kReward, &r);
    EXPECT_FALSE(sdk.isMovieRewardPrepared(kReward)) << "loading takes a frame";
    EXPECT_EQ(r.frame(), std::vector<std::string>{"prepareSuccess:" + kReward});
    EXPECT_TRUE(sdk.isMovieRewardPrepared(kReward));

    // Removes the prepareSuccess line left by the last frame that held one, so the check after the
    // play call sees only what that call itself reported.
    r.events.clear();
    sdk.playMovieReward(kReward);
    EXPECT_TRUE(r.events.empty()) << "nothing is reported inside the call";
    // Without a script a play runs start, finish, close, one step per drain; "desktop" is the key
    // passed with the start.
    EXPECT_EQ(r.frame(), std::vector<std::string>{"startPlaying:" + kReward + ":desktop"});
    EXPECT_EQ(r.frame(), std::vector<std::string>{"finishedPlaying:" + kReward});
    EXPECT_EQ(r.frame(), std::vector<std::string>{"adClose:" + kReward});
    EXPECT_TRUE(r.frame().empty());

    // Scripted plays: closed early, and a close reported twice.
    sdk.scriptPlay(Channel::MovieReward, kReward, {Event::Start, Event::Close});
    // Scripts queue up per channel and id, and each play takes the next one: the first play below
    // uses the two-step script, the second uses this one.
    sdk.scriptPlay(Channel::MovieReward, kReward, {Event::Start, Event::Finish, Event::Close, Event::Close});
    sdk.playMovieReward(kReward);
    std::vector<std::string> all;
    // Three frames for two scripted events; the spare frame would reveal an unwanted extra
    // callback such as a finish after the early close.
    for (int i = 0; i < 3; ++i)
        for (auto& e : r.frame()) all.push_back(e);
    EXPECT_EQ(all, (std::vector<std::string>{"startPlaying:" + kReward + ":desktop", "adClose:" + kReward}));
    sdk.playMovieReward(kReward);
    all.clear();
    for (int i = 0; i < 5; ++i)
        for (auto& e : r.frame()) all.push_back(e);
    EXPECT_EQ(all.size(), 4u);
    // The order is start, finish, close, close, so indexes 2 and 3 are the repeated close, which
    // reaches the delegate twice without being merged.
    EXPECT_EQ(all[2], all[3]);

    // Not prepared: the play fails; a detached delegate hears nothing.
    sdk.setPrepared(Channel::MovieReward, kReward, false);
    sdk.playMovieReward(kReward);
    EXPECT_EQ(r.frame(), std::vector<std::string>{"failedPlaying:" + kReward});
    // Turning the flag back on announces itself with a new prepareSuccess, which has to be drained
    // here or it would mix with the next play.
    sdk.setPrepared(Channel::MovieReward, kReward, true);
    EXPECT_EQ(r.frame(), std::vector<std::string>{"prepareSuccess:" + kReward});
    sdk.playMovieReward(kReward);
    // Detached after the play was requested but before its first step is delivered, so this covers
    // callbacks already on their way.
    sdk.detachMovieRewardDelegate(kReward);
    EXPECT_TRUE(r.frame().empty());
    EXPECT_FALSE(sdk.hasDelegate(Channel::MovieReward, kReward));
}

TEST(DesktopAdSdk, MovieInterstitialChannelIsSeparateAndKeyedByItsId) {
    DesktopAdSdk sdk;
    // Must come before the init call, which would otherwise queue the prepare callback by itself.
    // Preparation is then triggered by hand with setPrepared.
    sdk.setPreparesOnInit(false);
    Recorder r;
    sdk.initMovieInterstitial(kInters);
    sdk.setMovieInterstitialDelegate(kInters, &r);
    EXPECT_TRUE(r.frame().empty());
    EXPECT_FALSE(sdk.isMovieInterstitialPrepared(kInters));
    EXPECT_FALSE(sdk.isMovieRewardPrepared(kInters)) << "the other channel of the same id was never initialised";

    sdk.setPrepared(Channel::MovieInterstitial, kInters, true);
    EXPECT_EQ(r.frame(), std::vector<std::string>{"onPrepare:" + kInters});
    sdk.scriptPlay(Channel::MovieInterstitial, kInters, {Event::Fail});
    sdk.playMovieInterstitial(kInters);
    EXPECT_EQ(r.frame(), std::vector<std::string>{"onFail:" + kInters});
    // Sends a single event without a play; it too arrives on the next drain.
    sdk.emit(Channel::MovieInterstitial, kInters, Event::Close);
    EXPECT_EQ(r.frame(), std::vector<std::string>{"onClose:" + kInters});
    // The log holds the calls game code would make, including the two queries, in call order. The
    // steering calls setPreparesOnInit, setPrepared, scriptPlay and emit are absent from it.
    EXPECT_EQ(sdk.calls(),
              (std::vector<std::string>{
                  "initMovieInterstitial(" + kInters + ")", "setMovieInterstitialDelegate(" + kInters + ")",
                  "isMovieInterstitialPrepared(" + kInters + ")", "isMovieRewardPrepared(" + kInters + ")",
                  "playMovieInterstitial(" + kInters + ")"}));
}

}  // namespace
