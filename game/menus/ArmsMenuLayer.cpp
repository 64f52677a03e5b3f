/*
 * Builds the artifact menu: a header with the relic count, a row that draws a new artifact, and
 * one row for each owned artifact that levels it up. A tap pays with relics, changes the artifact
 * store or the save data, and then rebuilds the whole list from them, so rows are never edited in
 * place after a purchase. Between rebuilds, relic events keep the count and the buttons up to
 * date. Those handlers hold raw pointers to widgets, so they must be dropped when their rows go.
 */
#include "game/menus/ArmsMenuLayer.h"

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "engine/base/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/PlayerArtifact.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/models/ArtifactModel.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"

// Slot 0 belongs to the header's relic count and lasts through list rebuilds, slot 1 to the draw
// button, and an artifact's button takes its id + 1, so artifact 3 uses slot 4. The slots are
// static and thus shared by all instances of the menu.
std::array<EventSlot, ArmsMenuLayer::UPDATE_EVENT_SLOTS> ArmsMenuLayer::updateEventId{};
EventSlot ArmsMenuLayer::dmgEventId;

namespace {

using TouchType = engine::ui::Widget::TouchEventType;

constexpr const char* kRowLayout = "lumaform/artifact_menu_item_layer.csb";
constexpr const char* kHeaderFrame = "window_header_artifact.png";
constexpr const char* kRelicIconFrame = "diamond_0_icon.png";
constexpr const char* kThumbPrefix = "artifacts_thumb_";
constexpr std::size_t kDrawSlot = 1;
// The header line of the menu base (296), one higher.
constexpr float kHeaderLabelY = 297.0f;

const char* text(const Define::TextTable<1>& table) { return table[static_cast<std::size_t>(Util::getLang())]; }

int savedLevel(int artifactId) {
    return SaveDataManager::getInstance()->getWithId(SaveKeys::ARTIFACT_LEVEL_, 0, artifactId);
}

// List buttons act only on a tap: once the list scrolls the button goes back to its normal look,
// and the action runs on the end of a touch that is still a tap.
void onTap(engine::ui::Button* button, MyScrollView* const* view, std::function<void()> action) {
    // The address of the menu's scroll view pointer is captured, not its value: the rows are first
    // built before finishInit, and each touch must see the pointer as it is then. While it is
    // null, a touch counts as a tap.
    button->addTouchEventListener([button, view, action = std::move(action)](engine::Ref*, TouchType type) {
        const bool tap = *view == nullptr || (*view)->isButtonAvailable();
        if (!tap) button->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
        if (type == TouchType::ENDED && tap) action();
    });
}

void refuse() { SoundManager::getInstance()->playUISE("se/disable.wav"); }

}  // namespace

ArmsMenuLayer* ArmsMenuLayer::create(PlayerArtifact* artifacts) {
    auto* menu = engine::createAndInit<ArmsMenuLayer>();
    if (menu == nullptr) return nullptr;
    return menu->setting(artifacts) ? menu : nullptr;
}

// The handlers draw into this menu's label and buttons: they go with it.
ArmsMenuLayer::~ArmsMenuLayer() = default;

void ArmsMenuLayer::removeRelicHandler(std::size_t index) {
    updateEventId[index].reset();
    relicUpdates[index].reset();
}

