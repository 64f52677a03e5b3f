/*
 * Runs advertisement movies around the game and settles each request with a callback. A rewarded
 * request first passes the checks that can refuse it, then pauses and covers the battle and asks
 * the SDK to play. The SDK's delegate calls only set flags until the close, where the game is
 * restored and one of the two stored callbacks is chosen. A timer on the cover stands in for an
 * SDK that stays silent. Movie interstitials need just one stored callback, while the chance-based
 * ones are drawn by a random number and handed to the Java activity.
 */
#include "game/online/AdfuriManager.h"

#include <memory>
#include <stdexcept>
#include <utility>

#include "config/Settings.h"
#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/scene/Node.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/Placement.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/ShopEvents.h"
#include "game/online/PlatformUtil.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/FullScreenLayer.h"
#include "platform/JavaActivity.h"

namespace {

constexpr float kPlayDelay = 0.3f;             // the cover is up this long before the movie is asked for
constexpr int kWorldsBeforeInterstitials = 2;  // interstitials start once the second world is reached

// Taking the callback by value keeps the running function alive even if it makes a new request
// that overwrites the member it came from. An empty callback is skipped.
void call(AdfuriManager::Callback callback) {
    if (callback) callback();
}

}  // namespace

// For a waived player nothing is registered and initialised stays false, which makes failedPlaying
// and adClose return at once.
AdfuriManager::AdfuriManager() {
    if (isAdvertisementWaived()) return;
    rewardAppId = kvlma::settings::adMovieRewardAppId();
    interstitialAppId = kvlma::settings::adMovieInterstitialAppId();
    platform::AdSdk& sdk = platform::adSdk();
    sdk.initMovieReward(rewardAppId);
    sdk.setMovieRewardDelegate(rewardAppId, this);
    sdk.initMovieInterstitial(interstitialAppId);
    sdk.setMovieInterstitialDelegate(interstitialAppId, this);
    initialised = true;
}

AdfuriManager::~AdfuriManager() {
    // The SDK was given plain pointers to this object, so they must be detached before it goes;
    // without registration there is nothing to detach.
    if (initialised) {
        platform::AdSdk& sdk = platform::adSdk();
        sdk.detachMovieRewardDelegate(rewardAppId);
        sdk.detachMovieInterstitialDelegate(interstitialAppId);
    }
    engine::releaseAndClear(blocker);
}

bool AdfuriManager::isAdvertisementWaived() {
    SaveDataManager* save = SaveDataManager::getInstance();
    return save->isExemptedFromVideo() && !save->getBanned();
}

void AdfuriManager::showDialog(const std::array<const char*, 4>& text) {
    // The language number is the index into the four texts; at() throws std::out_of_range for
    // anything outside 0 to 3.
    CommonDialog* dialog = CommonDialog::create(text.at(static_cast<std::size_t>(Util::getLang())));
    if (dialog != nullptr) dialog->setYesEvent(dialog->playOffAndRemove());
}

void AdfuriManager::dropReward() {
    rewardCallback = nullptr;
    // The member is emptied before the call, so a callback that requests another movie can store
    // new callbacks without having them wiped afterwards.
    call(std::exchange(noRewardCallback, nullptr));
}

void AdfuriManager::removeBlocker() {
    if (blocker == nullptr) return;
    blocker->removeFromParentAndCleanup(true);
    engine::releaseAndClear(blocker);
}

// ---- rewarded movies ----

