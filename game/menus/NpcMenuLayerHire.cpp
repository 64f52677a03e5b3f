// The hero menu's last row: the offer of the next hero with its hire button, and the hire that turns
// the offer into the new hero's full row and appends the offer of the hero after it.
#include <string>

#include "engine/base/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/core/Define.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"

namespace {

using Touch = engine::ui::Widget::TouchEventType;

constexpr float kSkipCloseTime = 0.12f;
const engine::Color3B kGreen(78, 241, 48);

// The gold of the hero's level 1: its hiring price (nothing when the table has no such row).
bool hiringPrice(int id, NpcMenuLayer::BigInt& price) {
    // The lookup asks for row 1 of this hero. When that row is missing, price keeps the value the
    // caller gave it, so callers must go by the returned flag and not by the number.
    const NpcLevelEntity* first = NpcLevelModel::getInstance()->get(id, 1);
    if (first == nullptr) return false;
    price = first->getGold();
    return true;
}

}  // namespace

// Builds the row for whichever hero the manager names next. With n rows above it, the offer sits n
// row heights down: a row 120 high with n = 3 lands at y = -360. With atTop it starts at 0, and
// hire then lays the list out again. Without a manager, a positive id or a supported hero, no row
// is added.
void NpcMenuLayer::createNextNpcItem(unsigned n, bool atTop) {
    // Cleared before any early return, because the old callback holds a raw pointer to the
    // previous offer's "new" mark. It has to go even when no further hero follows.
    perFrameCallback = nullptr;
    const std::shared_ptr<NpcManager> manager = npcManager.lock();
    if (!manager) return;
    const int nextId = manager->getNextNpcId();
    if (nextId <= 0) return;
    if (!supported(nextId)) {
        engine::log("NpcMenuLayer: hero %d is beyond the heroes the menu can offer", nextId);
        return;
    }
    engine::Node* row = createRow();
    if (row == nullptr) return;
    const engine::Size size = row->getContentSize();
    row->setPosition(0, atTop ? 0.0f : -(size.height * static_cast<float>(n)));
    if (engine::Node* armourButton = row->getChildByName("npc_hp_levelup_button")) armourButton->setVisible(false);
    // These dashes are created under the names createHpLevelupButton uses later, so a hired hero's
    // row keeps these labels instead of getting second ones.
    createArmourLabels(row, "-", "-");
    createLevelLabels(row, true);
    setNpcInfo(row, nextId);
    listContainer->addChild(row);
    // This asks the manager for the next id again, so nothing may spawn a hero between the lookup
    // above and this call.
    createNextNpcButton(row);
}

// Dresses the row as an offer: controls of a hired hero are hidden, the hire button is shown and
// priced, and the overlay is laid over the row. hire() and createLevelupButton undo this once the
// hero has joined, so a widget hidden here needs its counterpart there.
void NpcMenuLayer::createNextNpcButton(engine::Node* row) {
    const std::shared_ptr<NpcManager> manager = npcManager.lock();
    if (!manager || row == nullptr) return;
    const int nextId = manager->getNextNpcId();
    if (nextId <= 0 || !supported(nextId)) return;

    for (const char* name : {"npc_levelup_button", "npc_skill_level_badge"})
        if (engine::Node* node = row->getChildByName(name)) node->setVisible(false);
    auto* hireButton = dynamic_cast<engine::ui::Button*>(row->getChildByName("npc_get_button"));
    if (hireButton != nullptr) hireButton->setVisible(true);
    createNpcIcon(row, nextId);

    BigInt price = 0;
    const bool priced = hiringPrice(nextId, price);
    if (hireButton != nullptr) {
        if (NumberingUI* label =
                NumberingUI::replaceFromPosition(hireButton, "price_base", "price", NUMBER_IMG_BTN_TEXT, 10))
            label->setNumber(priced ? Util::cppIntToSymbol(price) : "-");
    }
    if (engine::Node* frame = row->getChildByName("ui_hero_progressbar_frame")) frame->setColor(kGreen);
    if (engine::Node* overlay = row->getChildByName("disable_overlay")) overlay->setVisible(true);
    // Without a hire button the row remains a plain display: no touch handler, no mark to pulse
    // and no gold listener.
    if (hireButton == nullptr) return;

    // Touches are passed on to what lies beneath, so a drag that starts on the button can still
    // move the list.
    hireButton->setSwallowTouches(false);
    hireButton->addTouchEventListener(
        [this, hireButton, nextId, row](engine::Ref*, Touch type) { onHireTouch(hireButton, nextId, row, type); });
    if (auto* caption = dynamic_cast<engine::ui::Text*>(hireButton->getChildByName("btn_txt")))
        caption->setString(Define::NPC_GET_BUTTON_TITLE[static_cast<std::size_t>(Util::getLang())]);
    // The hire button's "new" sprite copies the hero badge of the bottom bar, so both show and pulse together.
    if (engine::Node* mark = hireButton->getChildByName("new")) {
        perFrameCallback = [this, mark] {
            const engine::Sprite* badge = owner != nullptr ? owner->getHeroBadge() : nullptr;
            if (badge == nullptr) return;
            mark->setVisible(badge->isVisible());
            mark->setScale(badge->getScaleX(), badge->getScaleY());
        };
    }
    // The listener only reacts to later changes of gold, so the call after it sets the button's
    // first state.
    setGoldEventForGetButton(hireButton, nextId);
    updateButtonByGoldForGetButton(hireButton, nextId);
}

