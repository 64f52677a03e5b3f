// The advertisement manager over the desktop advertisement SDK and Java activity: the rewarded
// movie's cover, pause and callbacks, its failures, the chance-based interstitials and the movie
// interstitials.
#include "game/online/AdfuriManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "game/core/Define.h"
#include "game/core/events/ShopEvents.h"
#include "game/widgets/FullScreenLayer.h"
#include "tests/support/SupplyTestSupport.h"

namespace {

using platform::DesktopAdSdk;
using supplytest::kFrame;
using supplytest::scriptRandom;
using E = DesktopAdSdk::Event;

// Of the two dialog texts, this one is expected when the device is offline or when a movie that
// had started is closed before its end. kNotReady is expected when no movie began: it was not
// prepared, it failed first, or the SDK gave no answer.
const std::string kFailed = "Couldn't finish video playback.";
const std::string kNotReady = "Please wait a moment until \nthe video is ready.";

// Tests drive the manager through play() and frames(), then compare the call logs of the desktop
// SDK and of the activity with exact strings. Time moves only through frames(), so whatever is
// checked directly after a call happened inside that call.
class AdfuriManagerTest : public supplytest::SupplyTest {
protected:
    void SetUp() override {
        supplytest::SupplyTest::SetUp();
        // The channel ids come from the same settings the manager uses, because they are part of
        // the logged call strings and address the channel when a test scripts or emits SDK events.
        rewardId = kvlma::settings::adMovieRewardAppId();
        interstitialId = kvlma::settings::adMovieInterstitialAppId();
    }
    // The manager, built now, with both channels' first movies ready.
    AdfuriManager* ads() {
        // The exempt test calls exempt() before this helper, since building the manager is what
        // decides whether the channels are set up.
        AdfuriManager* manager = AdfuriManager::getInstance();
        frames(1);
        return manager;
    }
    // Both callbacks count into fixture members, so the totals add up over several requests; a
    // test that loops has to reset them itself.
    void play() {
        AdfuriManager::getInstance()->playAdMovie([this] { ++rewards; }, [this] { ++noRewards; });
    }
    // Counts exact matches, so the call must be given with its argument, as in
    // playMovieReward(id).
    int countCalls(const std::string& call) const {
        return static_cast<int>(std::count(sdk->calls().begin(), sdk->calls().end(), call));
    }
    static bool paused() { return TimeManager::getInstance()->isPaused(); }
    void closeDialogs() {
        // A table test compares dialogTexts() with a list of one entry, so the dialog of one case
        // has to be gone before the next case starts.
        for (CommonDialog* dialog : dialogs()) dialog->remove();
        frames(6);
    }

