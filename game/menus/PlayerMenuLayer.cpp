/*
 * Builds the player's upgrade menu and handles its purchases: a gold header, a player row that
 * sells 1, 10 or 100 levels, and a row for each active skill. setting creates the rows, connects
 * their touch handlers and subscribes to gold, damage and name events; later purchases and events
 * redraw the rows through the update methods. The level prices are shared state: updatePlayerLabel
 * refreshes them through sumLevelSkip, and the buttons and touch handlers read them, so it must
 * run before the buttons are enabled. Skill levels are instead read from the save data whenever
 * they are needed. The frame update closes the skip buttons and steers the "new" marks.
 */
#include "game/menus/PlayerMenuLayer.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/Calc.h"
#include "game/battle/GoldManager.h"
#include "game/battle/NpcSkillManager.h"
#include "game/battle/Player.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/PlayerManager.h"
#include "game/battle/PlayerSkillManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/models/PlayerModel.h"
#include "game/core/models/PlayerSkillModel.h"
#include "game/menus/MainMenuLayer.h"
#include "game/menus/PlayerNameLayer.h"
#include "game/online/KvlAPI.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"

// Slot 0 belongs to the header gold and the level buttons; a skill row uses the slot whose index
// is its skill id, so the array size limits which ids can follow the gold.
std::array<EventSlot, 10> PlayerMenuLayer::goldUpdateEventId{};
EventSlot PlayerMenuLayer::buttonUpdateId;
EventSlot PlayerMenuLayer::dmgEventId;
EventSlot PlayerMenuLayer::nameUpdateEventId;
EventSlot PlayerMenuLayer::relicUpdateEventId;
EventSlot PlayerMenuLayer::worldUpdateEventId;

namespace {

using Touch = engine::ui::Widget::TouchEventType;
using BigInt = MenuLayer::BigInt;

constexpr const char* kPlayerRowFile = "lumaform/player_menu_item_layer.csb";
constexpr const char* kSkillRowFile = "lumaform/player_menu_skill_item_layer.csb";
// The level buttons of the player row with their level counts.
constexpr std::array<const char*, 3> kLevelButtons = {"level_up_button", "level_skip10", "level_skip100"};
// Runs parallel to kLevelButtons, and countIndex turns a count back into the same index. The three
// must be changed together.
constexpr std::array<int, 3> kLevelCounts = {1, 10, 100};
// The header line of the gold display (one above the damage header's line).
constexpr float kHeaderGoldY = Define::menu_height - Define::menu_close_button_height -
                               (Define::menu_header_height - Define::menu_close_button_height) * 0.5f -
                               Define::menu_border_padding * 0.5f + 1;
constexpr int kFirstSkillId = 1;
constexpr int kLastSkillId = 7;

// The table holds one text per language, indexed by the language number; at() throws if that
// number is outside the four entries.
std::string text(const std::array<const char*, 4>& table) {
    return table.at(static_cast<std::size_t>(Util::getLang()));
}

// Gives 0 for 1 and 1 for 10; other counts, not just 100, land on index 2.
std::size_t countIndex(int count) { return count == 1 ? 0 : count == 10 ? 1 : 2; }

// A positive amount as symbol text, anything else as "-".
std::string positiveOrDash(const BigInt& value) { return value > 0 ? Util::cppIntToSymbol(value) : "-"; }

// A null parent, a missing child and a child of another type all give null, so lookups can be
// nested without a check between them.
template <typename T = engine::Node>
T* child(engine::Node* parent, const std::string& name) {
    return parent != nullptr ? dynamic_cast<T*>(parent->getChildByName(name)) : nullptr;
}

void setNumber(engine::Node* parent, const std::string& name, const std::string& value) {
    if (auto* label = child<NumberingUI>(parent, name)) label->setNumber(value);
}

// The player's name is stored under the same key as the hero names, with id 0. That is why the
// name handler below reacts to npcId 0.
std::string playerName() {
    return SaveDataManager::getInstance()->getWithId(SaveKeys::NPC_NAME_, text(Define::PLAYER), 0,
                                                     SaveDataManager::READ_CACHED_NO_DEFAULT);
}

// The default 0 stands for a skill not learned yet; the code below tests for it to show locks and
// "new" marks.
int savedSkillLevel(int skillId) {
    return SaveDataManager::getInstance()->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, skillId);
}