void NpcMenuLayer::updateButtonByGoldForGetButton(engine::ui::Button* hireButton, int id) {
    BigInt price = 0;
    // The price check comes first: a hero without a level 1 row leaves the button disabled, and
    // the placeholder 0 never reaches isBuyable.
    Util::setButtonEnabled(hireButton, hiringPrice(id, price) && isBuyable(price));
}

void NpcMenuLayer::setGoldEventForGetButton(engine::ui::Button* hireButton, int id) {
    if (!supported(id)) return;
    // The slot is chosen by the hero's id, the same one setGoldEvent uses, which lets the hired
    // row take it over.
    listen<GoldUpdateEvent>(
        &goldUpdateEventId[static_cast<std::size_t>(id)],
        [this, hireButton, id](const GoldUpdateEvent&) { updateButtonByGoldForGetButton(hireButton, id); });
}

// Every phase of the touch arrives here. The start closes open skip buttons, and only an end that
// still counts as a tap goes on to pay and hire.
void NpcMenuLayer::onHireTouch(engine::ui::Button* hireButton, int nextId, engine::Node* row, Touch type) {
    if (!isTap()) hireButton->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
    if (type == Touch::BEGAN) CloseSkipLayer(0, kSkipCloseTime);
    if (type != Touch::ENDED || !isTap()) return;
    BigInt price = 0;
    // The price is looked up again at the press. A missing row gives the refusal sound and takes
    // no gold.
    if (!hiringPrice(nextId, price)) {
        SoundManager::getInstance()->playUISE("se/disable.wav");
        return;
    }
    // Payment comes before the spawn, so hire() must return exactly this price if no hero appears.
    if (!useGold(price)) return;
    hire(nextId, row, price);
}

// Turns the offer's own row into the hero's row instead of building a new one. The gold is already
// spent when this runs.
void NpcMenuLayer::hire(int nextId, engine::Node* row, const BigInt& price) {
    const std::shared_ptr<NpcManager> manager = npcManager.lock();
    const std::shared_ptr<Npc> hero = manager ? manager->spawnNextNpc() : nullptr;
    if (!hero) {
        // Nobody joined: the player keeps the gold.
        engine::log("NpcMenuLayer: hero %d could not be hired; the price is given back", nextId);
        if (const std::shared_ptr<GoldManager> gold = goldManager.lock()) gold->addGold(price);
        return;
    }
    // The manager decides who spawns, so from here on the row is filed under the id of the hero
    // that joined, and nextId serves only the log message above.
    const int id = hero->getId();
    rows[id] = row;

    // Must follow the spawn, since the manager has to name the hero after this one. It also
    // replaces the per-frame callback tied to the old hire button.
    createNextNpcItem(0, true);
    // Read before the container is resized and put back once the row's controls are built.
    const engine::Vec2 scrolled = scrollView != nullptr ? scrollView->getInnerContainerPosition() : engine::Vec2();
    listContainer->adjustLayerToChildren(engine::ui::ScrollView::Direction::VERTICAL, Define::menu_contents_height);
    if (scrollView != nullptr) scrollView->setInnerContainerSize(listContainer->getContentSize());

    // The labels have to exist before the redraws below, which silently skip a label they cannot
    // find.
    createLevelupButton(row, hero);
    createHpLevelupButton(row, hero);
    if (supported(id)) findRowWidgets(row, id);  // the offer's row is the hero's now
    setNpcIconTouch(row, hero);
    if (scrollView != nullptr) scrollView->setInnerContainerPosition(scrolled);  // the list does not jump

    if (engine::Node* badge = row->getChildByName("npc_skill_level_badge")) badge->setVisible(true);
    if (engine::Node* overlay = row->getChildByName("disable_overlay")) overlay->setVisible(false);

    updateWithAliveness(row, hero);
    // These two redraws fill the price tables that updateButtonByGold reads a few lines down, so
    // they must run first.
    redrawLevelButtonNumber(row, hero);
    redrawHpButtonNumber(row, hero);
    onUpdateStatus(hero);
    redrawStatusNumber();
    updateButtonByGold(row, id);
    setGoldEvent(row, id);  // replaces the hire button's handler in the same slot
    setDiamondEvent(row, id);
    updateGold();

    AnimationPopup::create("effect_npc", "effect_npc_0", "ani_effect_npc_0/" + std::to_string(id), false);
    SoundManager::getInstance()->playUISE("se/get.wav");
    registerRedrawHandlers(row, hero);
}
