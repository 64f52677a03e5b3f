// The hero menu's level and armour purchases: prices and gains of the next 1, 10 and 100 levels,
// the purchase buttons, and the x10 / x100 skip buttons that a long press slides out.
#include <string>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Clock.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "game/battle/Calc.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcSkillManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/models/NpcHpModel.h"
#include "game/core/models/NpcLevelModel.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/widgets/NumberingUI.h"

namespace {

using Touch = engine::ui::Widget::TouchEventType;

constexpr float kSkipCloseTime = 0.12f;
constexpr float kLongPressTime = 0.66f;

// Yields null for a missing row, a missing child or a child of another type, so callers need just
// one check.
engine::ui::Button* button(engine::Node* row, const char* name) {
    return row != nullptr ? dynamic_cast<engine::ui::Button*>(row->getChildByName(name)) : nullptr;
}

// One purchase button: its node name in the row, what it buys and how many levels at once.
struct ButtonSpec {
    const char* name;
    NpcMenuSkipType kind;
    int count;
    int healBonus;  // armour: percent of the maximum HP healed on top of keeping the HP share
};
// The position in this table is also the position in RowWidgets::purchaseButtons: findRowWidgets
// fills by it and updateButtonByGold reads by it. A new entry therefore needs room in that array
// too.
constexpr ButtonSpec kButtons[] = {
    {"npc_levelup_button", NPC_MENU_SKIP_LEVEL, 1, 0},  {"npc_level_skip10", NPC_MENU_SKIP_LEVEL, 10, 0},
    {"npc_level_skip100", NPC_MENU_SKIP_LEVEL, 100, 0}, {"npc_hp_levelup_button", NPC_MENU_SKIP_HP, 1, 5},
    {"npc_hp_skip10", NPC_MENU_SKIP_HP, 10, 50},        {"npc_hp_skip100", NPC_MENU_SKIP_HP, 100, 100},
};

// Finds the heal that belongs to a purchase: 10 armour levels give 50, while level purchases and
// pairs not in the table give 0.
int healBonus(NpcMenuSkipType kind, int count) {
    for (const ButtonSpec& spec : kButtons)
        if (spec.kind == kind && spec.count == count) return spec.healBonus;
    return 0;
}

}  // namespace

// Picks one of the six tables by kind and count. A count other than 1 or 10 falls through to the
// table for 100, so callers should pass only 1, 10 or 100.
NpcMenuLayer::PriceTable& NpcMenuLayer::prices(NpcMenuSkipType kind, int count) {
    if (kind == NPC_MENU_SKIP_LEVEL) return count == 1 ? levelPrice1 : (count == 10 ? levelPrice10 : levelPrice100);
    return count == 1 ? hpPrice1 : (count == 10 ? hpPrice10 : hpPrice100);
}

// An unsupported id gets a reference to a static value, so the returned reference stays valid in
// that case too. The const_cast only reaches the shared lookup; nothing is written here.
const NpcMenuLayer::BigInt& NpcMenuLayer::getPrice(NpcMenuSkipType kind, int count, int id) const {
    static const BigInt none = NO_PRICE;
    if (!supported(id)) return none;
    return const_cast<NpcMenuLayer*>(this)->prices(kind, count)[index(id)];
}

// ---- building the buttons ----

void NpcMenuLayer::createLevelLabels(engine::Node* row, bool forOffer) {
    // Runs twice in the life of a hired row: first for the offer, then from createLevelupButton.
    // The name check makes the second run keep the labels of the first.
    for (const auto& [place, name] :
         {std::pair{"lv_base_position", "levelNumber"}, {"atk_base_position", "dpsNumber"}}) {
        if (row->getChildByName(name) != nullptr) continue;
        if (!forOffer) {
            NumberingUI::replaceFromPosition(row, place, name, NUMBER_IMG_UI_LIST_TEXT, 12);
            continue;
        }
        // The offer's labels are placed by hand: they copy the position of the placeholder node
        // and leave that node in the row.
        NumberingUI* label = NumberingUI::create("-", NUMBER_IMG_UI_LIST_TEXT, 12);
        if (label == nullptr) continue;
        label->setName(name);
        // The anchor is the lower right corner, so longer numbers grow to the left.
        label->setAnchorPoint(engine::Vec2(1, 0));
        if (engine::Node* at = row->getChildByName(place)) label->setPosition(at->getPosition());
        // The largest int as drawing order puts the label above its siblings.
        row->addChild(label, 2147483647);
    }
}

