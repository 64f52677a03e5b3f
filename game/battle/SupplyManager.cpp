/*
 * Runs the supply drop cycle as a small state machine driven by one countdown, and pays out the
 * reward of a taken drop. onFrame moves the cycle from idle to dropped to leaving and back,
 * posting an event at each step. A tap takes it out of that loop into STATE_TAKEN, where it waits
 * until getSupply grants the reward or restartCycle gives it up. Dialog and movie handlers hold
 * weak references, because they can outlive the manager. Each way out of STATE_TAKEN goes through
 * restartCycle, which also refills the countdown.
 */
#include "game/battle/SupplyManager.h"

#include <functional>
#include <memory>

#include "engine/action/InstantActions.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Ref.h"
#include "engine/loop/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"
#include "game/battle/GoldManager.h"
#include "game/battle/PlayerAchievement.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/Supply.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/SupplyEvents.h"
#include "game/core/events/WorldEvents.h"
#include "game/core/models/LevelModel.h"
#include "game/online/AdfuriManager.h"
#include "game/widgets/CustomDialog.h"

namespace {

using TouchType = engine::ui::Widget::TouchEventType;

constexpr int kSkillsTutorial = 10;  // the tutorial that introduces the active skills

template <typename Event>
void post() {
    // Without an event manager the event is dropped and the cycle goes on.
    if (EventManager* events = EventManager::getInstance()) events->sendEvent(std::make_shared<Event>());
}

int savedLevel() { return SaveDataManager::getInstance()->get(SaveKeys::LEVEL, SaveKeys::DEFAULT_LEVEL); }

// Runs the function in a following frame, as an action of the running scene's second child (the
// battle layer), or of the scene itself when it has only one child. Without a scene it is dropped.
void runOnBattleLayer(std::function<void()> function) {
    engine::Node* target = Util::getRunningSceneLayer();
    if (target == nullptr) {
        engine::log("SupplyManager: no running scene, the reward is dropped");
        return;
    }
    target->runAction(engine::CallFunc::create(std::move(function)));
}

}  // namespace

SupplyManager::SupplyManager()
    : missionClears(
          EventManager::subscribe<MissionClearEvent>([this](const MissionClearEvent&) { onMissionClear(); })) {}

SupplyManager::~SupplyManager() {
    // The subscription's handler captures a raw this, so it ends before the members it uses are
    // torn down.
    missionClears.reset();
    engine::releaseAndClear(offer);
}

void SupplyManager::holdOffer(CustomDialog* dialog) { engine::retainInto(offer, dialog); }

void SupplyManager::releaseOffer() { engine::releaseAndClear(offer); }

void SupplyManager::onMissionClear() {
    // No held offer means no dialog waits for an answer. After a yes to the video offer it is
    // already released, so a mission clear during the movie leaves the state taken and the reward
    // can still be paid.
    if (offer == nullptr) return;
    offer->remove();  // closing twice does nothing
    releaseOffer();
    if (supplyState == STATE_TAKEN) restartCycle();
}

void SupplyManager::run() {
    const auto half = static_cast<std::uint32_t>(Define::SUPPLY_DROP_TIME / 2);
    // The remainder is 0 to half - 1: a drop time of 100 gives 50 to 99 seconds. SUPPLY_DROP_TIME
    // must be at least 2, or the modulo would divide by zero.
    timer = static_cast<float>(half + engine::randomDevice() % half);
}

void SupplyManager::onFrame(float dt) {
    // Both checks return before the countdown is touched, so it is frozen rather than reset and
    // goes on from the same value later.
    if (LevelModel::getInstance()->isEndOfLevel(savedLevel())) return;
    if (SaveDataManager::getInstance()->getWithId(SaveKeys::TUTORIAL_, 0, kSkillsTutorial) != 1) return;
    timer -= dt;
    if (timer >= 0.0f) return;
    switch (supplyState) {
        case STATE_IDLE:
            // The new value says how long the state being entered lasts: here the time from the
            // drop to its alert. A value left below zero would advance the cycle again in the next
            // frame.
            timer = static_cast<float>(Define::SUPPLY_SAFE_TIME);
            supplyDrop();
            break;
        case STATE_DROPPED:
            timer = static_cast<float>(Define::SUPPLY_PINCH_TIME);
            supplyDropAlert();
            break;
        case STATE_LEAVING:
            timer = static_cast<float>(Define::SUPPLY_DROP_TIME);
            supplyDropEnd();
            break;
        // While taken, the timer keeps falling below zero without effect; restartCycle sets it
        // anew.
        default:
            break;  // the cycle waits for the reward
    }
}

void SupplyManager::supplyDrop() {
    engine::log("*** Supply Drop ***");
    supplyState = STATE_DROPPED;
    post<SupplyDropEvent>();
}

