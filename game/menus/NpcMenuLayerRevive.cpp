// The hero menu's death display: the skull panel with the time until the hero returns, the revive
// button whose diamond price falls with that time, the revive question, and the rows' handling of
// the heroes' deaths and revivals.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/Npc.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/NpcEvents.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/online/AnalyticsManager.h"
#include "game/widgets/CommonDialog.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/TutorialPopup.h"

namespace {

using Touch = engine::ui::Widget::TouchEventType;

constexpr float kSkipCloseTime = 0.12f;
const engine::Color3B kCountdownColour(255, 42, 42);

// Picks the text of the current language; the language number is used directly as the index.
std::string text(const Define::TextTable<1>& table) { return table[static_cast<std::size_t>(Util::getLang())]; }

void setText(engine::Node* parent, const char* name, const std::string& value) {
    if (parent == nullptr) return;
    if (auto* label = dynamic_cast<engine::ui::Text*>(parent->getChildByName(name))) label->setString(value);
}

// The first occurrence of the placeholder replaced.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
    // If the placeholder is absent, the text comes back unchanged.
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

// h:mm:ss of a time of day, the hours without a leading zero.
std::string clockText(std::int64_t seconds) {
    // Whole days are dropped, so 90000 s gives 1:00:00. Within a day, 3725 s splits into 1 hour, 2
    // minutes and 5 seconds and reads 1:02:05.
    const std::int64_t ofDay = seconds % 86400;
    char buffer[100];
    std::snprintf(buffer, sizeof buffer, "%d:%02d:%02d", static_cast<int>(ofDay / 3600),
                  static_cast<int>(ofDay % 3600 / 60), static_cast<int>(ofDay % 60));
    return buffer;
}

}  // namespace

// Prepares the death display while the hero may still be alive: the revive button stays hidden,
// and the row listens for deaths and spawns. The running countdown is attached later by
// registerReviveUiUpdater.
void NpcMenuLayer::createReviveControls(engine::Node* row, const std::shared_ptr<Npc>& hero) {
    const int id = hero->getId();
    std::weak_ptr<Npc> weakHero = hero;
    auto* reviveButton = dynamic_cast<engine::ui::Button*>(row->getChildByName("npc_revive_button"));
    if (reviveButton != nullptr) {
        reviveButton->setVisible(false);
        reviveButton->setSwallowTouches(false);
        // The listener holds the hero weakly and locks it at the press, so the button does not
        // prolong the hero's life.
        reviveButton->addTouchEventListener(
            [this, reviveButton, weakHero](engine::Ref*, Touch type) { onReviveTouch(reviveButton, weakHero, type); });
        if (NumberingUI* price = NumberingUI::replaceFromPosition(reviveButton, "price_base", "revive_label",
                                                                  NUMBER_IMG_UI_LIST_TEXT, 12))
            price->setNumber("30");  // until the first tick
        setText(reviveButton, "btn_txt", text(Define::NPC_RETURN));
    }
    engine::Node* skull = row->getChildByName("dokuro");
    if (skull != nullptr) {
        if (engine::Node* place = skull->getChildByName("time_base")) {
            if (NumberingUI* countdown = NumberingUI::create("1", NUMBER_IMG_UI_LIST_TEXT, 12)) {
                countdown->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
                countdown->setColor(kCountdownColour);
                // Added without a name: registerReviveUiUpdater finds it as the first child of
                // "time_base", so no other node may come before it there.
                place->addChild(countdown);
            }
        }
        setText(skull, "unable_text", text(Define::NPC_MIA));
        setText(skull, "revive_conut_text", text(Define::NPC_TO_RETURN));
    }

    if (!supported(id)) return;
    // The events are not addressed to one row. Each row hears them and compares the event's hero
    // with its own in onDie and onSpawn.
    listen<NpcDieEvent>(&dieEventId[index(id)],
                        [this, row, weakHero](const NpcDieEvent& event) { onDie(row, weakHero, event.npc); });
    listen<NpcSpawnEvent>(&spawnEventId[index(id)],
                          [this, row, weakHero](const NpcSpawnEvent& event) { onSpawn(row, weakHero, event.npc); });
}

