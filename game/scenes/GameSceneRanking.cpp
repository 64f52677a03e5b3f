// The game scene's side of the ranking events: the two polls and the score send, the ranking
// button and its badge, and the score of the joined event.
#include <memory>
#include <optional>
#include <string>

#include <rapidjson/document.h>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Log.h"
#include "engine/ui/Button.h"
#include "game/battle/PlayerAchievement.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/online/ApiAnswer.h"
#include "game/online/KvlAPI.h"
#include "game/scenes/GameScene.h"
#include "game/screens/RankingLayer.h"
#include "game/screens/RankingResultLayer.h"

namespace {

// Wait between two passes of the repeating actions below, in seconds. Both polls and the score
// send share it, so a change here alters all three.
constexpr float kPollSeconds = 60.0f;
// The two achievement numbers whose progress getRankingScore reads as counters, for tap events and
// for prestige events.
constexpr int kAchievementTaps = 5;
constexpr int kAchievementPrestiges = 7;

// "data"."ranking" of the stored answer, or null (no answer, not JSON, no event).
const rapidjson::Value* currentRanking(const ApiAnswer& answer) {
    // The result points into the document held by `answer`, so callers keep that object in a local
    // variable for as long as they use the pointer.
    if (!answer.isJson()) return nullptr;
    return ApiAnswer::object(answer.data(), "ranking");
}

// An integer member of the event: a number, or a text holding a decimal integer; nothing for a
// missing member or one of another type.
std::optional<std::int64_t> timeOf(const rapidjson::Value* ranking, const char* name) {
    const rapidjson::Value* value = ApiAnswer::member(ranking, name);
    if (value == nullptr) return std::nullopt;
    if (value->IsInt64()) return value->GetInt64();
    if (value->IsString()) {
        const std::string text = value->GetString();
        // Any character other than a digit or a minus sign rejects the text: "12.5" gives nothing
        // rather than 12, and the caller then hides the button.
        if (text.empty() || text.find_first_not_of("0123456789-") != std::string::npos) return std::nullopt;
        return KvlAPI::readDecimal(text);
    }
    // Numbers that are no 64-bit integer, such as 1.5, end here too, as do booleans and null.
    return std::nullopt;
}

// Repeats for ever on the node: `first`, then the action, then a wait of `after`, and so on.
engine::Action* repeatEvery(std::function<void()> pass, bool waitFirst) {
    engine::FiniteTimeAction* call = engine::CallFunc::create(std::move(pass));
    engine::FiniteTimeAction* wait = engine::DelayTime::create(kPollSeconds);
    // With waitFirst false the pass runs at 0, 60, 120 s; with true at 60, 120 s. The wait starts
    // once the pass returns and takes no account of a server answer still on its way.
    return engine::RepeatForever::create(waitFirst ? engine::Sequence::create(wait, call)
                                                   : engine::Sequence::create(call, wait));
}

}  // namespace

void GameScene::runFetchRankingInfo() {
    std::weak_ptr<GameScene*> weak = self;
    runAction(repeatEvery(
        [weak] {
            // The success flag goes unused, because the button is worked out again from what
            // KvlAPI holds at that moment.
            KvlAPI::getRankingInfo([weak](bool) {
                // Runs even when the scene is gone, since it touches no member of the scene; only
                // the button update needs the scene.
                KvlAPI::initRankingScore();
                // `self` holds a raw pointer to the scene, hence the double dereference. Locking
                // tells whether the scene still exists but does not prolong its life.
                if (auto scene = weak.lock()) (*scene)->updateRankingButtonVisibility();
            });
        },
        false));
}

// Independent of the ranking poll. Both end in updateRankingButtonVisibility, which reads both
// stored results, so the answers may arrive in either order.
void GameScene::runFetchRankingIdForReward() {
    std::weak_ptr<GameScene*> weak = self;
    runAction(repeatEvery(
        [weak] {
            KvlAPI::getRankingIdsForReward([weak](bool) {
                if (auto scene = weak.lock()) (*scene)->updateRankingButtonVisibility();
            });
        },
        false));
}