void SupplyManager::supplyDropAlert() {
    post<SupplyAlertEvent>();
    supplyState = STATE_LEAVING;
}

void SupplyManager::supplyDropEnd() {
    engine::log("*** Supply End ***");
    post<SupplyDropEndEvent>();
    supplyState = STATE_IDLE;
}

void SupplyManager::supplyDropGet() {
    engine::log("*** Supply Get ***");
    post<SupplyGetEvent>();
    supplyState = STATE_TAKEN;
}

void SupplyManager::restartCycle() {
    timer = static_cast<float>(Define::SUPPLY_DROP_TIME);
    supplyState = STATE_IDLE;
}

void SupplyManager::onSupplyButtonTouched() {
    // The button stays touchable while it fades out: a second tap, or one after the drop left,
    // takes nothing.
    if (supplyState != STATE_DROPPED && supplyState != STATE_LEAVING) {
        engine::log("SupplyManager: no supply drop on offer (state %d)", supplyState);
        return;
    }
    // The state changes before the reward is drawn, so another tap is refused while the dialog is
    // up and getSupply will accept the grant.
    supplyDropGet();
    const int kind = Supply::getAppearingSupply();
    // This amount serves the message. getSupply works it out again when it pays, so gold follows
    // the level saved at that moment.
    const BigInt amount = getRewardNum(kind);
    const std::string message = getSupplyMessage(kind, amount);
    if (kind == Supply::KIND_VIDEO_GOLD || kind == Supply::KIND_VIDEO_DIAMOND) {
        videoReward(kind, message);
        return;
    }
    CustomDialog* dialog = CustomDialog::createSupply(kind, message);
    if (dialog == nullptr) {
        engine::log("SupplyManager: the supply dialog cannot be shown");
        // Without a dialog no button could ever end STATE_TAKEN, so the cycle has to be restarted
        // here.
        restartCycle();
        return;
    }
    holdOffer(dialog);
    // weak_from_this yields a usable reference only while a shared_ptr owns the manager, so the
    // manager must be created through one.
    std::weak_ptr<SupplyManager> weakSelf = weak_from_this();
    dialog->setOkEvent([weakSelf, kind, dialog](engine::Ref*, TouchType type) {
        // The handler is called for other touch phases too; acting on the end alone makes one
        // press count once.
        if (type != TouchType::ENDED) return;
        if (std::shared_ptr<SupplyManager> self = weakSelf.lock()) {
            // The offer is released first, so a mission clear arriving later does not close an
            // already answered dialog.
            self->releaseOffer();
            self->getSupply(kind);
        }
        dialog->remove();
    });
}

void SupplyManager::videoReward(int kind, const std::string& message) {
    CustomDialog* dialog = CustomDialog::createSupply(kind, message);
    if (dialog == nullptr) {
        engine::log("SupplyManager: the video offer cannot be shown");
        restartCycle();
        return;
    }
    holdOffer(dialog);
    std::weak_ptr<SupplyManager> weakSelf = weak_from_this();
    dialog->setYesEvent([weakSelf, kind, dialog](engine::Ref*, TouchType type) {
        if (type != TouchType::ENDED) return;
        SoundManager::playOn();
        // The state stays taken after the dialog goes, which keeps new drops away until the movie
        // reports back.
        if (std::shared_ptr<SupplyManager> self = weakSelf.lock()) self->releaseOffer();
        dialog->remove();
        // The reward may come after this world, or this manager, is gone: both are looked up again
        // when it arrives, and the grant runs on the battle layer in a following frame.
        std::weak_ptr<World> weakWorld = World::getInstance();
        auto reward = [weakSelf, weakWorld, kind] {
            runOnBattleLayer([weakSelf, weakWorld, kind] {
                std::shared_ptr<World> world = weakWorld.lock();
                std::shared_ptr<SupplyManager> self = weakSelf.lock();
                // The identity check matters beyond the two null checks: World::attachManagers can
                // give the same world another supply manager while this one is still alive.
                if (!world || !self || world->getSupplyManager() != self) {
                    engine::log("SupplyManager: the video reward came after its battle ended");
                    return;
                }
                self->getSupply(kind);
            });
        };
        // A movie that could not be played or was not watched to its end pays nothing: the cycle
        // starts over, as when the offer is declined.
        auto noReward = [weakSelf] {
            std::shared_ptr<SupplyManager> self = weakSelf.lock();
            // Once the reward has been granted the state is no longer taken, so a late failure
            // report does not reset a countdown already running.
            if (self && self->supplyState == STATE_TAKEN) self->restartCycle();
        };
        AdfuriManager::getInstance()->playAdMovie(reward, noReward);
    });
    dialog->setNoEvent([weakSelf, dialog](engine::Ref*, TouchType type) {
        if (type != TouchType::ENDED) return;
        SoundManager::playOff();
        if (std::shared_ptr<SupplyManager> self = weakSelf.lock()) {
            self->releaseOffer();
            self->restartCycle();
        }
        dialog->remove();
    });
}