// Looks up the countdown and the price label once and stores a tick for this hero that writes to
// them. It does nothing for a living hero, so it has to be called after the death has taken
// effect. onSpawn removes the entry.
void NpcMenuLayer::registerReviveUiUpdater(engine::Node* row, const std::shared_ptr<Npc>& hero) {
    if (!hero->isDied() || !supported(hero->getId())) return;
    engine::Node* skull = row->getChildByName("dokuro");
    engine::Node* place = skull != nullptr ? skull->getChildByName("time_base") : nullptr;
    // Checked for children first, because front() on an empty list is undefined. If a label is
    // missing the tick still runs and keeps the cost current.
    NumberingUI* countdown = place != nullptr && !place->getChildren().empty()
                                 ? dynamic_cast<NumberingUI*>(place->getChildren().front())
                                 : nullptr;
    engine::Node* reviveButton = row->getChildByName("npc_revive_button");
    auto* price =
        reviveButton != nullptr ? dynamic_cast<NumberingUI*>(reviveButton->getChildByName("revive_label")) : nullptr;
    reviveUpdaters[hero->getId()] = [this, countdown, price](int id) { reviveTick(id, countdown, price); };
}

void NpcMenuLayer::updateReviveUi(float /*dt*/) {
    const auto updaters = reviveUpdaters;  // an updater may not change the map, but stay safe
    for (const auto& [id, updater] : updaters) updater(id);
}

// Works out the time left and from it the price, stores the price for revive() and draws both.
// Either label may be null.
void NpcMenuLayer::reviveTick(int id, NumberingUI* countdown, NumberingUI* price) {
    if (!supported(id)) return;
    // The fraction of the death time is cut off, so the countdown is based on a whole second.
    const double diedAt = std::trunc(TimeManager::getInstance()->getNpcDieTime(id));
    std::int64_t remaining = static_cast<std::int64_t>(diedAt + Define::getNpcReviveTime() - Util::now());
    // Past the revive time the hero returns with the battle's next frame: no wrap to 23:59:59.
    remaining = std::max<std::int64_t>(remaining, 0);
    if (countdown != nullptr) countdown->setNumber(clockText(remaining));
    // The rate applies per minute, plus one diamond, and the fraction is dropped. With 120 s left
    // the cost is twice the rate plus 1; with 0 s left it is still 1, so a revival is not free.
    const BigInt cost =
        static_cast<std::int64_t>(static_cast<float>(remaining) * Define::NPC_REVIVE_DIAMOND_RATE / 60 + 1);
    reviveCost[index(id)] = cost;
    if (price != nullptr) price->setNumber(cost.str());
}

// One diamond is enough to enable the button, even if the price is higher. revive() compares with
// the real cost and tells the player about a shortage.
void NpcMenuLayer::updateButtonByDiamond(engine::Node* row, int /*id*/) {
    auto* reviveButton = dynamic_cast<engine::ui::Button*>(row->getChildByName("npc_revive_button"));
    if (reviveButton == nullptr) return;
    Util::setButtonEnabled(reviveButton, SaveDataManager::getInstance()->getDiamondCount(false) > 0);
}

void NpcMenuLayer::setDiamondEvent(engine::Node* row, int id) {
    if (!supported(id)) return;
    listen<DiamondUpdateEvent>(&diamondUpdateEventId[index(id)],
                               [this, row, id](const DiamondUpdateEvent&) { updateButtonByDiamond(row, id); });
}

// Ignores the deaths of other heroes and of a hero that no longer exists. For its own hero it
// closes the skip buttons at once, switches the row to the death display and starts the countdown.
void NpcMenuLayer::onDie(engine::Node* row, const std::weak_ptr<Npc>& rowHero, const std::weak_ptr<Npc>& eventHero) {
    const std::shared_ptr<Npc> hero = eventHero.lock();
    if (!hero || hero != rowHero.lock()) return;
    const int id = hero->getId();
    CloseSkipLayer(id, 0);
    updateWithAliveness(row, hero);
    redrawStatusNumber();
    updateButtonByDiamond(row, id);
    // The updater only registers itself here; texts change with the next updateReviveUi.
    registerReviveUiUpdater(row, hero);
    TutorialPopup::push(TUTORIAL_REVIVE);
}