void AdfuriManager::playAdMovie(Callback reward, Callback noReward) {
    if (isAdvertisementWaived()) {
        call(reward);
        return;
    }
    if (!PlatformUtil::isConnected()) {
        showDialog(Define::VIDEO_REWARD_FAILED);
        call(noReward);
        return;
    }
    if (!platform::adSdk().isMovieRewardPrepared(rewardAppId)) {
        showDialog(Define::VIDEO_REWARD_NOT_PREPARED);
        call(noReward);
        return;
    }
    if (blocker != nullptr) {
        // A movie is already on its way: this request takes its place, the earlier one pays nothing.
        call(std::exchange(noRewardCallback, std::move(noReward)));
        // No second play request goes to the SDK. The pause, cover, timer and flags of the first
        // request stay in force, and the movie already under way decides this one in adClose.
        rewardCallback = std::move(reward);
        return;
    }
    std::shared_ptr<PlacementHost> world = PlacementHost::getInstance().lock();
    if (!world) {
        // The cover and the close handling belong to the battle; without it no movie is shown.
        engine::log("AdfuriManager: no battle world to show the rewarded movie in");
        call(noReward);
        return;
    }

    // The refusals all return above this point, so the clock is paused and the sound muted only
    // when there is a world to carry the cover and its timer.
    TimeManager::getInstance()->pause(PAUSE_AD_MOVIE);
    // These flags must be clear before the SDK reports: finished decides whether the close pays,
    // started which failure text is shown, answered whether the timeout still counts.
    finished = false;
    started = false;
    answered = false;
    SoundManager::getInstance()->setBgmVolume(0);
    SoundManager::getInstance()->setSeVolume(0);
    rewardCallback = std::move(reward);
    noRewardCallback = std::move(noReward);
    if (EventManager* events = EventManager::getInstance())
        events->sendEvent(std::make_shared<VirtualItemPurchaseFinishEvent>());

    engine::retainInto(blocker, FullScreenLayer::create());
    Util::blockRaycast(blocker);
    world->addNode(blocker, Define::ZORDER_FULLSCREEN);
    const std::string appId = rewardAppId;
    // The play request goes out after 0.3 s and the timeout check comes 15 s later, about 15.3 s
    // after the cover appeared. A movie that has started has set answered, so it may run longer
    // than that.
    blocker->runAction(engine::Sequence::create(
        engine::DelayTime::create(kPlayDelay),
        engine::CallFunc::create([appId] { platform::adSdk().playMovieReward(appId); }),
        engine::DelayTime::create(kPlayAnswerTimeout), engine::CallFunc::create([this, appId] {
            if (answered) return;
            engine::log("AdfuriManager: the rewarded movie got no answer, it counts as failed");
            failedPlaying(appId);
        })));
}

void AdfuriManager::prepareSuccess(const std::string& /*appId*/) {
    engine::log("動画リワード広告の準備が完了しました。");
}

void AdfuriManager::startPlaying(const std::string& /*appId*/, const std::string& /*adNetworkKey*/) {
    started = true;
    answered = true;
}

// Only noted here; the reward is paid in adClose, once the cover is gone and the clock runs again.
void AdfuriManager::finishedPlaying(const std::string& /*appId*/) { finished = true; }

void AdfuriManager::failedPlaying(const std::string& appId) {
    if (!initialised || PlacementHost::getInstance().expired()) return;
    engine::log("動画リワード再生エラー");
    answered = true;
    rewardCallback = nullptr;
    // A movie that never started is closed from here. One that had started keeps its cover until
    // the SDK reports the close.
    if (!started) adClose(appId);
}

void AdfuriManager::adClose(const std::string& /*appId*/) {
    if (!initialised) return;
    std::shared_ptr<PlacementHost> world = PlacementHost::getInstance().lock();
    if (!world) return;
    answered = true;
    if (blocker == nullptr && !rewardCallback && !noRewardCallback) {
        // A close reported again after the movie was handled: nothing is left to do.
        engine::log("AdfuriManager: a rewarded movie closed that is no longer shown");
        return;
    }
    // Clock, cover and sound are restored before any callback runs. A callback that asks for
    // another movie then finds blocker null and gets a fresh start instead of being taken as a
    // replacement.
    TimeManager::getInstance()->unpause(PAUSE_AD_MOVIE);
    removeBlocker();
    SoundManager::getInstance()->resetVolume();
    if (finished) {
        noRewardCallback = nullptr;
        call(std::exchange(rewardCallback, nullptr));
        finished = false;
    } else {
        dropReward();
        // Copied for the dialog action, because started is cleared at the end of this method. The
        // helper node removes itself after showing the dialog.
        const bool hadStarted = started;
        engine::Node* next = engine::Node::create();
        next->runAction(engine::Sequence::create(engine::CallFunc::create([hadStarted] {
                                                     showDialog(hadStarted ? Define::VIDEO_REWARD_FAILED
                                                                           : Define::VIDEO_REWARD_NOT_PREPARED);
                                                 }),
                                                 engine::RemoveSelf::create()));
        world->addNode(next, Define::ZORDER_FULLSCREEN);
    }
    started = false;
}