    std::string rewardId, interstitialId;
    int rewards = 0;
    int noRewards = 0;
};

TEST_F(AdfuriManagerTest, BuildingTheManagerSetsUpBothChannels) {
    ads();
    EXPECT_TRUE(AdfuriManager::getInstance()->isInitialized());
    // The whole log is compared: each channel is initialised before its delegate is set, the
    // reward channel comes first, and the frame run by ads() adds no call.
    EXPECT_EQ(sdk->calls(),
              (std::vector<std::string>{"initMovieReward(" + rewardId + ")", "setMovieRewardDelegate(" + rewardId + ")",
                                        "initMovieInterstitial(" + interstitialId + ")",
                                        "setMovieInterstitialDelegate(" + interstitialId + ")"}));
}

// No frame runs after the two requests, so both callbacks must come from inside the calls
// themselves, without cover, pause or dialog.
TEST_F(AdfuriManagerTest, AnExemptPlayerHasNoChannelsAndGetsEveryRewardAtOnce) {
    exempt();
    ads();
    EXPECT_FALSE(AdfuriManager::getInstance()->isInitialized());
    EXPECT_TRUE(sdk->calls().empty());
    play();
    int closed = 0;
    AdfuriManager::getInstance()->showMovieInterstitial([&] { ++closed; });
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(paused());
    EXPECT_TRUE(dialogs().empty());
}

TEST_F(AdfuriManagerTest, ARewardedMovieCoversPausesAndPaysOnceWhenWatchedToItsEnd) {
    ads();
    int menusClosed = 0;
    // The count is read right after play() with no frame between, so the event has to be
    // dispatched synchronously while the movie is being requested.
    EventManager::getInstance()->setEventHandler<VirtualItemPurchaseFinishEvent>(
        [&](std::shared_ptr<EventBase>) { ++menusClosed; });
    play();
    FullScreenLayer* blocker = AdfuriManager::getInstance()->getBlocker();
    ASSERT_NE(blocker, nullptr);
    EXPECT_EQ(blocker->getParent(), layer);
    EXPECT_EQ(blocker->getLocalZOrder(), Define::ZORDER_FULLSCREEN);
    EXPECT_TRUE(TimeManager::getInstance()->isFullScreen()) << "no deferred UI action runs meanwhile";
    EXPECT_TRUE(paused());
    EXPECT_EQ(menusClosed, 1);
    int frame = 0;
    // The limit of 30 frames keeps the loop finite when the movie is not asked for; the time check
    // below then reports it. The tolerance of one frame allows for the delay ending between two
    // frames.
    while (countCalls("playMovieReward(" + rewardId + ")") == 0 && frame < 30) {
        frames(1);
        ++frame;
    }
    EXPECT_NEAR(frame * kFrame, 0.3f, kFrame) << "the movie is asked for 0.3 s after the cover went up";
    // The desktop SDK delivers one event per frame: start, finish, close. After two frames the
    // movie has been watched but nothing is paid; the reward comes with the close in the third,
    // together with the end of the pause and the removal of the cover.
    frames(2);  // started, finished
    EXPECT_EQ(rewards, 0);
    frames(1);  // closed
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(noRewards, 0);
    EXPECT_FALSE(paused());
    EXPECT_EQ(AdfuriManager::getInstance()->getBlocker(), nullptr);
    EXPECT_FALSE(TimeManager::getInstance()->isFullScreen());

    // The SDK reports the close again: nothing more is paid and no dialog comes.
    sdk->emit(DesktopAdSdk::Channel::MovieReward, rewardId, E::Close);
    // Finish followed by close is the pair that paid above, so this shows that the request itself
    // is over, and not merely that a lone close pays nothing.
    sdk->emit(DesktopAdSdk::Channel::MovieReward, rewardId, E::Finish);
    sdk->emit(DesktopAdSdk::Channel::MovieReward, rewardId, E::Close);
    frames(4);
    EXPECT_EQ(rewards, 1);
    EXPECT_TRUE(dialogs().empty());
    EXPECT_FALSE(paused());
}

TEST_F(AdfuriManagerTest, AMovieThatPaysNothingSaysWhyAndRestoresTheGame) {
    struct Case {
        std::string name;
        std::function<void()> prepare;
        std::string dialog;
        // True when the request gets as far as the cover and pause before play() returns. The
        // offline and unprepared cases are turned down before that, so the game is not paused for
        // them.
        bool pausedOnTheWay;
    };
    const std::vector<Case> cases = {
        {"offline", [this] { activity->setConnectionStatus(0); }, kFailed, false},
        {"not prepared", [this] { sdk->setPrepared(DesktopAdSdk::Channel::MovieReward, rewardId, false); }, kNotReady,
         false},
        {"fails before it starts", [this] { sdk->scriptPlay(DesktopAdSdk::Channel::MovieReward, rewardId, {E::Fail}); },
         kNotReady, true},
        {"closed early",
         [this] {
             sdk->scriptPlay(DesktopAdSdk::Channel::MovieReward, rewardId, {E::Start, E::Close});
         },
         kFailed, true},
        {"the SDK never answers", [this] { sdk->scriptPlay(DesktopAdSdk::Channel::MovieReward, rewardId, {}); },
         kNotReady, true},
    };
    ads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Connection and prepared state are put back first, because an earlier case may have
        // switched them off and would otherwise decide the outcome of this one.
        activity->setConnectionStatus(1);
        sdk->setPrepared(DesktopAdSdk::Channel::MovieReward, rewardId, true);
        frames(1);
        rewards = noRewards = 0;
        c.prepare();
        play();
        EXPECT_EQ(paused(), c.pausedOnTheWay);
        // Long enough for the slowest case, the silent SDK: 0.3 s until the movie is asked for,
        // then the whole answer time-out. The cast drops a fraction of a frame, which the 5 extra
        // frames make up for. The faster cases get the same wait, so a second callback would show
        // as noRewards above 1.
        frames(static_cast<int>((0.3f + AdfuriManager::kPlayAnswerTimeout) / kFrame) + 5);
        EXPECT_EQ(rewards, 0);
        EXPECT_EQ(noRewards, 1);
        EXPECT_EQ(dialogTexts(), (std::vector<std::string>{c.dialog}));
        EXPECT_FALSE(paused());
        EXPECT_EQ(AdfuriManager::getInstance()->getBlocker(), nullptr);
        closeDialogs();
    }
}