// The icon of the player's soldier class.
std::string classThumb() {
    switch (SaveDataManager::getInstance()->get(SaveKeys::SELECTED_PLAYER_NUMBER, 0)) {
        case 1:
            return "player_thumb_14.png";
        case 2:
            return "player_thumb_15.png";
        case 3:
            return "player_thumb_16.png";
        default:
            return "player_thumb_0.png";
    }
}

}  // namespace

PlayerMenuLayer* PlayerMenuLayer::create(std::weak_ptr<PlayerManager> manager) {
    auto* menu = engine::createAndInit<PlayerMenuLayer>();
    if (menu == nullptr || !menu->setting(std::move(manager))) return nullptr;
    return menu;
}

// The handlers draw into this menu's rows: they go with it, unless a newer menu of the class has
// already replaced them.
PlayerMenuLayer::~PlayerMenuLayer() = default;

bool PlayerMenuLayer::init() { return MenuLayer::init(); }

void PlayerMenuLayer::onEnter() { MenuLayer::onEnter(); }

void PlayerMenuLayer::onExit() { MenuLayer::onExit(); }

// Returns false as soon as a required part is missing, and create then gives null. The order
// matters: labels are created before they are looked up, and prices are computed before the
// buttons are enabled from them.
bool PlayerMenuLayer::setting(std::weak_ptr<PlayerManager> manager) {
    playerManager = std::move(manager);
    const std::shared_ptr<PlayerManager> players = playerManager.lock();
    if (!players) return false;
    const std::shared_ptr<Player> player = players->getPlayer();
    if (!player) return false;

    // Header: the displayed gold.
    if (engine::Sprite* goldIcon = Util::createSpriteWithFrame(Plist::PARTS, "gold2.png")) {
        goldIcon->setScale(0.7f);
        goldIcon->setAnchorPoint(engine::Vec2(0, 0.5f));
        goldIcon->setPosition(391, kHeaderGoldY);
        addChild(goldIcon);
    }
    NumberingUI* goldLabel = NumberingUI::create("0", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, 14);
    if (goldLabel == nullptr) return false;
    goldLabel->setName("uiHalfWindowHeaderNumber");
    goldLabel->setAnchorPoint(engine::Vec2(1, 0.5f));
    goldLabel->setPosition(519, kHeaderGoldY);
    // Gives the header its value until the first gold event arrives; without a gold manager it
    // stays at "0".
    if (const std::shared_ptr<GoldManager> gold = goldManager.lock())
        goldLabel->setNumber(Util::cppIntToSymbol(gold->getShownGold()));
    addChild(goldLabel);

    // The player row.
    engine::Node* row = engine::LayoutLoader::createNode(kPlayerRowFile);
    if (row == nullptr) return false;
    // Remembered so that the update methods can recognise this row and use the pointers cached
    // below instead of searching by name.
    playerRow = row;
    row->setAnchorPoint(engine::Vec2(0.5f, 1));
    Util::replaceTextFromPosition(row, "description_pos", text(Define::PLAYER_LEVEL_UP_DESCRIPTION), 17, 3);
    MenuLayer::setIcon(row, Plist::PLAYER_THUMB, classThumb(), -1);

    if (auto* tapArea = child<engine::ui::Widget>(row, "tap_area")) {
        tapArea->setTouchEnabled(true);
        // The touch must also reach the list behind the row, or a drag that starts here could not
        // scroll it.
        tapArea->setSwallowTouches(false);
        tapArea->addTouchEventListener([this](engine::Ref*, Touch type) {
            if (type == Touch::BEGAN) CloseSkipLayer();
            // The release counts as a tap only while the scroll view says buttons are available,
            // so the form stays closed otherwise.
            if (type != Touch::ENDED || scrollView == nullptr || !scrollView->isButtonAvailable()) return;
            // Passes no hero, unlike the edit button of the hero popup, because this form is for
            // the player's own name.
            PlayerNameLayer* form = PlayerNameLayer::create(nullptr);
            if (form == nullptr) return;
            if (const std::shared_ptr<World> world = World::getInstance().lock())
                world->addNode(form, Define::ZORDER_DIALOG);
        });
    }

    auto* name = child<engine::ui::Text>(row, "name");
    if (name != nullptr) name->setString(playerName());
    registerHandler<PlayerNameUpdateEvent>(nameUpdateEventId, [name](const PlayerNameUpdateEvent& event) {
        if (event.npcId != 0) return;
        if (name != nullptr) name->setString(playerName());
        // The game server shows the player's name in the rankings.
        KvlAPI::updateUserSetting([] {});
    });

    for (std::size_t i = 0; i < kLevelButtons.size(); ++i) {
        auto* button = child<engine::ui::Button>(row, kLevelButtons[i]);
        // A missing level button ends the setup, since setLevelUpEvent uses the pointer without a
        // check.
        if (button == nullptr) {
            engine::log("PlayerMenuLayer: the player row has no %s", kLevelButtons[i]);
            return false;
        }
        NumberingUI::replaceFromPosition(button, "effect_base", "effect", NUMBER_IMG_BTN_TEXT, 10);
        NumberingUI::replaceFromPosition(button, "price_base", "price", NUMBER_IMG_BTN_TEXT, 10);
        setLevelUpEvent(button, player, kLevelCounts[i]);
    }
    NumberingUI::replaceFromPosition(row, "level_base", "level", NUMBER_IMG_UI_LIST_TEXT, 12);
    NumberingUI* dmgLabel = NumberingUI::replaceFromPosition(row, "dmg_base", "dmg", NUMBER_IMG_UI_LIST_TEXT, 12);
    // This needs a second loop after the labels exist: "effect" and "price" are found by the names
    // that replaceFromPosition was given above. A label that could not be made stays null here and
    // is skipped when drawing.
    for (std::size_t i = 0; i < kLevelButtons.size(); ++i) {
        levelButtons[i] = child<engine::ui::Button>(row, kLevelButtons[i]);
        gainLabels[i] = child<NumberingUI>(levelButtons[i], "effect");
        priceLabels[i] = child<NumberingUI>(levelButtons[i], "price");
    }
    levelLabel = child<NumberingUI>(row, "level");
    createHeaderAndDmgLabel("window_header_player.png", dmgEventId, dmgLabel);
    // Fills levelPrices for the first time. updatePlayerButtonByGold further down reads those
    // prices and does not compute them itself.
    updatePlayerLabel(row, player);
    // The gains depend on the attack factors and the heroes' DPS as well as on the level, so they
    // are drawn again on a damage event even if no level was bought.
    registerHandler<PlayerDmgEvent>(buttonUpdateId,
                                    [this, row, player](const PlayerDmgEvent&) { updatePlayerLabel(row, player); });
    listContainer->addChild(row);

    // One row per active skill.
    for (int id : PlayerSkillModel::getInstance()->getSkillIds()) {
        engine::Node* skillRow = engine::LayoutLoader::createNode(kSkillRowFile);
        if (skillRow == nullptr) return false;
        skillRow->setAnchorPoint(engine::Vec2(0.5f, 1));
        MenuLayer::setIcon(skillRow, Plist::PLAYER_THUMB, "player_thumb_", id);
        auto* button = child<engine::ui::Button>(skillRow, "level_up_button");
        if (button == nullptr) {
            engine::log("PlayerMenuLayer: the skill row has no level_up_button");
            return false;
        }
        NumberingUI::replaceFromPosition(button, "price_base", "price", NUMBER_IMG_BTN_TEXT, 10);
        // Marks are collected just for skills at level 0. The frame update animates them and the
        // first purchase removes them.
        if (savedSkillLevel(id) == 0) {
            if (engine::Node* mark = button->getChildByName("new")) newMarks[id] = mark;
        }
        button->setSwallowTouches(false);
        setSkillPurchaseEvent(button, skillRow, id);
        updateSkillButtonByGold(button, id);
        // The id is used as an index into the fixed slot array. An id outside it still gets a
        // working row, but its button does not follow gold events.
        if (id >= 0 && static_cast<std::size_t>(id) < goldUpdateEventId.size()) {
            registerHandler<GoldUpdateEvent>(
                goldUpdateEventId[static_cast<std::size_t>(id)],
                [this, button, id](const GoldUpdateEvent&) { updateSkillButtonByGold(button, id); });
        } else {
            engine::log("PlayerMenuLayer: skill id %d has no gold handler slot", id);
        }
        NumberingUI::replaceFromPosition(skillRow, "level_base", "level", NUMBER_IMG_UI_LIST_TEXT, 12);
        listContainer->addChild(skillRow);
        skillRows[id] = skillRow;
        // Comes after the price and level labels were created, because it finds them by name and
        // silently skips missing ones.
        updateSkillLabel(skillRow, id);
    }

    createPrestigeItem(player);

    engine::ui::Button* levelButton = levelButtons[0];
    updatePlayerButtonByGold(levelButton);
    // The header shows the amount carried by the event, while the buttons are judged by isBuyable.
    registerHandler<GoldUpdateEvent>(goldUpdateEventId[0],
                                     [this, goldLabel, levelButton](const GoldUpdateEvent& event) {
                                         goldLabel->setNumber(Util::cppIntToSymbol(event.gold));
                                         updatePlayerButtonByGold(levelButton);
                                     });

    scheduleUpdate();
    return finishInit();
}