// The texts count only when a label is created. On a hired row the offer's "-" labels already
// exist, so the "1" from createHpLevelupButton is ignored and the old text stays until something
// sets a number.
void NpcMenuLayer::createArmourLabels(engine::Node* row, const char* hpText, const char* maxHpText) {
    auto add = [](engine::Node* parent, const char* name, const char* text, const engine::Vec2& anchor) {
        if (parent == nullptr || parent->getChildByName(name) != nullptr) return;
        NumberingUI* label = NumberingUI::create(text, NUMBER_IMG_UI_LIST_ARMOR_TEXT, 10);
        if (label == nullptr) return;
        label->setName(name);
        label->setAnchorPoint(anchor);
        parent->addChild(label);
    };
    engine::Node* armour = row->getChildByName("ui_hero_armor_base_node");
    add(armour, "hpNumber", hpText, engine::Vec2(1, 0.2f));
    add(armour, "maxHpNumber", maxHpText, engine::Vec2(1, 1));
}

// Switches the row from hiring to levelling: the hire button goes, the labels and listeners of the
// three level buttons come, and the death display is prepared at the end. It does not fill the
// price tables; redrawLevelButtonNumber does that.
void NpcMenuLayer::createLevelupButton(engine::Node* row, const std::weak_ptr<Npc>& weakHero) {
    const std::shared_ptr<Npc> hero = weakHero.lock();
    if (!hero || row == nullptr) return;
    if (engine::Node* get = row->getChildByName("npc_get_button")) get->setVisible(false);
    createLevelLabels(row, false);
    for (const ButtonSpec& spec : kButtons) {
        if (spec.kind != NPC_MENU_SKIP_LEVEL) continue;
        if (engine::ui::Button* b = button(row, spec.name)) createEffectAndPriceNumber(b);
    }
    if (engine::ui::Button* b = button(row, "npc_levelup_button")) b->setVisible(true);
    for (const ButtonSpec& spec : kButtons) {
        if (spec.kind != NPC_MENU_SKIP_LEVEL) continue;
        if (engine::ui::Button* b = button(row, spec.name)) setLevelUpEvent(b, hero, spec.kind, spec.count);
    }

    setNextLevelButton(row, hero->getId(), hero->getLevel(), true, 1);
    createReviveControls(row, hero);
}

// The armour counterpart of createLevelupButton. It adds the armour level label once, then labels
// and listeners for the three armour buttons. Prices stay unset until redrawHpButtonNumber runs.
void NpcMenuLayer::createHpLevelupButton(engine::Node* row, const std::weak_ptr<Npc>& weakHero) {
    const std::shared_ptr<Npc> hero = weakHero.lock();
    if (!hero || row == nullptr) return;
    engine::Node* level = row->getChildByName("armor_lv_base_position");
    if (level != nullptr && level->getChildByName("hpLevelNumber") == nullptr) {
        if (NumberingUI* label = NumberingUI::create("1", NUMBER_IMG_UI_LIST_ARMOR_TEXT, 10)) {
            label->setName("hpLevelNumber");
            label->setAnchorPoint(engine::Vec2(0, 0));
            level->addChild(label);
        }
    }
    createArmourLabels(row, "1", "1");
    for (const ButtonSpec& spec : kButtons) {
        if (spec.kind != NPC_MENU_SKIP_HP) continue;
        if (engine::ui::Button* b = button(row, spec.name)) createEffectAndPriceNumber(b);
    }
    for (const ButtonSpec& spec : kButtons) {
        if (spec.kind != NPC_MENU_SKIP_HP) continue;
        if (engine::ui::Button* b = button(row, spec.name)) setLevelUpEvent(b, hero, spec.kind, spec.count);
    }
}

// Gives the button the two children "effect" and "price", the names under which
// setEffectAndPriceNumber looks them up.
void NpcMenuLayer::createEffectAndPriceNumber(engine::ui::Button* b) {
    NumberingUI::replaceFromPosition(b, "effect_base", "effect", NUMBER_IMG_BTN_TEXT, 10);
    NumberingUI::replaceFromPosition(b, "price_base", "price", NUMBER_IMG_BTN_TEXT, 10);
}

// A gain or price of zero or less is shown as "-", which is what a button displays when the level
// table ends before its step count. Missing labels are skipped.
void NpcMenuLayer::setEffectAndPriceNumber(engine::ui::Button* b, const BigInt& gain, const BigInt& price) {
    if (b == nullptr) return;
    if (auto* effect = dynamic_cast<NumberingUI*>(b->getChildByName("effect")))
        effect->setNumber(gain > 0 ? Util::cppIntToSymbol(gain) : "-");
    if (auto* label = dynamic_cast<NumberingUI*>(b->getChildByName("price")))
        label->setNumber(price > 0 ? Util::cppIntToSymbol(price) : "-");
}