TEST_F(AdfuriManagerTest, ASecondRequestReplacesTheFirstWhosePayNothingIsSaid) {
    ads();
    int firstPaid = 0, firstUnpaid = 0;
    AdfuriManager::getInstance()->playAdMovie([&] { ++firstPaid; }, [&] { ++firstUnpaid; });
    play();
    // Checked before any frame: the second request itself tells the first one that it gets no
    // reward.
    EXPECT_EQ(firstUnpaid, 1);
    frames(20);
    EXPECT_EQ(firstPaid, 0);
    EXPECT_EQ(rewards, 1);
    // The first request was replaced within its 0.3 s delay, before it had asked the SDK for a
    // movie, so only the second one reaches playMovieReward.
    EXPECT_EQ(countCalls("playMovieReward(" + rewardId + ")"), 1) << "one movie";
    EXPECT_FALSE(paused());
}

TEST_F(AdfuriManagerTest, WithoutABattleWorldNoMovieIsShown) {
    ads();
    supply.reset();
    gold.reset();
    world.reset();
    // From here on there is no battle world, while the manager built earlier still exists. The
    // request has to answer through the callback for no reward, leave the game running and not
    // reach the SDK.
    World::finalize();
    play();
    frames(20);
    EXPECT_EQ(rewards, 0);
    EXPECT_EQ(noRewards, 1);
    EXPECT_FALSE(paused());
    EXPECT_EQ(countCalls("playMovieReward(" + rewardId + ")"), 0);
}

TEST_F(AdfuriManagerTest, TheInterstitialChanceByIndex) {
    struct Case {
        int index;
        // The scripted result of the draw out of 1000. Index 0 shows at 499 and not at 500, a
        // chance of one half; index 1 shows at 99 and not at 100, one tenth. Index 2 is sampled at
        // 0 and 500, and index 3 shows at both ends, 0 and 999.
        std::uint32_t r;
        bool shows;
    };
    const Case cases[] = {{0, 499, true}, {0, 500, false}, {1, 99, true},  {1, 100, false},
                          {2, 0, true},   {2, 500, false}, {3, 999, true}, {3, 0, true}};
    // Two worlds reached is the least that lets an interstitial show; with 1, set further down,
    // even index 3 stays silent.
    save()->setWithId(SaveKeys::ACHIEVEMENT_COUNT_, SupplyManager::BigInt(2), SaveKeys::WORLDS_REACHED_ACHIEVEMENT);
    for (const Case& c : cases) {
        // The activity's log keeps growing over the cases, so only the calls added after this
        // position are compared.
        const std::size_t before = activity->calls().size();
        scriptRandom({{1000, c.r}});
        AdfuriManager::showInterstitial(c.index);
        const std::vector<std::string> calls(activity->calls().begin() + static_cast<std::ptrdiff_t>(before),
                                             activity->calls().end());
        EXPECT_EQ(calls, c.shows ? std::vector<std::string>{"showInters(" + std::to_string(c.index) + ")"}
                                 : std::vector<std::string>{})
            << c.index << " r " << c.r;
    }
    // Never for an unknown index, an exempt player, or before the second world.
    const std::size_t before = activity->calls().size();
    AdfuriManager::showInterstitial(4);
    AdfuriManager::showInterstitial(-1);
    save()->setWithId(SaveKeys::ACHIEVEMENT_COUNT_, SupplyManager::BigInt(1), SaveKeys::WORLDS_REACHED_ACHIEVEMENT);
    // Index 3 is used for the refusals because it showed at both ends of the draw, so silence here
    // comes from the world count and not from chance.
    AdfuriManager::showInterstitial(3);
    // The world count is raised again so that the exemption alone can be what stops the next call.
    save()->setWithId(SaveKeys::ACHIEVEMENT_COUNT_, SupplyManager::BigInt(2), SaveKeys::WORLDS_REACHED_ACHIEVEMENT);
    exempt();
    AdfuriManager::showInterstitial(3);
    EXPECT_EQ(activity->calls().size(), before);
}