// Gives null for an id that has no row, so callers must check the result.
engine::Node* PlayerMenuLayer::getSkillRow(int skillId) const {
    const auto found = skillRows.find(skillId);
    return found != skillRows.end() ? found->second : nullptr;
}

// Returns what the last sumLevelSkip left, without computing anything. The reference is to a
// member, so its value changes with the next label update.
const BigInt& PlayerMenuLayer::getLevelPrice(int count) const { return levelPrices.at(countIndex(count)); }

// ---- the player row ----

void PlayerMenuLayer::sumLevelSkip(const std::shared_ptr<Player>& player, BigInt& gain1, BigInt& gain10,
                                   BigInt& gain100) {
    // Reset first, so that an early return leaves NO_PRICE and not the prices of an earlier call.
    for (BigInt& price : levelPrices) price = NO_PRICE;
    if (!player) return;
    const int level = player->getLevel();
    PlayerModel* model = PlayerModel::getInstance();
    const PlayerEntity* current = model->get(level);
    if (current == nullptr) return;

    // The prices of the next 1, 10 and 100 levels change only with the level: summed once per level.
    if (summedLevel != level) {
        // Later calls at the same level skip the loop and reuse the stored sums, which saves up to
        // 100 table lookups on each damage event.
        summedLevel = level;
        summedPrices = {BigInt(NO_PRICE), BigInt(NO_PRICE), BigInt(NO_PRICE)};
        summedRows = {nullptr, nullptr, nullptr};
        BigInt sum = 0;
        // Keeps a running total and stores it at three points. At level 5 the first price is the
        // gold of level 6, the second the sum for levels 6 to 15, and the third the sum for 6 to
        // 105.
        for (int b = 1; b <= 100; ++b) {
            const PlayerEntity* next = model->get(level + b);
            // The table has ended. With 40 levels left, the prices for 1 and 10 are set, while the
            // one for 100 keeps NO_PRICE and a null row: a skip is sold whole or not at all.
            if (next == nullptr) break;
            sum += next->getGold();
            if (b == 1 || b == 10 || b == 100) {
                summedPrices[countIndex(b)] = sum;
                summedRows[countIndex(b)] = next;
            }
        }
    }
    // Needed on the cached path too, since levelPrices was cleared at the top of this call.
    levelPrices = summedPrices;
    // At the last level there is no gain to price.
    if (summedRows[0] == nullptr) return;

    // One instant: the factors and the heroes' DPS are the same for every row priced here.
    const Calc::TapFactors factors = Player::tapFactors();
    Calc::NpcDpsOnce heroesDps;
    const BigInt atkNow = Calc::playerAtk(*current, factors, false, &heroesDps);
    std::array<BigInt*, 3> gains = {&gain1, &gain10, &gain100};
    for (std::size_t index = 0; index < summedRows.size(); ++index) {
        // A gain is the attack at the target level minus the attack now. If the attack is 50 now
        // and 80 ten levels on, the second gain is 30. Without a target row the caller's value is
        // left alone, so the caller must start it at zero.
        if (summedRows[index] != nullptr)
            *gains[index] = Calc::playerAtk(*summedRows[index], factors, false, &heroesDps) - atkNow;
    }
}

