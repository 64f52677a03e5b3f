// The hero menu: construction, the rows' figures and looks, the per-frame check and the bookkeeping
// of the menu's event handlers. The purchases, the skill badge, the revival and the hiring live in
// NpcMenuLayer*.cpp beside this file.
#include "game/menus/NpcMenuLayer.h"

#include <cmath>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/loop/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "game/battle/GoldManager.h"
#include "game/battle/Npc.h"
#include "game/battle/NpcManager.h"
#include "game/battle/World.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SoundManager.h"
#include "game/core/Util.h"
#include "game/core/events/AppEvents.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/models/NpcModel.h"
#include "game/menus/NpcSkillInfoLayer.h"
#include "game/widgets/CommonTwinButtonDialog.h"
#include "game/widgets/MyScrollView.h"
#include "game/widgets/NumberingUI.h"
#include "game/widgets/ScrollViewInner.h"

// Slot 0 belongs to the header's gold label, which is why this table has one entry more than the
// others, and slots 1 to 10 are indexed by the hero id itself. The slots are static and outlive a
// menu, while the subscriptions made through them are kept in the menu's own list.
std::array<EventSlot, NpcMenuLayer::MAX_NPC_ID + 1> NpcMenuLayer::goldUpdateEventId{};
std::array<EventSlot, NpcMenuLayer::MAX_NPC_ID> NpcMenuLayer::diamondUpdateEventId{};
std::array<EventSlot, NpcMenuLayer::MAX_NPC_ID> NpcMenuLayer::nameUpdateEventId{};
std::array<EventSlot, NpcMenuLayer::MAX_NPC_ID> NpcMenuLayer::dieEventId{};
std::array<EventSlot, NpcMenuLayer::MAX_NPC_ID> NpcMenuLayer::spawnEventId{};
EventSlot NpcMenuLayer::updateEventId;

namespace {

// The header line of the menus (see MenuLayer): 296.
constexpr float kHeaderY = Define::menu_height - Define::menu_close_button_height -
                           (Define::menu_header_height - Define::menu_close_button_height) * 0.5f -
                           Define::menu_border_padding * 0.5f;

constexpr float kSkipCloseTime = 0.12f;
// The literal is 64-bit because 3,000,000,000 does not fit a signed 32-bit integer, and it is
// compared with a difference of nanosecond clock readings.
constexpr std::int64_t kSkipTimeoutNanos = 3'000'000'000LL;
constexpr float kReviveTickInterval = 0.5f;

const engine::Color3B kWhite(255, 255, 255);
const engine::Color3B kRed(255, 42, 42);
const engine::Color3B kGreen(78, 241, 48);

// A null parent, a missing name and a child of another type all give null. This lets callers nest
// lookups, as redrawStatusNumber does for the armour labels, and check only the final result.
template <typename T = engine::Node>
T* child(engine::Node* parent, const char* name) {
    return parent != nullptr ? dynamic_cast<T*>(parent->getChildByName(name)) : nullptr;
}

void showChild(engine::Node* row, const char* name, bool visible) {
    if (engine::Node* node = child(row, name)) node->setVisible(visible);
}

void setNumber(engine::Node* parent, const char* name, const std::string& text) {
    if (auto* label = child<NumberingUI>(parent, name)) label->setNumber(text);
}

// The anchor is the middle of the left edge, so x is where the picture starts whatever its width.
engine::Sprite* headerSprite(engine::Node* menu, const char* frame, float x, float y) {
    engine::Sprite* sprite = Util::createSpriteWithFrame(Plist::PARTS, frame);
    if (sprite == nullptr) return nullptr;
    sprite->setAnchorPoint(engine::Vec2(0, 0.5f));
    sprite->setPosition(x, y);
    menu->addChild(sprite);
    return sprite;
}

// The anchor is the middle of the right edge, so a number that gains digits grows to the left and
// keeps its right end at x. The name is what setNumber looks the label up by later.
NumberingUI* headerNumber(engine::Node* menu, const char* name, float x) {
    NumberingUI* label = NumberingUI::create("0", NUMBER_IMG_UI_HALF_WINDOW_HEADER_TEXT, 14);
    if (label == nullptr) return nullptr;
    label->setName(name);
    label->setAnchorPoint(engine::Vec2(1, 0.5f));
    label->setPosition(x, kHeaderY + 1);
    menu->addChild(label);
    return label;
}

}  // namespace