TEST_F(AdfuriManagerTest, AReservedInterstitialWaitsInTheWorldsQueue) {
    save()->setWithId(SaveKeys::ACHIEVEMENT_COUNT_, SupplyManager::BigInt(2), SaveKeys::WORLDS_REACHED_ACHIEVEMENT);
    const std::size_t before = activity->calls().size();
    AdfuriManager::reserveInterstitial(3);
    ASSERT_EQ(world->uiActionQueue.size(), 1u);
    EXPECT_EQ(activity->calls().size(), before) << "nothing until the game scene runs it";
    // The action is copied out before its entry is popped, so it outlives the queue entry and can
    // then be run, as the last step of the reservation.
    auto action = world->uiActionQueue.front();
    world->uiActionQueue.pop_front();
    action();
    EXPECT_EQ(activity->calls().back(), "showInters(3)");

    exempt();
    AdfuriManager::reserveInterstitial(3);
    // For an exempt player nothing is queued at all, rather than an action that would do nothing
    // when run.
    EXPECT_TRUE(world->uiActionQueue.empty());
    supply.reset();
    gold.reset();
    world.reset();
    World::finalize();
    AdfuriManager::reserveInterstitial(3);  // no world either: nothing, and no failure
}

TEST_F(AdfuriManagerTest, MovieInterstitialsCallBackOnce) {
    struct Case {
        std::string name;
        std::function<void()> prepare;
        // A request turned down for lack of connection or movie calls back inside
        // showMovieInterstitial, giving 1; an accepted one waits for the SDK's events, giving 0.
        // Unlike a reward, this callback also comes when the movie fails.
        int atOnce;  // calls before any frame
    };
    const std::vector<Case> cases = {
        {"offline", [this] { activity->setConnectionStatus(0); }, 1},
        {"not prepared", [this] { sdk->setPrepared(DesktopAdSdk::Channel::MovieInterstitial, interstitialId, false); },
         1},
        {"watched", [] {}, 0},
        {"fails", [this] { sdk->scriptPlay(DesktopAdSdk::Channel::MovieInterstitial, interstitialId, {E::Fail}); }, 0},
        {"closed twice",
         [this] {
             sdk->scriptPlay(DesktopAdSdk::Channel::MovieInterstitial, interstitialId, {E::Start, E::Close, E::Close});
         },
         0},
    };
    ads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        activity->setConnectionStatus(1);
        sdk->setPrepared(DesktopAdSdk::Channel::MovieInterstitial, interstitialId, true);
        frames(1);
        c.prepare();
        int closed = 0;
        AdfuriManager::getInstance()->showMovieInterstitial([&] { ++closed; });
        EXPECT_EQ(closed, c.atOnce);
        // Five frames leave room for the longest script, start and two closes, so a second
        // callback on the repeated close would raise the count to 2.
        frames(5);
        EXPECT_EQ(closed, 1);
    }
}

TEST_F(AdfuriManagerTest, TheActivityMustHaveTheInterstitialMethods) {
    InterAdfuri::initInterstitial();
    InterAdfuri::showInterstitial(2);
    EXPECT_EQ(activity->calls(), (std::vector<std::string>{"initInters()", "showInters(2)"}));
    // With the Java methods gone from the activity, both wrappers must throw a std::runtime_error
    // whose text is exactly "failed", instead of returning quietly.
    activity->removeMethod("showInters");
    activity->removeMethod("initInters");
    for (const std::function<void()>& call : {std::function<void()>([] { InterAdfuri::initInterstitial(); }),
                                              std::function<void()>([] { InterAdfuri::showInterstitial(1); })}) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "failed");
        }
    }
}

}  // namespace