void SupplyManager::getSupply(int kind) {
    if (supplyState != STATE_TAKEN) {
        engine::log("SupplyManager: supply kind %d was already granted", kind);
        return;
    }
    if (kind < 0 || kind >= Supply::KIND_COUNT) {
        engine::log("SupplyManager: unknown supply kind %d", kind);
        restartCycle();
        return;
    }
    std::shared_ptr<GoldManager> gold;
    // Kinds from KIND_GOLD up are paid through the gold manager. Skill kinds skip this block and
    // so need no world.
    if (kind >= Supply::KIND_GOLD) {
        if (std::shared_ptr<World> world = World::getInstance().lock()) gold = world->getGoldManager();
        if (!gold) {
            // Nothing to drop the reward into; the next drop still comes.
            engine::log("SupplyManager: no gold manager, supply kind %d is dropped", kind);
            restartCycle();
            return;
        }
        SoundManager::getInstance()->playSE("se/reward.wav", false);
    }
    engine::log("*** Supply Get ***");

    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    // The middle of the screen's width at four fifths of its height: a visible size of 640 by 960
    // gives (320, 768).
    const engine::Vec2 point(visible.width * 0.5f, visible.height / 5.0f * 4.0f);
    const BigInt amount = getRewardNum(kind);
    switch (kind) {
        case Supply::KIND_GOLD:
            gold->spawnGold(amount, Define::SUPPLY_GOLD_COUNT, point, Gold::GOLD, false, 0.0f);
            break;
        case Supply::KIND_VIDEO_GOLD:
            gold->spawnGold(amount, Define::SUPPLY_VIDEOGOLD_COUNT, point, Gold::GOLD, false, 0.0f);
            break;
        case Supply::KIND_DIAMOND:
        case Supply::KIND_VIDEO_DIAMOND:
            gold->giveDiamond(amount);
            gold->spawnGold(amount, 1, point, Gold::DIAMOND, true, 0.0f);
            break;
        case Supply::KIND_RELIC: {
            auto* save = SaveDataManager::getInstance();
            save->setRelicCount(save->getRelicCount() + amount);
            gold->spawnGold(amount, 1, point, Gold::RELIC, true, 0.0f);
            break;
        }
        default:
            // The range check and the cases above leave kinds 0 to 6 for this branch; kind 0
            // starts skill 1.
            PlayerSkillManager::getInstance()->useSkill(kind + 1, true);
            break;
    }

    auto* achievement = PlayerAchievement::getInstance();
    // The early returns above do not reach this point, so the count holds rewards actually handed
    // out.
    achievement->setAchievementProgress(
        PlayerAchievement::ACHIEVEMENT_SUPPLIES,
        achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_SUPPLIES) + 1);
    // Leaving STATE_TAKEN last is what makes a second call for the same drop stop at the first
    // check.
    restartCycle();
}

SupplyManager::BigInt SupplyManager::getRewardNum(int kind) {
    switch (kind) {
        case Supply::KIND_GOLD:
        case Supply::KIND_VIDEO_GOLD: {
            const LevelEntity* level = LevelModel::getInstance()->get(savedLevel());
            if (level == nullptr) {
                engine::log("SupplyManager: no level record %d for the supply gold", savedLevel());
                // Without a level record the callers go on with an amount of 0, so the cycle is
                // not stuck.
                return 0;
            }
            const int factor =
                kind == Supply::KIND_GOLD ? Define::SUPPLY_GOLD_COEFFICIENT : Define::SUPPLY_VIDEOGOLD_COEFFICIENT;
            return level->getGold() * factor;
        }
        case Supply::KIND_DIAMOND:
            return Define::SUPPLY_GET_DIAMOND_NUM;
        case Supply::KIND_VIDEO_DIAMOND:
            return Define::SUPPLY_GET_VIDEODIAMOND_NUM;
        case Supply::KIND_RELIC:
            return Define::SUPPLY_GET_RELIC_NUM;
        default:
            return 0;
    }
}

std::string SupplyManager::getSupplyMessage(int kind, const BigInt& amount) {
    if (kind < 0 || kind >= Supply::KIND_COUNT) return "";
    // The table holds four languages per kind, one after another: kind 9 in language 1 is entry 9
    // * 4 + 1 = 37. getLang has to stay within 0 to 3, or the text of another kind is picked.
    std::string text = Define::SUPPLY_MESSAGES[static_cast<std::size_t>(kind * 4 + Util::getLang())];
    const std::string placeholder = "(num)";
    const std::size_t at = text.find(placeholder);
    // The first placeholder is filled in; a message without one is shown unchanged.
    if (at != std::string::npos) text.replace(at, placeholder.size(), Util::cppIntToSymbol(amount));
    return text;
}