// ---- prices and gains ----

void NpcMenuLayer::sumLevelSkip(const std::shared_ptr<Npc>& hero, BigInt& gain1, BigInt& gain10, BigInt& gain100) {
    // One walk over the next 100 level rows serves all three buttons. For a hero at level 5 the x1
    // price is the gold of row 6, the x10 price is the sum of rows 6 to 15, and the x10 gain is
    // the DPS of row 15 minus that of row 5.
    const int id = hero->getId();
    if (!supported(id)) return;
    const std::size_t i = index(id);
    // Reset first, so that an early return leaves no price from the hero's former level behind.
    levelPrice1[i] = levelPrice10[i] = levelPrice100[i] = NO_PRICE;
    NpcLevelModel* model = NpcLevelModel::getInstance();
    const int level = hero->getLevel();
    const NpcLevelEntity* current = model->get(id, level);
    if (current == nullptr) return;
    const Calc::NpcSkillPairs skills = NpcSkillManager::getInstance()->getSkillEntities();
    // Both ends of each difference use the same skill list, so the gain shows the effect of the
    // levels alone.
    const BigInt base = Calc::npcDps(*current, skills);
    BigInt sum = 0;
    for (int step = 1; step <= 100; ++step) {
        const NpcLevelEntity* next = model->get(id, level + step);
        // The table ended. Prices already stored stay valid, and the larger steps keep NO_PRICE
        // and the caller's gain: with 30 rows left, x1 and x10 are set and x100 is not.
        if (next == nullptr) return;
        sum += next->getGold();
        if (step == 1) {
            levelPrice1[i] = sum;
            gain1 = Calc::npcDps(*next, skills) - base;
        } else if (step == 10) {
            levelPrice10[i] = sum;
            gain10 = Calc::npcDps(*next, skills) - base;
        } else if (step == 100) {
            levelPrice100[i] = sum;
            gain100 = Calc::npcDps(*next, skills) - base;
        }
    }
}

// Works like sumLevelSkip on the armour table, counting from the hero's armour level. The gain is
// the plain difference of the rows' HP, with no skills involved.
void NpcMenuLayer::sumHpSkip(const std::shared_ptr<Npc>& hero, BigInt& gain1, BigInt& gain10, BigInt& gain100) {
    const int id = hero->getId();
    if (!supported(id)) return;
    const std::size_t i = index(id);
    hpPrice1[i] = hpPrice10[i] = hpPrice100[i] = NO_PRICE;
    NpcHpModel* model = NpcHpModel::getInstance();
    const int level = hero->getHpLevel();
    const NpcHpEntity* current = model->get(id, level);
    if (current == nullptr) return;
    const BigInt base = current->getHp();
    BigInt sum = 0;
    for (int step = 1; step <= 100; ++step) {
        const NpcHpEntity* next = model->get(id, level + step);
        if (next == nullptr) return;
        sum += next->getGold();
        if (step == 1) {
            hpPrice1[i] = sum;
            gain1 = next->getHp() - base;
        } else if (step == 10) {
            hpPrice10[i] = sum;
            gain10 = next->getHp() - base;
        } else if (step == 100) {
            hpPrice100[i] = sum;
            gain100 = next->getHp() - base;
        }
    }
}

// Recomputes the prices as well as drawing them, so it must run after every change of the hero's
// level and before updateButtonByGold.
void NpcMenuLayer::redrawLevelButtonNumber(engine::Node* row, const std::shared_ptr<Npc>& hero) {
    const int id = hero->getId();
    if (!supported(id)) return;
    // Starting at 0 matters: a step beyond the table's end never writes its gain, and 0 is drawn
    // as "-".
    BigInt gain1 = 0, gain10 = 0, gain100 = 0;
    sumLevelSkip(hero, gain1, gain10, gain100);
    const std::size_t i = index(id);
    setEffectAndPriceNumber(button(row, "npc_levelup_button"), gain1, levelPrice1[i]);
    setEffectAndPriceNumber(button(row, "npc_level_skip10"), gain10, levelPrice10[i]);
    setEffectAndPriceNumber(button(row, "npc_level_skip100"), gain100, levelPrice100[i]);
}