// A price of 0 only means that nothing has been worked out yet. It is not the same as NO_PRICE,
// which marks a purchase that does not exist.
NpcMenuLayer::NpcMenuLayer() {
    for (PriceTable* table : {&levelPrice1, &levelPrice10, &levelPrice100, &hpPrice1, &hpPrice10, &hpPrice100})
        table->fill(0);
    reviveCost.fill(0);
}

NpcMenuLayer::~NpcMenuLayer() {
    // The handlers draw into this menu's rows: they go with it.
    subscriptions.clear();
    engine::releaseAndClear(reviveDialog);
}

// Before autorelease the menu has to be deleted by hand. Afterwards the autorelease pool owns it,
// so a failed setting just returns null and must not delete it as well.
NpcMenuLayer* NpcMenuLayer::create(std::weak_ptr<NpcManager> heroManager) {
    auto* menu = new NpcMenuLayer();
    if (!menu->init()) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu->setting(std::move(heroManager)) ? menu : nullptr;
}

bool NpcMenuLayer::init() {
    if (!MenuLayer::init()) return false;
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(false);
    listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
        // Id 0 closes the open skip buttons of whichever hero they belong to.
        CloseSkipLayer(0, kSkipCloseTime);
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

// The order matters: the status handler and the list container must exist before the first row is
// built, because buildHeroRow adds to the container and asks the hero for a status event. The
// totals and the offer row follow once the hero rows are in place.
bool NpcMenuLayer::setting(std::weak_ptr<NpcManager> heroManager) {
    npcManager = std::move(heroManager);
    const std::shared_ptr<NpcManager> manager = npcManager.lock();
    if (!manager) return false;

    // Header: the living heroes' total DPS and the displayed gold.
    headerSprite(this, "window_header_hero.png", 19, kHeaderY + 2);
    headerSprite(this, "window_header_atk.png", 180, kHeaderY + 2);
    if (engine::Sprite* coin = headerSprite(this, "gold2.png", 391, kHeaderY + 1)) coin->setScale(0.7f);
    headerNumber(this, "npcTotalDpsNumber", 347);
    if (NumberingUI* goldLabel = headerNumber(this, "uiHalfWindowHeaderNumber", 519)) {
        if (const std::shared_ptr<GoldManager> gold = goldManager.lock()) {
            goldLabel->setNumber(Util::cppIntToSymbol(gold->getShownGold()));
            // The label is filled once by hand above, and this subscription keeps it current
            // afterwards. Without an event manager the label keeps that first figure.
            if (EventManager::getInstance() != nullptr) keep(gold->redrawGoldNumber(goldLabel, goldUpdateEventId[0]));
        }
    }

    // One handler serves all rows, since onUpdateStatus finds the row by the id of the hero in the
    // event. It is therefore registered once here and not per row.
    listen<NpcStatusUpdateEvent>(&updateEventId, [this](const NpcStatusUpdateEvent& event) {
        if (std::shared_ptr<Npc> hero = event.npc.lock()) onUpdateStatus(hero);
    });

    // The rows go into a container of their own in place of the base's.
    listContainer = marlotte::ScrollViewInner::create();
    if (listContainer == nullptr) return false;
    listContainer->setContentSize(engine::Size(Define::menu_contents_width, Define::menu_contents_height));

    // Counts the rows really built, not the heroes in the list: expired heroes and ids above
    // MAX_NPC_ID are skipped. With heroes 1 to 12 present it would end at 10.
    unsigned built = 0;
    for (const std::weak_ptr<Npc>& weak : manager->getNpcs()) {
        const std::shared_ptr<Npc> hero = weak.lock();
        if (!hero) continue;
        if (!supported(hero->getId())) {
            engine::log("NpcMenuLayer: hero %d is beyond the heroes the menu can show", hero->getId());
            continue;
        }
        engine::Node* row = createRow();
        if (row == nullptr) return false;
        buildHeroRow(row, hero);
        ++built;
    }
    redrawStatusNumber();
    createNextNpcItem(built, false);

    scheduleUpdate();
    schedule([this](float dt) { updateReviveUi(dt); }, kReviveTickInterval, "updateReviveUi");
    // Comes last because it moves whatever listContainer points to into the scroll view. Until it
    // has run scrollView is null, so isTap answers false and update sees no drag.
    return finishInit();
}

engine::Node* NpcMenuLayer::createRow() {
    engine::Node* row = engine::LayoutLoader::createNode(ROW_FILE);
    if (row == nullptr) {
        engine::log("NpcMenuLayer: cannot load %s", ROW_FILE);
        return nullptr;
    }
    // The anchor is the middle of the top edge, so a row's position is its upper border and the
    // row hangs down from it.
    row->setAnchorPoint(engine::Vec2(0.5f, 1));
    return row;
}

void NpcMenuLayer::buildHeroRow(engine::Node* row, const std::shared_ptr<Npc>& hero) {
    const int id = hero->getId();
    setNpcIcon(row, hero);
    createLevelupButton(row, hero);
    createHpLevelupButton(row, hero);
    setNpcInfo(row, id);
    listContainer->addChild(row);
    // The row must be in the map, and its widgets found, before the status event is requested
    // below: onUpdateStatus looks the row up by hero id and returns without drawing when there is
    // none.
    rows[id] = row;
    if (supported(id)) findRowWidgets(row, id);

    registerReviveUiUpdater(row, hero);
    updateWithAliveness(row, hero);
    hero->sendStatusUpdateEvent();  // fills the HP display through the status handler

    redrawLevelButtonNumber(row, hero);
    redrawHpButtonNumber(row, hero);
    updateButtonByGold(row, id);
    updateButtonByDiamond(row, id);
    setGoldEvent(row, id);
    setDiamondEvent(row, id);
    registerRedrawHandlers(row, hero);
}

void NpcMenuLayer::registerRedrawHandlers(engine::Node* row, const std::weak_ptr<Npc>& hero) {
    // The DPS gain on the level buttons depends on the passive skills of all living heroes, so every
    // hero's death, revival or level changes it.
    auto redraw = [this, row, hero](const auto& /*died, spawned or levelled up*/) {
        if (std::shared_ptr<Npc> alive = hero.lock()) redrawLevelButtonNumber(row, alive);
    };
    // No slot is passed because each row needs its own handler for the same event. A shared slot
    // would keep just the handler of the row registered last.
    listen<NpcDieEvent>(nullptr, redraw);
    listen<NpcSpawnEvent>(nullptr, redraw);
    listen<NpcLevelupEvent>(nullptr, redraw);
}

void NpcMenuLayer::update(float /*dt*/) {
    // The absolute vertical distance is used, so dragging up and dragging down both count once
    // they exceed the tap threshold.
    const bool dragged =
        scrollView != nullptr &&
        std::fabs(scrollView->getTouchCurrent().y - scrollView->getTouchStart().y) > MyScrollView::TAP_THRESHOLD;
    // Once 3 s have passed this stays true on every frame until the next press or purchase renews
    // the time, so CloseSkipLayer is called again and again and has to cope with nothing being
    // open. Stopping the tagged action keeps a drag from ending in a long press.
    if (dragged || engine::nowNanos() - lastPressNanos > kSkipTimeoutNanos) {
        CloseSkipLayer(0, kSkipCloseTime);
        stopActionByTag(longPressTag);
    }
    // Calling an empty std::function throws, so the callback is tested first.
    if (perFrameCallback) perFrameCallback();
}

bool NpcMenuLayer::useGold(const BigInt& price) {
    if (MenuLayer::useGold(price)) return true;
    SoundManager::getInstance()->playUISE("se/disable.wav");
    return false;
}

bool NpcMenuLayer::isTap() { return scrollView != nullptr && scrollView->isButtonAvailable(); }

// Uses find because operator[] would insert a null row for an unknown id, and getRows would then
// show it.
engine::Node* NpcMenuLayer::getRow(int id) const {
    const auto found = rows.find(id);
    return found != rows.end() ? found->second : nullptr;
}

// ---- portrait and name ----

void NpcMenuLayer::setNpcIcon(engine::Node* row, const std::weak_ptr<Npc>& hero) {
    if (std::shared_ptr<Npc> alive = hero.lock()) createNpcIcon(row, alive->getId());
    setNpcIconTouch(row, hero);
}

void NpcMenuLayer::createNpcIcon(engine::Node* row, int id) {
    auto* thumb = child<engine::Sprite>(row, "thumb");
    if (thumb == nullptr) return;
    // Picture numbers start at 0 and hero ids at 1, so hero 1 uses hero_thumb_0.png.
    Util::setTextureInFrame(thumb, Plist::HERO_THUMB, "hero_thumb_" + std::to_string(id - 1) + ".png");
}

// Folds the skip buttons away when the touch begins and opens the hero's skill information when it
// ends, provided the list did not scroll in between. Swallowing is off so that the touch can also
// reach what lies beneath, and nothing opens when the world has gone.
void NpcMenuLayer::setNpcIconTouch(engine::Node* row, const std::weak_ptr<Npc>& hero) {
    auto* area = child<engine::ui::Widget>(row, "tap_area");
    if (area == nullptr) return;
    area->setTouchEnabled(true);
    area->setSwallowTouches(false);
    area->addTouchEventListener([this, hero](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::BEGAN) CloseSkipLayer(0, kSkipCloseTime);
        if (type != engine::ui::Widget::TouchEventType::ENDED || !isTap()) return;
        // The hero's skill information, a little below where it is made, over the battle.
        const std::shared_ptr<World> world = World::getInstance().lock();
        if (!world) return;
        NpcSkillInfoLayer* info = NpcSkillInfoLayer::create(hero);
        if (info == nullptr) return;
        info->setPositionY(info->getPositionY() - 50.0f);
        world->addNode(info, Define::ZORDER_DIALOG);
    });
}