// Recomputes prices and gains before drawing, so it must follow each change of the player's level.
// Gains start at zero, which is shown as "-" when no further level exists.
void PlayerMenuLayer::updatePlayerLabel(engine::Node* row, const std::shared_ptr<Player>& player) {
    std::array<BigInt, 3> gains{0, 0, 0};
    sumLevelSkip(player, gains[0], gains[1], gains[2]);
    // Any other row, including null, is searched by name and may lack some labels; the cached
    // pointers would draw into the wrong row.
    const bool ownRow = row != nullptr && row == playerRow;
    for (std::size_t i = 0; i < kLevelButtons.size(); ++i) {
        engine::Node* button = ownRow ? levelButtons[i] : child(row, kLevelButtons[i]);
        NumberingUI* gain = ownRow ? gainLabels[i] : child<NumberingUI>(button, "effect");
        NumberingUI* price = ownRow ? priceLabels[i] : child<NumberingUI>(button, "price");
        if (gain != nullptr) gain->setNumber(positiveOrDash(gains[i]));
        if (price != nullptr) price->setNumber(positiveOrDash(levelPrices[i]));
    }
    const int level = player ? player->getLevel() : 0;
    if (NumberingUI* label = ownRow ? levelLabel : child<NumberingUI>(row, "level"))
        label->setNumber(level > 0 ? std::to_string(level) : "-");
}