bool ArmsMenuLayer::setting(PlayerArtifact* store) {
    // The menu takes its gold manager from the world, so without a running world the setup fails
    // and create returns null.
    const std::shared_ptr<World> world = World::getInstance().lock();
    if (!world) return false;
    goldManager = world->getGoldManager();
    artifacts = store;

    createHeaderAndDmgLabel(kHeaderFrame, dmgEventId, nullptr);

    if (engine::Sprite* icon = Util::createSpriteWithFrame(Plist::PARTS, kRelicIconFrame)) {
        icon->setScale(0.65f);
        icon->setAnchorPoint(engine::Vec2(0, 0.5f));
        icon->setPosition(391, kHeaderLabelY);
        addChild(icon);
    }
    NumberingUI* relicLabel = NumberingUI::create("0", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, 14);
    if (relicLabel == nullptr) return false;
    relicLabel->setName("relic_label");
    relicLabel->setAnchorPoint(engine::Vec2(1, 0.5f));
    relicLabel->setPosition(519, kHeaderLabelY);
    relicLabel->setNumber(SaveDataManager::getInstance()->getRelicCount().str());
    addChild(relicLabel);
    // Without an event manager the label keeps the number set above.
    if (EventManager::getInstance() != nullptr) {
        relicUpdates[0] = EventManager::subscribe<RelicUpdateEvent>(
            updateEventId[0],
            [relicLabel](const RelicUpdateEvent& event) { relicLabel->setNumber(event.relic.str()); });
    }

    loadArtifactItems();
    return finishInit();
}

void ArmsMenuLayer::loadArtifactItems() {
    const std::vector<int> ids = ArtifactModel::getInstance()->getArtifactIds();
    // The owned count is also the index of the next draw price: with two artifacts owned, the draw
    // costs entry 2 of the table. A null store counts as none owned.
    const std::size_t owned = artifacts != nullptr ? artifacts->getArtifactEntities().size() : 0;
    const bool allOwned = owned >= ids.size();
    // Draws are priced for as many artifacts as the price table holds.
    const bool priced = owned < Define::RELIC_GET_PRICE.size();
    if (!allOwned && !priced) engine::log("ArmsMenuLayer: no draw price for %zu owned artifacts", owned);
    const BigInt drawPrice = allOwned || !priced ? BigInt(0) : BigInt(Define::RELIC_GET_PRICE[owned]);

    engine::Node* drawRow =
        createItem(0, text(Define::ARTIFACT_GETTER_TITLE),
                   text(allOwned ? Define::ARTIFACT_GETTER_COMPLETED : Define::ARTIFACT_GETTER_DESCIRPTION), drawPrice,
                   DRAW_ROW_LEVEL);

    // The buttons of the previous list are gone: so are their handlers.
    for (std::size_t i = 1; i < UPDATE_EVENT_SLOTS; ++i) removeRelicHandler(i);

    if (auto* button =
            drawRow != nullptr ? dynamic_cast<engine::ui::Button*>(drawRow->getChildByName("button")) : nullptr) {
        // A price of 0 stands for "nothing to buy", either because all artifacts are owned or
        // because the table has no entry; the button is then disabled and its action only plays
        // the refusal sound.
        if (drawPrice <= 0) {
            onTap(button, &scrollView, refuse);
            Util::setButtonEnabled(button, false);
        } else {
            onTap(button, &scrollView, [this, drawPrice, button] { drawArtifact(drawPrice, button); });
            addUpdateEventToButton(kDrawSlot, button, drawPrice);
        }
    }

    ArtifactModel* model = ArtifactModel::getInstance();
    for (const int id : ids) {
        const int level = savedLevel(id);
        // Level 0 means not owned; such artifacts get no row and can only come from the draw.
        if (level < 1) continue;
        const ArtifactEntity* current = model->get(id, level);
        const ArtifactEntity* next = model->get(id, level + 1);
        if (current == nullptr) continue;
        // The row after the current level carries the price of reaching it. When there is none,
        // the artifact is at its top level, and the price 0 makes createItem show "LV MAX".
        const BigInt price = next != nullptr ? next->getRelic() : BigInt(0);
        engine::Node* row = createItem(id, current->name, current->description, price, level);
        auto* button = row != nullptr ? dynamic_cast<engine::ui::Button*>(row->getChildByName("button")) : nullptr;
        if (button == nullptr) continue;
        if (price <= 0) {
            onTap(button, &scrollView, refuse);
            Util::setButtonEnabled(button, false);
            continue;
        }
        onTap(button, &scrollView, [this, price, next] { levelUpArtifact(price, next); });
        if (id >= 0 && static_cast<std::size_t>(id) + 1 < UPDATE_EVENT_SLOTS) {
            addUpdateEventToButton(static_cast<std::size_t>(id) + 1, button, price);
        } else {
            // No handler slot for this id: the look is set now and at every rebuild only.
            engine::log("ArmsMenuLayer: no relic handler slot for artifact %d", id);
            Util::setButtonEnabled(button, isBuyableByRelic(price));
        }
    }

    updateRelic();
}