void NpcMenuLayer::setNpcInfo(engine::Node* row, int id) {
    auto* name = child<engine::ui::Text>(row, "npc_name");
    // The id check protects the slot table below: id 10 gives index 9, the last one, and id 11
    // would lie past the end.
    if (name == nullptr || !supported(id)) return;
    // The name is read afresh on each call, so the event handler can reuse this lambda and needs
    // only the hero id from the event. The master name is the default, or an empty text when the
    // hero has no master entry.
    auto read = [id]() {
        const NpcEntity* entity = NpcModel::getInstance()->get(id);
        return SaveDataManager::getInstance()->getWithId("npc_name_", entity != nullptr ? entity->name : "", id,
                                                         SaveDataManager::READ_CACHED_NO_DEFAULT);
    };
    name->setString(read());
    listen<PlayerNameUpdateEvent>(&nameUpdateEventId[index(id)], [name, id, read](const PlayerNameUpdateEvent& event) {
        if (event.npcId == id) name->setString(read());
    });
}

// ---- figures ----

void NpcMenuLayer::redrawStatusNumber() {
    const std::shared_ptr<NpcManager> manager = npcManager.lock();
    if (!manager) return;
    // Dead heroes are included here, so their rows keep showing level and DPS, while the total
    // below is summed from the living ones alone. That total does not depend on rows, so a living
    // hero without a row still counts.
    for (const std::weak_ptr<Npc>& weak : manager->getNpcs()) {
        const std::shared_ptr<Npc> hero = weak.lock();
        if (!hero) continue;
        engine::Node* row = getRow(hero->getId());
        if (row == nullptr) continue;
        setNumber(row, "dpsNumber", Util::cppIntToSymbol(hero->getDps()));
        setNumber(row, "levelNumber", std::to_string(hero->getLevel()));
        setNumber(child(row, "armor_lv_base_position"), "hpLevelNumber", std::to_string(hero->getHpLevel()));
        setNumber(child(row, "ui_hero_armor_base_node"), "maxHpNumber", Util::cppIntToSymbol(hero->getMaxHp()));
    }
    BigInt total = 0;
    for (const std::weak_ptr<Npc>& weak : manager->getAliveNpcs())
        if (const std::shared_ptr<Npc> hero = weak.lock()) total += hero->getDps();
    setNumber(this, "npcTotalDpsNumber", Util::cppIntToSymbol(total));
}