// Takes the single-level button and finds the two others through its row. It uses the prices of
// the last label update, so after a level change updatePlayerLabel must come first.
void PlayerMenuLayer::updatePlayerButtonByGold(engine::ui::Button* levelButton) {
    if (levelButton == nullptr) return;
    engine::Node* row = levelButton->getParent();
    const bool ownRow = row != nullptr && row == playerRow;
    for (std::size_t i = 0; i < kLevelButtons.size(); ++i) {
        auto* button = i == 0   ? levelButton
                       : ownRow ? levelButtons[i]
                                : child<engine::ui::Button>(row, kLevelButtons[i]);
        if (button == nullptr) continue;
        const BigInt& price = levelPrices[i];
        // Testing for a positive price keeps a button off when its levels do not exist, whatever
        // isBuyable would answer for such a price.
        Util::setButtonEnabled(button, price > 0 && isBuyable(price));
    }
}

// One handler serves all three counts; the single-level button also starts the long press that
// opens the skip buttons. The handler shares ownership of the player, so the player stays alive
// while the button keeps it.
void PlayerMenuLayer::setLevelUpEvent(engine::ui::Button* button, const std::shared_ptr<Player>& player, int count) {
    button->setSwallowTouches(false);
    button->addTouchEventListener([this, button, player, count](engine::Ref*, Touch type) {
        if (count == 1) createLevelSkipLayerIfNeed(button, type, player, levelPrices[0]);
        // Takes back the highlight that the long press code may have set, once the list no longer
        // accepts button taps.
        if (scrollView != nullptr && !scrollView->isButtonAvailable())
            button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
        if (type == Touch::BEGAN && count == 1) CloseSkipLayer();
        if (type != Touch::ENDED || scrollView == nullptr || !scrollView->isButtonAvailable()) return;

        // Read at release, not when the handler was set, so it is the price for the current level.
        // A count of 10 reads index 1.
        const BigInt price = levelPrices[countIndex(count)];
        // The gold is taken before the level rises; if that fails, the level, prices and timer all
        // stay as they were.
        if (!useGold(price)) {
            SoundManager::getInstance()->playUISE("se/disable.wav");
            return;
        }
        SoundManager::getInstance()->playUISE("se/up.wav");
        // Must come before the label update, because sumLevelSkip prices the levels that follow
        // player->getLevel().
        player->appendLevel(count);
        updatePlayerLabel(button->getParent(), player);
        // Restarts the timeout checked in update, so the skip buttons stay open while the player
        // keeps buying.
        lastPressTime = engine::nowNanos();
        createPrestigeItem(player);
        updateGold();
    });
}