void GameScene::runSendRankingScore() {
    std::weak_ptr<GameScene*> weak = self;
    runAction(repeatEvery(
        [weak] {
            // Passes false for `insert`. The first send comes after a full wait, while the ranking
            // poll asks at once; with no event stored by then, sendRankingScore does nothing.
            if (auto scene = weak.lock()) (*scene)->sendRankingScore(false);
        },
        true));
}

void GameScene::updateRankingButtonVisibility() {
    if (rankingButton == nullptr) return;
    engine::Node* badge = rankingButton->getChildByName("ui_common_exclamation_0");
    // Hidden first, so that each later return leaves the badge off; only waiting rewards switch it
    // on again.
    if (badge != nullptr) badge->setVisible(false);
    // Rewards take precedence: the button shows for them even when no event is stored.
    if (!KvlAPI::rankingIdsForReward.empty()) {
        rankingButton->setVisible(true);
        if (badge != nullptr) badge->setVisible(true);
        return;
    }
    const ApiAnswer answer(KvlAPI::rankingInfo);
    const rapidjson::Value* ranking = KvlAPI::rankingInfo.empty() ? nullptr : currentRanking(answer);
    if (ranking == nullptr) {
        rankingButton->setVisible(false);
        return;
    }
    const auto at = timeOf(ranking, "at_utc");
    const auto end = timeOf(ranking, "end_at_utc");
    const auto aggregate = timeOf(ranking, "aggregate_at_utc");
    if (!at || !end || !aggregate) {
        engine::log("GameScene: the ranking answer's times are missing or not integers; the button stays hidden");
        rankingButton->setVisible(false);
        return;
    }
    const bool joined = ApiAnswer::object(answer.data(), "user_ranking") != nullptr;
    // Hides the button only strictly between the end and the aggregation, and only for a player
    // who has not joined. With end 100 and aggregation 200, a time of 150 hides it, while 100 and
    // 200 still show it.
    if (*end < *at && *at < *aggregate && !joined) {
        rankingButton->setVisible(false);
        return;
    }
    rankingButton->setVisible(true);
}

int GameScene::getRankingScore(Define::RANKING_TYPE type) {
    if (!ApiAnswer(KvlAPI::rankingInfo).isJson()) return 0;
    int counter = 0;
    switch (type) {
        case Define::RANKING_TYPE_TAP:
            // The progress is a big integer, so it passes through its decimal text to become an
            // int.
            counter = KvlAPI::readInt(PlayerAchievement::getInstance()->getAchievementProgress(kAchievementTaps).str());
            break;
        case Define::RANKING_TYPE_PRESTIGE:
            counter =
                KvlAPI::readInt(PlayerAchievement::getInstance()->getAchievementProgress(kAchievementPrestiges).str());
            break;
        default:
            return 0;
    }
    // The counter is not yet the score: the save store works that out from it and the stored user
    // ranking.
    return SaveDataManager::getInstance()->getRankingScore(KvlAPI::userRanking, counter);
}

void GameScene::sendRankingScore(bool insert) {
    const ApiAnswer answer(KvlAPI::rankingInfo);
    const rapidjson::Value* ranking = currentRanking(answer);
    // Without a current event nothing is sent, so the timed call needs no check of its own.
    if (ranking == nullptr) return;
    const int type = KvlAPI::readInt(ApiAnswer::textOr(ranking, "type"));
    KvlAPI::sendRankingScore(getRankingScore(static_cast<Define::RANKING_TYPE>(type)), insert);
}

void GameScene::onRankingButton() {
    // Same precedence as in updateRankingButtonVisibility, so a button with its badge on opens the
    // reward results.
    if (!KvlAPI::rankingIdsForReward.empty()) {
        if (RankingResultLayer* screen = RankingResultLayer::create()) addChild(screen, Define::ZORDER_FULLSCREEN);
    } else if (!KvlAPI::rankingInfo.empty()) {
        if (RankingLayer* screen = RankingLayer::create()) addChild(screen, Define::ZORDER_FULLSCREEN);
    }
    SoundManager::playOn();
}