void NpcMenuLayer::onUpdateStatus(const std::shared_ptr<Npc>& hero) {
    const BigInt maxHp = hero->getMaxHp();
    const BigInt hp = hero->getHp();
    engine::Node* row = getRow(hero->getId());
    if (row == nullptr || !supported(hero->getId())) return;
    const RowWidgets& found = rowWidgets(row, hero->getId());

    // An armour level whose maximum is 0 shows an empty bar instead of dividing by it.
    const float percent = maxHp > 0 ? static_cast<float>(static_cast<int>(BigInt(hp * 100 / maxHp))) : 0.0f;
    if (engine::ui::LoadingBar* bar = found.hpBar) bar->setPercent(percent);
    // Only a fall in HP flashes. Healing or an unchanged value just moves the bar and the figure.
    if (hero->getPrevHp() > hp) {
        engine::ui::LoadingBar* damage = found.hpDamageBar;
        engine::Node* damageBg = found.hpDamageBg;
        if (damage != nullptr) damage->setPercent(percent);
        auto show = [damage, damageBg](bool visible) {
            return engine::CallFunc::create([damage, damageBg, visible]() {
                if (damage != nullptr) damage->setVisible(visible);
                if (damageBg != nullptr) damageBg->setVisible(visible);
            });
        };
        // Both damage widgets are hidden before the old sequence is stopped, since a hit during a
        // flash would otherwise leave them lit until the new sequence reaches its first change.
        // Stopping first also keeps two sequences from toggling the same widgets. The pending long
        // press is unaffected because it runs on the menu, not on the row.
        if (damage != nullptr) damage->setVisible(false);
        if (damageBg != nullptr) damageBg->setVisible(false);
        row->stopAllActions();
        // Three flashes in 0.55 s.
        row->runAction(engine::Sequence::create(
            engine::DelayTime::create(0.05f), show(true), engine::DelayTime::create(0.1f), show(false),
            engine::DelayTime::create(0.1f), show(true), engine::DelayTime::create(0.1f), show(false),
            engine::DelayTime::create(0.1f), show(true), engine::DelayTime::create(0.1f), show(false)));
    }
    if (NumberingUI* label = found.hpNumber) label->setNumber(Util::cppIntToSymbol(hp));
}