void PlayerMenuLayer::createLevelSkipLayerIfNeed(engine::ui::Button* button, Touch type,
                                                 const std::shared_ptr<Player>& /*player*/, const BigInt& price) {
    if (type == Touch::BEGAN) {
        CloseSkipLayer();
        // A long press has no effect unless at least the next single level can be paid for.
        if (isBuyable(price)) {
            button->setBrightStyle(engine::ui::Widget::BrightStyle::HIGHLIGHT);
            // The tag identifies the one pending press. An older one is stopped first, or it could
            // still open the buttons for an earlier touch.
            stopActionByTag(longPressTag);
            auto* press = engine::Sequence::create(
                engine::DelayTime::create(LONG_PRESS_DELAY), engine::CallFunc::create([this, button] {
                    // The row and start position are kept because closeSkipLayer_base needs the
                    // same values to undo the opening.
                    skipRow = button->getParent();
                    skipStartPosition = createSkipLayerButtons(skipRow, button, "level");
                    skipLayerOpen = true;
                }));
            press->setTag(longPressTag);
            runAction(press);
            // Also protects the pending press: update stops it once the timeout has passed since
            // lastPressTime, so an old time would cancel it on the next frame. For the same reason
            // LONG_PRESS_DELAY has to be shorter than SKIP_BUTTONS_TIMEOUT.
            lastPressTime = engine::nowNanos();
        }
    }
    judgeCancelSkipLayer(button, type, longPressTag);
}

void PlayerMenuLayer::CloseSkipLayer() {
    // Lets callers close without asking first. update does so on each frame after the timeout, and
    // the closing step must run just once per opening.
    if (!skipLayerOpen) return;
    closeSkipLayer_base(skipRow, skipStartPosition, "level", 0.12f);
    skipLayerOpen = false;
}

void PlayerMenuLayer::update(float /*dt*/) {
    // lastPressTime is in nanoseconds and is divided by 1e9 to match seconds: 2,500,000,000
    // becomes 2.5.
    bool close = Util::now() - static_cast<double>(lastPressTime) / 1e9 > SKIP_BUTTONS_TIMEOUT;
    // Only vertical movement counts. Going beyond the tap threshold means the list is being
    // dragged, which closes the buttons without waiting for the timeout.
    if (scrollView != nullptr &&
        std::fabs(scrollView->getTouchCurrent().y - scrollView->getTouchStart().y) > MyScrollView::TAP_THRESHOLD)
        close = true;
    if (close) {
        CloseSkipLayer();
        // A press that has not fired yet is cancelled too; otherwise the buttons would open in the
        // middle of a drag.
        stopActionByTag(longPressTag);
    }

    // The "new" mark of an unlearned skill shows only while its button is bright; then it copies the
    // bottom bar's player badge (shown or not, and its pulse scale) so both pulse together.
    const engine::Sprite* barBadge = owner != nullptr ? owner->getPlayerBadge() : nullptr;
    for (int id = kFirstSkillId; id <= kLastSkillId; ++id) {
        const auto found = newMarks.find(id);
        if (found == newMarks.end()) continue;
        engine::Node* mark = found->second;
        auto* button = dynamic_cast<engine::ui::Button*>(mark->getParent());
        if (savedSkillLevel(id) != 0 || button == nullptr) continue;
        if (!button->isBright()) {
            // A dimmed button hides its mark at once. If it is bright but there is no bar badge to
            // copy, the mark keeps its last state.
            mark->setVisible(false);
        } else if (barBadge != nullptr) {
            mark->setVisible(barBadge->isVisible());
            mark->setScale(barBadge->getScaleX(), barBadge->getScaleY());
        }
    }
}

// ---- the skill rows ----