// ---- interstitials ----

void AdfuriManager::reserveInterstitial(int index) {
    // Checked here and again in showInterstitial, since the waiver may change while the action
    // waits in the queue.
    if (isAdvertisementWaived()) return;
    if (std::shared_ptr<PlacementHost> world = PlacementHost::getInstance().lock())
        world->queueUiAction([index] { showInterstitial(index); });
}

void AdfuriManager::showInterstitial(int index) {
    if (isAdvertisementWaived()) return;
    if (index < 0 || index >= static_cast<int>(Define::interstitialRatePercent.size())) {
        engine::log("AdfuriManager: no interstitial chance for index %d", index);
        return;
    }
    if (SaveDataManager::getInstance()->getAchievementProgress(SaveKeys::WORLDS_REACHED_ACHIEVEMENT) <
        kWorldsBeforeInterstitials)
        return;
    // r lies between 0 and 999, so the chance has steps of a tenth of a percent. A rate of 12.5
    // gives the limit 125, met by 0 to 124; a rate of 0 never shows, 100 always does.
    const std::uint32_t r = Util::random() % 1000u;
    if (static_cast<float>(r) < Define::interstitialRatePercent[static_cast<std::size_t>(index)] * 10.0f) {
        engine::log("インタースティシャル表示");
        InterAdfuri::showInterstitial(index);
    }
}

void AdfuriManager::showMovieInterstitial(Callback callback) {
    if (isAdvertisementWaived() || !PlatformUtil::isConnected() ||
        !platform::adSdk().isMovieInterstitialPrepared(interstitialAppId)) {
        call(callback);
        return;
    }
    platform::adSdk().playMovieInterstitial(interstitialAppId);
    interstitialCloseCallback = std::move(callback);
}

void AdfuriManager::onPrepareMovieInterstitial(const std::string& /*appId*/) {
    engine::log("動画インタースティシャル広告の準備が完了しました。");
}

void AdfuriManager::onStartMovieInterstitial(const std::string& /*appId*/, const std::string& /*adNetworkKey*/) {}

void AdfuriManager::onFinishMovieInterstitial(const std::string& /*appId*/) {
    engine::log("動画インタースティシャル再生完了");
}

void AdfuriManager::onFailMovieInterstitial(const std::string& appId) {
    engine::log("動画インタースティシャル再生エラー");
    // A failure takes the close path so that the waiting callback still runs. If the SDK reports a
    // close as well, the callback has already been taken out and is not called twice.
    onCloseMovieInterstitial(appId);
}

void AdfuriManager::onCloseMovieInterstitial(const std::string& /*appId*/) {
    engine::log("動画インタースティシャルを閉じる");
    call(std::exchange(interstitialCloseCallback, nullptr));
}

// ---- InterAdfuri ----

namespace {

// The signature is in JNI form, "(I)V" being one int and no result, and args must match it in
// number and type. The lookup comes first, so a missing method throws before any call is tried.
void callActivity(const char* name, const char* signature, const std::vector<platform::JavaValue>& args) {
    platform::JavaActivity& activity = platform::javaActivity();
    if (!activity.getStaticMethodInfo(name, signature)) throw std::runtime_error("failed");
    activity.callStaticVoidMethod(name, signature, args);
}

}  // namespace

void InterAdfuri::initInterstitial() { callActivity("initInters", "()V", {}); }

// AdfuriManager::showInterstitial does not catch the exception thrown for a missing method, so it
// passes on to that method's caller.
void InterAdfuri::showInterstitial(int index) { callActivity("showInters", "(I)V", {index}); }