// Fills one row from the layout and appends it to the list. The price decides whether the button
// is usable and what it says, and DRAW_ROW_LEVEL as the level selects the look of the draw row.
// Returns null when the layout can't be loaded; a missing child is skipped. The tap action is left
// to the caller.
engine::Node* ArmsMenuLayer::createItem(int icon, const std::string& name, const std::string& description,
                                        const BigInt& price, int level) {
    engine::Node* row = engine::LayoutLoader::createNode(kRowLayout);
    if (row == nullptr) {
        engine::log("ArmsMenuLayer: the row layout %s cannot be loaded", kRowLayout);
        return nullptr;
    }
    row->setAnchorPoint(engine::Vec2(0.5f, 1));
    setIcon(row, Plist::ARTIFACTS_THUMB, kThumbPrefix, icon);

    if (auto* nameText = dynamic_cast<engine::ui::Text*>(row->getChildByName("name"))) nameText->setString(name);
    Util::replaceTextFromPosition(row, "description_pos", description, Util::getLang() == 1 ? 16.0f : 17.0f, 3.0f);

    auto* button = dynamic_cast<engine::ui::Button*>(row->getChildByName("button"));
    if (button != nullptr) {
        // Touches pass on to the list below, so a drag that starts on a button can still scroll.
        button->setSwallowTouches(false);
        NumberingUI* priceLabel =
            NumberingUI::replaceFromPosition(button, "price_base_position", "price_label", NUMBER_IMG_UI_LIST_TEXT, 11);
        if (price > 0) {
            // Only the label takes the discounted price; the check below and the callers' tap
            // actions work with the price as passed in.
            if (priceLabel != nullptr) priceLabel->setNumber(getDiscountedPrice(price).str());
            Util::setButtonEnabled(button, isBuyableByRelic(price));
        } else {
            if (priceLabel != nullptr) priceLabel->setNumber("");
            Util::setButtonEnabled(button, false);
        }
    }
    auto* title = button != nullptr ? dynamic_cast<engine::ui::Text*>(button->getChildByName("txt_get")) : nullptr;

    if (level == DRAW_ROW_LEVEL) {
        if (engine::Node* frame = row->getChildByName("level_frame")) frame->setVisible(false);
        if (title != nullptr) title->setString(text(Define::ARTIFACT_GETTER_BUTTON_TITLE));
    } else {
        if (NumberingUI* levelLabel =
                NumberingUI::replaceFromPosition(row, "level_base_position", "level", NUMBER_IMG_UI_LIST_TEXT, 0))
            levelLabel->setNumber(std::to_string(level));
        if (title != nullptr) title->setString(price > 0 ? "LV UP" : "LV MAX");
    }

    listContainer->addChild(row);
    return row;
}

// Sets the button's look at once and again on every relic event. The handler keeps its own copy of
// the price, since the caller's variable is gone by the time an event arrives.
void ArmsMenuLayer::addUpdateEventToButton(std::size_t index, engine::ui::Button* button, const BigInt& price) {
    Util::setButtonEnabled(button, isBuyableByRelic(price));
    if (index >= UPDATE_EVENT_SLOTS) return;
    // The slot's former handler is released before its place is taken by the new one.
    removeRelicHandler(index);
    if (EventManager::getInstance() == nullptr) return;
    relicUpdates[index] = EventManager::subscribe<RelicUpdateEvent>(
        updateEventId[index],
        [this, button, price](const RelicUpdateEvent&) { Util::setButtonEnabled(button, isBuyableByRelic(price)); });
}