// Does for the armour tables what redrawLevelButtonNumber does for the level tables, with the same
// need to run after each armour purchase.
void NpcMenuLayer::redrawHpButtonNumber(engine::Node* row, const std::shared_ptr<Npc>& hero) {
    const int id = hero->getId();
    if (!supported(id)) return;
    BigInt gain1 = 0, gain10 = 0, gain100 = 0;
    sumHpSkip(hero, gain1, gain10, gain100);
    const std::size_t i = index(id);
    setEffectAndPriceNumber(button(row, "npc_hp_levelup_button"), gain1, hpPrice1[i]);
    setEffectAndPriceNumber(button(row, "npc_hp_skip10"), gain10, hpPrice10[i]);
    setEffectAndPriceNumber(button(row, "npc_hp_skip100"), gain100, hpPrice100[i]);
}

// Searches the row once and keeps raw pointers to what it finds. Children added or replaced
// afterwards are not noticed until the next search, so it should run after the row's controls are
// built. The id must be supported, since it is used as an index unchecked.
void NpcMenuLayer::findRowWidgets(engine::Node* row, int id) {
    RowWidgets& found = widgets[index(id)];
    // Emptied first, so that no pointer into a former row survives.
    found = RowWidgets{};
    found.row = row;
    if (row == nullptr) return;
    for (std::size_t k = 0; k < std::size(kButtons); ++k) found.purchaseButtons[k] = button(row, kButtons[k].name);
    found.hpBar = dynamic_cast<engine::ui::LoadingBar*>(row->getChildByName("hp_bar"));
    found.hpDamageBar = dynamic_cast<engine::ui::LoadingBar*>(row->getChildByName("hp_bar_damage"));
    found.hpDamageBg = row->getChildByName("hp_bar_bg_damage");
    if (engine::Node* armour = row->getChildByName("ui_hero_armor_base_node"))
        found.hpNumber = dynamic_cast<NumberingUI*>(armour->getChildByName("hpNumber"));
}

// Searches again only when the hero's row is another one than last time. A call with the same row
// costs a pointer comparison instead of many lookups by name.
const NpcMenuLayer::RowWidgets& NpcMenuLayer::rowWidgets(engine::Node* row, int id) {
    if (widgets[index(id)].row != row) findRowWidgets(row, id);
    return widgets[index(id)];
}

// Runs at each gold change, hence the cached widgets. It judges by the stored price tables and
// does not recompute them, so they must be up to date.
void NpcMenuLayer::updateButtonByGold(engine::Node* row, int id) {
    if (!supported(id)) return;
    const RowWidgets& found = rowWidgets(row, id);
    for (std::size_t k = 0; k < std::size(kButtons); ++k)
        if (engine::ui::Button* b = found.purchaseButtons[k])
            Util::setButtonEnabled(b, isBuyable(prices(kButtons[k].kind, kButtons[k].count)[index(id)]));
}

// Uses the hero's gold slot, which setGoldEventForGetButton filled while the row was still an
// offer.
void NpcMenuLayer::setGoldEvent(engine::Node* row, int id) {
    if (!supported(id)) return;
    listen<GoldUpdateEvent>(&goldUpdateEventId[static_cast<std::size_t>(id)],
                            [this, row, id](const GoldUpdateEvent&) { updateButtonByGold(row, id); });
}

// ---- purchases ----

void NpcMenuLayer::setLevelUpEvent(engine::ui::Button* b, const std::weak_ptr<Npc>& hero, NpcMenuSkipType kind,
                                   int count) {
    // The listener holds the hero weakly, so a button does not keep a hero alive. Touches pass
    // through, as on the hire button, so the list can be dragged from here.
    b->setSwallowTouches(false);
    b->addTouchEventListener(
        [this, b, hero, kind, count](engine::Ref*, Touch type) { onPurchaseTouch(b, hero, kind, count, type); });
}

// Shared by all six purchase buttons. Only the x1 buttons start the long press and close open skip
// buttons; a press on x10 or x100 must leave the panel open, as it lies on that panel itself.
void NpcMenuLayer::onPurchaseTouch(engine::ui::Button* b, const std::weak_ptr<Npc>& weakHero, NpcMenuSkipType kind,
                                   int count, Touch type) {
    const std::shared_ptr<Npc> hero = weakHero.lock();
    if (!hero || !supported(hero->getId())) return;
    const int id = hero->getId();
    if (count == 1) createLevelSkipLayerIfNeed(b, type, hero, kind, prices(kind, 1)[index(id)]);
    if (!isTap()) b->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
    if (type == Touch::BEGAN && count == 1) CloseSkipLayer(0, kSkipCloseTime);
    if (type != Touch::ENDED || !isTap()) return;

    // A copy, because the redraw below overwrites the table entry with the price of the next
    // purchase.
    const BigInt price = prices(kind, count)[index(id)];
    if (price == 0) return;
    // Gold goes first: if it cannot be spent, the hero stays unchanged.
    if (!useGold(price)) return;
    engine::Node* row = b->getParent();
    if (kind == NPC_MENU_SKIP_LEVEL) {
        // The level must rise before the redraw, which counts the next prices from the hero's
        // current level.
        hero->appendLevel(count);
        setNextLevelButton(row, id, hero->getLevel(), false, count);
        redrawLevelButtonNumber(row, hero);
    } else {
        // The heal is looked up by count: a single armour level passes 5, a hundred pass 100.
        hero->appendHpLevel(count, healBonus(kind, count));
        redrawHpButtonNumber(row, hero);
    }
    redrawStatusNumber();
    lastPressNanos = engine::nowNanos();  // the skip buttons stay 3 s longer
    SoundManager::getInstance()->playUISE("se/up.wav");
    updateGold();
}