// Sets both looks in full, one group of widgets shown and the other hidden, so it can be called on
// death, on revival and for a new row without knowing the earlier state.
void NpcMenuLayer::updateWithAliveness(engine::Node* row, const std::shared_ptr<Npc>& hero) {
    const bool dead = hero->isDied();
    if (engine::Node* name = child(row, "npc_name")) name->setColor(dead ? kRed : kWhite);
    if (engine::Node* frame = child(row, "ui_hero_progressbar_frame")) frame->setColor(dead ? kRed : kGreen);
    for (const char* name : {"dokuro", "npc_die_overlay", "npc_revive_button"}) showChild(row, name, dead);
    for (const char* name :
         {"ui_hero_armor_line", "ui_hero_armor_base_node", "npc_levelup_button", "npc_hp_levelup_button"})
        showChild(row, name, !dead);
    // The buttons that the skip buttons slide out of have just been hidden, so this hero's must
    // fold away too. Passing the id leaves another hero's open ones alone.
    if (dead) CloseSkipLayer(hero->getId(), kSkipCloseTime);
}

// ---- handler bookkeeping ----

void NpcMenuLayer::keep(EventSubscription subscription) {
    // Replaced ones are swept out only when the list would grow, so building the rows stays linear.
    if (subscriptions.size() == subscriptions.capacity())
        std::erase_if(subscriptions, [](const EventSubscription& kept) { return !kept; });
    subscriptions.push_back(std::move(subscription));
}