// The way back from onDie, whether the hero returned by time or by diamonds. The purchase buttons
// are judged again by gold, and the updater is removed so the countdown stops.
void NpcMenuLayer::onSpawn(engine::Node* row, const std::weak_ptr<Npc>& rowHero, const std::weak_ptr<Npc>& eventHero) {
    const std::shared_ptr<Npc> hero = eventHero.lock();
    if (!hero || hero != rowHero.lock()) return;
    closeReviveDialog();
    const int id = hero->getId();
    updateWithAliveness(row, hero);
    updateButtonByGold(row, id);
    redrawStatusNumber();
    reviveUpdaters.erase(id);
}

// Follows the pattern of the other row buttons: the start of a touch closes the skip buttons, and
// only a completed tap goes on to the question.
void NpcMenuLayer::onReviveTouch(engine::ui::Button* b, const std::weak_ptr<Npc>& weakHero, Touch type) {
    if (!isTap()) b->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
    if (type == Touch::BEGAN) CloseSkipLayer(0, kSkipCloseTime);
    if (type != Touch::ENDED || !isTap()) return;
    SoundManager::playOn();
    if (const std::shared_ptr<Npc> hero = weakHero.lock()) revive(hero);
}

// Opens the question but spends nothing itself; payment and revival happen in the yes handler,
// after the hero's state has been checked again.
void NpcMenuLayer::revive(const std::shared_ptr<Npc>& hero) {
    const int id = hero->getId();
    if (!supported(id)) return;
    // The price of now: a press before the first tick of the countdown would otherwise find the
    // cost still at 0 and revive for nothing.
    if (const auto updater = reviveUpdaters.find(id); updater != reviveUpdaters.end()) updater->second(id);
    // Copied, because the countdown goes on lowering the stored cost. The amount named in the
    // question is therefore the amount charged.
    const BigInt cost = reviveCost[index(id)];
    if (!isBuyableByDia(cost)) {
        if (CommonDialog* notice = CommonDialog::create(text(Define::DIAMOND_SHORTAGE_DIALOG)))
            notice->setYesEvent(notice->playOffAndRemove());
        return;
    }
    // The cost is filled in before the name, so a name that happened to contain "(num)" would stay
    // as it is.
    const NpcEntity* entity = hero->getNpcData().npcEntity;
    const std::string question = replaced(replaced(text(Define::NPC_REVIVE_DIALOG), "(num)", cost.str()), "(name)",
                                          entity != nullptr ? entity->name : "");
    CommonTwinButtonDialog* dialog = CommonTwinButtonDialog::create(question);
    if (dialog == nullptr) return;
    trackReviveDialog(dialog);

    std::weak_ptr<Npc> weakHero = hero;
    dialog->setNoEvent([this](engine::Ref*, Touch type) {
        if (type != Touch::ENDED) return;
        SoundManager::playOn();
        closeReviveDialog();
    });
    dialog->setYesEvent([this, weakHero, cost](engine::Ref*, Touch type) {
        if (type != Touch::ENDED) return;
        const std::shared_ptr<Npc> alive = weakHero.lock();
        // The hero may have returned by itself while the question was open. Then it closes without
        // taking diamonds.
        if (!alive || !alive->isDied()) {
            closeReviveDialog();
            return;
        }
        if (!useDia(static_cast<int>(cost))) return;  // the question stays
        alive->revive();                              // its NpcSpawnEvent turns the row living
        // onSpawn may already have closed the question during revive(); closeReviveDialog then
        // finds no dialog and returns.
        closeReviveDialog();
        updateDia();
        AnalyticsManager::getInstance()->logDiamondUse("ReviveNPC" + std::to_string(alive->getId()),
                                                       static_cast<int>(cost));
    });
}

// Closes an earlier question first, so at most one is tracked, and takes a reference that
// closeReviveDialog gives back.
void NpcMenuLayer::trackReviveDialog(CommonTwinButtonDialog* dialog) {
    closeReviveDialog();
    engine::retainInto(reviveDialog, dialog);
}

// Can be called at any time, since without a tracked dialog it does nothing. The pointer is
// cleared together with the release, so the reference is given back only once.
void NpcMenuLayer::closeReviveDialog() {
    if (reviveDialog == nullptr) return;
    reviveDialog->remove();  // nothing more when it is closing already
    engine::releaseAndClear(reviveDialog);
}

// Returns the cost of the last tick, not one computed for this moment. An unsupported id gets a
// static 0, so the reference remains valid.
const NpcMenuLayer::BigInt& NpcMenuLayer::getReviveCost(int id) const {
    static const BigInt none = 0;
    return supported(id) ? reviveCost[index(id)] : none;
}