void ArmsMenuLayer::drawArtifact(const BigInt& price, engine::ui::Button* button) {
    const std::vector<int> ids = ArtifactModel::getInstance()->getArtifactIds();
    // The pick below only ends on an id whose saved level is 0: without one (a saved level whose
    // master row is gone makes the owned count disagree), there is nothing to draw.
    bool anyUnowned = false;
    // This check comes before the payment, so no relics are spent when there is nothing to draw,
    // and the loop below is sure to find an end.
    for (const int id : ids) anyUnowned = anyUnowned || savedLevel(id) == 0;
    if (!anyUnowned) {
        engine::log("ArmsMenuLayer: every artifact is already owned");
        refuse();
        return;
    }

    if (!useRelic(price)) return;
    // The relics are paid now; a second touch on this button must not buy another draw at the same
    // price.
    button->setTouchEnabled(false);

    SaveDataManager* save = SaveDataManager::getInstance();
    const unsigned int seed = save->getArtifactSeed();
    // The saved seed fixes the draw: the same seed and the same owned artifacts give the same
    // result, so repeating it from the same save changes nothing.
    std::mt19937 generator(seed);
    unsigned int rejections = 0;
    int candidate = 0;
    for (;;) {
        const std::uint32_t r = generator();
        // With ten ids, a random value of 23 picks index 3; owned artifacts are rejected and the
        // next value is tried.
        candidate = ids[r % ids.size()];
        if (savedLevel(candidate) == 0) break;
        ++rejections;
    }
    // The seed moves on by the number of rejections: seed 100 with two rejections is saved as 102.
    // With none it stays 100, and the next draw first meets the artifact just won, rejects it and
    // goes on.
    save->setArtifactSeed(seed + rejections);
    // The level must be saved before updateList, which shows only artifacts with a saved level of
    // at least 1.
    save->setWithId(SaveKeys::ARTIFACT_LEVEL_, 1, candidate);
    if (const ArtifactEntity* first = ArtifactModel::getInstance()->get(candidate, 1)) {
        if (artifacts != nullptr) artifacts->registerArtifact(*first, false);
    }

    // The rebuild removes the tapped button and with it the handler that holds the price, so
    // neither may be used from here on. The list jumps to the top, back to the draw row.
    updateList(false);
    SoundManager::getInstance()->playSE("se/artifact.wav", false);
    AnimationPopup::create("effect_artifacts", "effect_artifacts", "ani_artifacts_0/" + std::to_string(candidate),
                           true);
}

bool ArmsMenuLayer::levelUpArtifact(const BigInt& price, const ArtifactEntity* next) {
    // When the payment is refused, nothing changes and the list stays as it is.
    if (!useRelic(price)) return false;
    if (next != nullptr && artifacts != nullptr) artifacts->registerArtifact(*next, false);
    // The scroll position is kept, so the same row stays in view for another level-up.
    updateList(true);
    return true;
}

void ArmsMenuLayer::updateList(bool keep) {
    // The position is read before the rows are removed, because the resizing below can shift it.
    const engine::Vec2 position = scrollView != nullptr ? scrollView->getInnerContainerPosition() : engine::Vec2();
    listContainer->removeAllChildren();
    loadArtifactItems();
    if (scrollView == nullptr) return;
    // The container is fitted to the new rows first, then the scroll area to the container; only
    // then does a restored position or a jump to the top refer to the right height.
    listContainer->adjustLayerToChildren(scrollView->getDirection(), Define::menu_contents_height);
    scrollView->setInnerContainerSize(listContainer->getContentSize());
    if (keep) {
        scrollView->setInnerContainerPosition(position);
    } else {
        scrollView->jumpToTop();
    }
}