void PlayerMenuLayer::updateSkillLabel(engine::Node* row, int skillId) {
    const int level = savedSkillLevel(skillId);
    PlayerSkillModel* model = PlayerSkillModel::getInstance();
    // At level 0 this asks for a level 0 entry. If there is none, the name and description already
    // in the row stay.
    const PlayerSkillEntity* current = model->get(skillId, level);
    const PlayerSkillEntity* next = model->get(skillId, level + 1);

    if (current != nullptr) {
        if (auto* name = child<engine::ui::Text>(row, "name")) name->setString(current->name);
        Util::replaceTextFromPosition(row, "description_pos", current->description, 17, 3);
    }
    setNumber(row, "level", level < 1 ? "-" : Util::cppIntToSymbol(level));
    if (engine::Node* overlay = child(row, "disable_overlay")) overlay->setVisible(level < 1);

    engine::Node* button = child(row, "level_up_button");
    auto* title = child<engine::ui::Text>(button, "btn_txt_lv");
    if (next != nullptr) {
        if (title != nullptr) {
            // An unlearned skill gets the localised title at full width; from level 1 on the
            // button reads "LV UP".
            if (level < 1) {
                title->setString(text(Define::PLAYER_SKILL_BUTTON_TITLE));
                title->setScaleX(1);
            } else {
                title->setString("LV UP");
            }
        }
        // The price is that of the level to be bought: at level 3 it comes from the level 4 entry.
        setNumber(button, "price", Util::cppIntToSymbol(next->getGold()));
    } else {
        if (title != nullptr) title->setString("LV MAX");
        setNumber(button, "price", "-");
    }
}

// Works from the saved level each time, so after a purchase it judges the following level. Without
// a next entry the button is disabled.
void PlayerMenuLayer::updateSkillButtonByGold(engine::ui::Button* button, int skillId) {
    const PlayerSkillEntity* next = PlayerSkillModel::getInstance()->get(skillId, savedSkillLevel(skillId) + 1);
    Util::setButtonEnabled(button, next != nullptr && isBuyable(next->getGold()));
}

void PlayerMenuLayer::setSkillPurchaseEvent(engine::ui::Button* button, engine::Node* row, int skillId) {
    button->addTouchEventListener([this, button, row, skillId](engine::Ref*, Touch type) {
        if (scrollView != nullptr && !scrollView->isButtonAvailable())
            button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
        if (type != Touch::ENDED || scrollView == nullptr || !scrollView->isButtonAvailable()) return;

        // Read at each release, so the same handler sells level 1 first and later levels
        // afterwards.
        const int level = savedSkillLevel(skillId);
        const PlayerSkillEntity* next = PlayerSkillModel::getInstance()->get(skillId, level + 1);
        if (next == nullptr) {
            SoundManager::getInstance()->playUISE("se/disable.wav");
            engine::log("既にレベルが最大なのにボタンが押されている");
            return;
        }
        if (!useGold(next->getGold())) {
            SoundManager::getInstance()->playUISE("se/disable.wav");
            return;
        }
        // Once erased, the mark is out of reach of update, so it has to be hidden here or it would
        // keep its last look.
        if (level == 0) {
            const auto mark = newMarks.find(skillId);
            if (mark != newMarks.end()) {
                mark->second->setVisible(false);
                newMarks.erase(mark);
            }
        }
        // Saved before the refreshes below, because updateSkillLabel reads the level back from the
        // save data and would otherwise draw the old one.
        SaveDataManager::getInstance()->setWithId(SaveKeys::PLAYER_SKILL_LEVEL_, level + 1, skillId);
        // The first level counts as gaining the skill: it has its own sound and is announced by an
        // event. Later levels just play the level-up sound.
        if (next->level == 1) {
            SoundManager::getInstance()->playUISE("se/get.wav");
            if (EventManager* bus = EventManager::getInstance())
                bus->sendEvent(std::make_shared<NewPlayerSkillGetEvent>(skillId));
        } else {
            SoundManager::getInstance()->playUISE("se/up.wav");
        }
        // If the manager is already gone, this step is skipped, yet the level stays saved and the
        // row is still redrawn.
        if (const std::shared_ptr<PlayerManager> players = playerManager.lock()) players->updatePlayerSkills();
        updateSkillLabel(row, skillId);
        updateGold();
    });
}