// ---- skip buttons ----

void NpcMenuLayer::createLevelSkipLayerIfNeed(engine::ui::Button* b, Touch type, const std::shared_ptr<Npc>& hero,
                                              NpcMenuSkipType kind, const BigInt& price) {
    // Starts the hold timer at the beginning of a touch. After 0.66 s the timer opens the x10 and
    // x100 buttons, unless the action is stopped first.
    if (type == Touch::BEGAN) {
        CloseSkipLayer(0, kSkipCloseTime);
        // The hold is offered only if a single level is affordable; otherwise no timer starts.
        if (isBuyable(price)) {
            b->setBrightStyle(engine::ui::Widget::BrightStyle::HIGHLIGHT);
            // At most one hold may be pending, so a timer left from an earlier touch is stopped
            // before the new one takes the same tag.
            stopActionByTag(longPressTag);
            std::weak_ptr<Npc> weakHero = hero;
            auto* press = engine::Sequence::create(
                engine::DelayTime::create(kLongPressTime),
                engine::CallFunc::create([this, b, weakHero, kind]() { openSkipLayer(b, weakHero, kind); }));
            press->setTag(longPressTag);
            runAction(press);
            lastPressNanos = engine::nowNanos();
        }
    }
    // Called for every phase of the touch, not just the start, with the tag that identifies the
    // pending timer.
    judgeCancelSkipLayer(b, type, longPressTag);
}

// Called by the hold timer. It records the row, the kind, the position and the hero, all of which
// CloseSkipLayer needs to undo the opening.
void NpcMenuLayer::openSkipLayer(engine::ui::Button* b, const std::weak_ptr<Npc>& weakHero, NpcMenuSkipType kind) {
    const std::shared_ptr<Npc> hero = weakHero.lock();
    // A hero that died during the hold has no purchases to offer.
    if (!hero || hero->isDied()) return;
    engine::Node* row = b->getParent();
    skipRow = row;
    if (kind == NPC_MENU_SKIP_HP) {
        hpSkipOpen = true;
        skipPosition = createSkipLayerButtons(row, b, "npc_hp");
    } else {
        levelSkipOpen = true;
        skipPosition = createSkipLayerButtons(row, b, "npc_level");
        // The level skip buttons lie over the armour button and the portrait.
        setRowControlsTouch(row, false);
    }
    skipNpcId = hero->getId();
}

// Switches the armour button and the portrait's tap area together. On enabling, the pass-through
// of touches is set again after the switch, so that drags still reach the list.
void NpcMenuLayer::setRowControlsTouch(engine::Node* row, bool enabled) {
    if (row == nullptr) return;
    for (const char* name : {"npc_hp_levelup_button", "tap_area"}) {
        auto* widget = dynamic_cast<engine::ui::Widget*>(row->getChildByName(name));
        if (widget == nullptr) continue;
        widget->setTouchEnabled(enabled);
        if (enabled) widget->setSwallowTouches(false);
    }
}

// With id 0 it closes whichever panel is open; with a hero's id it acts only if the panel belongs
// to that hero. For example, the death of hero 3 leaves the panel of hero 5 alone.
void NpcMenuLayer::CloseSkipLayer(int id, float duration) {
    // Makes repeated calls harmless: onPurchaseTouch may close twice in one touch, and the second
    // call ends here.
    if (!levelSkipOpen && !hpSkipOpen) return;
    if (id != 0 && id != skipNpcId) return;
    // The kind is read from the flags, so they may only be cleared after this call.
    closeSkipLayer_base(skipRow, skipPosition, levelSkipOpen ? "npc_level" : "npc_hp", duration);
    levelSkipOpen = false;
    hpSkipOpen = false;
    skipNpcId = 0;
    // Done for both kinds, although only the level panel turns these controls off; for an armour
    // panel it merely repeats the state.
    setRowControlsTouch(skipRow, true);
}
