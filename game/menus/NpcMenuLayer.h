#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Types.h"
#include "engine/ui/Widget.h"
#include "game/core/EventManager.h"
#include "game/menus/MenuLayer.h"

class CommonTwinButtonDialog;
class Npc;
class NpcManager;
class NpcSkillModel;
class NumberingUI;
namespace engine::ui {
class Button;
class LoadingBar;
}  // namespace engine::ui

// The two purchase groups of a hero row: hero levels (attack, shown as DPS) and armour levels
// (maximum HP).
enum NpcMenuSkipType : int {
    NPC_MENU_SKIP_LEVEL = 0,
    NPC_MENU_SKIP_HP = 1,
};

// The hero menu, second of the bottom menus: one row per hired hero, in hiring order, and below
// them the offer of the next hero. A hero row shows the portrait, name, level, DPS, armour level
// and HP with its bar, and carries the level and armour purchases (x1 on the row, x10 and x100
// sliding out of it on a long press), the passive-skill badge and, while the hero is dead, the
// revive countdown and the revive purchase in diamonds. The header shows the living heroes' total
// DPS and the displayed gold.
//
// The menu keeps itself current through the event bus; only the revive countdown (every 0.5 s) and
// the skip buttons' time-out (every frame) are polled. Game thread only.
//
// Hero ids 1 to MAX_NPC_ID are supported (the per-hero tables below are indexed by id - 1); rows
// of heroes beyond it are not built.
class NpcMenuLayer : public MenuLayer {
public:
    static constexpr int MAX_NPC_ID = 10;
    // Price of a purchase that cannot be offered (its levels do not exist); never payable.
    static constexpr std::int64_t NO_PRICE = -2147483648LL;
    // Tag of the menu's pending long-press action.
    static constexpr int LONG_PRESS_TAG = 1;
    static constexpr const char* ROW_FILE = "lumaform/npc_menu_item_layer.csb";

    // Class-wide handler slots. Each registration replaces the one its slot holds, so a menu built
    // again never leaves a second copy behind. Gold: slot 0 the header's gold label,
    // slot id the row of hero id (before the hero is hired: its hire button). The others: slot
    // id - 1.
    static std::array<EventSlot, MAX_NPC_ID + 1> goldUpdateEventId;
    static std::array<EventSlot, MAX_NPC_ID> diamondUpdateEventId;
    static std::array<EventSlot, MAX_NPC_ID> nameUpdateEventId;
    static std::array<EventSlot, MAX_NPC_ID> dieEventId;
    static std::array<EventSlot, MAX_NPC_ID> spawnEventId;
    static EventSlot updateEventId;

    // Null when the menu cannot be built (the hero manager has gone).
    [[nodiscard]] static NpcMenuLayer* create(std::weak_ptr<NpcManager> heroManager);
    ~NpcMenuLayer() override;

    // The window, and a touch listener on the menu that folds the skip buttons away on every touch
    // that reaches it (without taking the touch from anyone).
    [[nodiscard]] bool init() override;
    // Builds the header, the hero rows and the offer row; false when the hero manager has gone.
    virtual bool setting(std::weak_ptr<NpcManager> heroManager);
    // Closes the skip buttons when the list is dragged or after 3 s without a press or purchase,
    // then runs the per-frame callback.
    void update(float dt) override;
    // Every gold purchase of the menu: a failed one also plays "se/disable.wav".
    bool useGold(const BigInt& price) override;

    // ---- rows and status (construction, portrait, name, figures) ----
    void setNpcIcon(engine::Node* row, const std::weak_ptr<Npc>& hero);
    static void createNpcIcon(engine::Node* row, int id);
    // Opens nothing yet: the hero skill information popup is not part of the game so far. The
    // handler folds the skip buttons away like every other control of the row.
    void setNpcIconTouch(engine::Node* row, const std::weak_ptr<Npc>& hero);
    // The name the player gave the hero, else its master name; follows PlayerNameUpdateEvent.
    void setNpcInfo(engine::Node* row, int id);
    // Level, DPS, armour level and maximum HP of every hero row; the header's total DPS of the
    // living heroes.
    void redrawStatusNumber();
    // HP bar and HP figure of one hero; a fall in HP flashes the damage bars.
    void onUpdateStatus(const std::shared_ptr<Npc>& hero);
    // The living or the dead look of a row.
    void updateWithAliveness(engine::Node* row, const std::shared_ptr<Npc>& hero);

    // ---- level and armour purchases ----
    // The level buttons, the skill badge (initial) and the revive controls of a row.
    void createLevelupButton(engine::Node* row, const std::weak_ptr<Npc>& hero);
    void createHpLevelupButton(engine::Node* row, const std::weak_ptr<Npc>& hero);
    static void createEffectAndPriceNumber(engine::ui::Button* button);
    static void setEffectAndPriceNumber(engine::ui::Button* button, const BigInt& gain, const BigInt& price);
    // The prices of the next 1, 10 and 100 levels into the price tables, their gains into the
    // arguments (left as given for purchases that do not exist).
    void sumLevelSkip(const std::shared_ptr<Npc>& hero, BigInt& gain1, BigInt& gain10, BigInt& gain100);
    void sumHpSkip(const std::shared_ptr<Npc>& hero, BigInt& gain1, BigInt& gain10, BigInt& gain100);
    void redrawLevelButtonNumber(engine::Node* row, const std::shared_ptr<Npc>& hero);
    void redrawHpButtonNumber(engine::Node* row, const std::shared_ptr<Npc>& hero);
    // Each of the six buttons bright while its price can be paid, dimmed otherwise.
    void updateButtonByGold(engine::Node* row, int id);
    void setGoldEvent(engine::Node* row, int id);
    void setLevelUpEvent(engine::ui::Button* button, const std::weak_ptr<Npc>& hero, NpcMenuSkipType kind, int count);
    // The long press on an x1 button that slides its x10 and x100 buttons out after 0.66 s.
    void createLevelSkipLayerIfNeed(engine::ui::Button* button, engine::ui::Widget::TouchEventType type,
                                    const std::shared_ptr<Npc>& hero, NpcMenuSkipType kind, const BigInt& price);
    // Folds the open skip buttons away: any with id 0, else only those of hero id.
    void CloseSkipLayer(int id, float duration);

    // ---- passive skills ----
    // The badge of the highest unlocked tier, the unlock notice after a purchase, and the level
    // buttons' special look when their purchase would unlock a skill.
    void setNextLevelButton(engine::Node* row, int id, int level, bool initial, int count);
    // True when a skill of the hero unlocks at one of the levels level + 1 to level + n.
    static bool willSkillLevelUpNext(NpcSkillModel* model, int id, int level, int n);

    // ---- death and revival ----
    // Only for a dead hero: its countdown, ticked by updateReviveUi.
    void registerReviveUiUpdater(engine::Node* row, const std::shared_ptr<Npc>& hero);
    void updateReviveUi(float dt);
    void updateButtonByDiamond(engine::Node* row, int id);
    void setDiamondEvent(engine::Node* row, int id);
    // The question whether to revive now for the current price, or the diamond-shortage notice.
    void revive(const std::shared_ptr<Npc>& hero);

    // ---- hiring ----
    // The offer row of the next hero (none when every hero is hired).
    void createNextNpcItem(unsigned n, bool atTop);
    void createNextNpcButton(engine::Node* row);
    void updateButtonByGoldForGetButton(engine::ui::Button* button, int id);
    void setGoldEventForGetButton(engine::ui::Button* button, int id);

    // ---- state, for the bottom bar and tests ----
    const std::map<int, engine::Node*>& getRows() const { return rows; }
    engine::Node* getRow(int id) const;
    // The prices now held for hero id (NO_PRICE for a purchase that does not exist).
    const BigInt& getPrice(NpcMenuSkipType kind, int count, int id) const;
    const BigInt& getReviveCost(int id) const;
    bool isLevelSkipOpen() const { return levelSkipOpen; }
    bool isHpSkipOpen() const { return hpSkipOpen; }
    int getSkipNpcId() const { return skipNpcId; }
    CommonTwinButtonDialog* getReviveDialog() const { return reviveDialog; }
    bool hasReviveUpdater(int id) const { return reviveUpdaters.count(id) != 0; }

protected:
    NpcMenuLayer();

private:
    using PriceTable = std::array<BigInt, MAX_NPC_ID>;

    // The widgets of a hero row that the handlers of every frame (gold, status) draw into, found
    // by name once the row is built; a row they were not found in has them found again.
    struct RowWidgets {
        engine::Node* row = nullptr;
        std::array<engine::ui::Button*, 6> purchaseButtons{};  // level x1, x10, x100, armour x1, x10, x100
        engine::ui::LoadingBar* hpBar = nullptr;
        engine::ui::LoadingBar* hpDamageBar = nullptr;
        engine::Node* hpDamageBg = nullptr;
        NumberingUI* hpNumber = nullptr;
    };
    // Finds the row's widgets for hero id (a supported id).
    void findRowWidgets(engine::Node* row, int id);
    const RowWidgets& rowWidgets(engine::Node* row, int id);

    static bool supported(int id) { return id >= 1 && id <= MAX_NPC_ID; }
    static std::size_t index(int id) { return static_cast<std::size_t>(id - 1); }
    PriceTable& prices(NpcMenuSkipType kind, int count);

    // Subscribes the handler through the slot (replacing the handler the slot held) or, with no
    // slot, on its own. Every handler of the menu goes with the menu.
    template <typename Event, typename Fn>
    void listen(EventSlot* slot, Fn handler);
    // Keeps a subscription of the menu, letting go of those already replaced or ended.
    void keep(EventSubscription subscription);

    // Rows of hero ids beyond MAX_NPC_ID are not built.
    engine::Node* createRow();
    void buildHeroRow(engine::Node* row, const std::shared_ptr<Npc>& hero);
    void registerRedrawHandlers(engine::Node* row, const std::weak_ptr<Npc>& hero);
    void createArmourLabels(engine::Node* row, const char* hpText, const char* maxHpText);
    void createLevelLabels(engine::Node* row, bool forOffer);
    void onPurchaseTouch(engine::ui::Button* button, const std::weak_ptr<Npc>& weakHero, NpcMenuSkipType kind,
                         int count, engine::ui::Widget::TouchEventType type);
    void openSkipLayer(engine::ui::Button* button, const std::weak_ptr<Npc>& weakHero, NpcMenuSkipType kind);
    void setRowControlsTouch(engine::Node* row, bool enabled);
    // Is the touch in hand still a tap (the list did not scroll)?
    bool isTap();
    // The revive button, its price and the countdown label of a row, and the row's death and
    // revival handlers.
    void createReviveControls(engine::Node* row, const std::shared_ptr<Npc>& hero);
    void onReviveTouch(engine::ui::Button* button, const std::weak_ptr<Npc>& hero,
                       engine::ui::Widget::TouchEventType type);
    void reviveTick(int id, NumberingUI* countdown, NumberingUI* price);
    void onDie(engine::Node* row, const std::weak_ptr<Npc>& rowHero, const std::weak_ptr<Npc>& eventHero);
    void onSpawn(engine::Node* row, const std::weak_ptr<Npc>& rowHero, const std::weak_ptr<Npc>& eventHero);
    void trackReviveDialog(CommonTwinButtonDialog* dialog);
    void closeReviveDialog();
    void onHireTouch(engine::ui::Button* button, int nextId, engine::Node* row,
                     engine::ui::Widget::TouchEventType type);
    void hire(int nextId, engine::Node* row, const BigInt& price);

    std::weak_ptr<NpcManager> npcManager;
    std::map<int, engine::Node*> rows;
    std::unordered_map<int, std::function<void(int)>> reviveUpdaters;
    std::function<void()> perFrameCallback;
    CommonTwinButtonDialog* reviveDialog = nullptr;  // retained while tracked
    PriceTable reviveCost{};

    bool levelSkipOpen = false;
    bool hpSkipOpen = false;
    engine::Node* skipRow = nullptr;
    engine::Vec2 skipPosition;
    int skipNpcId = 0;
    std::int64_t lastPressNanos = 0;  // wall clock of the last long press or purchase

    std::array<RowWidgets, MAX_NPC_ID> widgets{};

    PriceTable levelPrice1{}, levelPrice10{}, levelPrice100{};
    PriceTable hpPrice1{}, hpPrice10{}, hpPrice100{};
    int longPressTag = LONG_PRESS_TAG;

    std::vector<EventSubscription> subscriptions;
};

template <typename Event, typename Fn>
void NpcMenuLayer::listen(EventSlot* slot, Fn handler) {
    if (EventManager::getInstance() == nullptr) return;
    keep(slot != nullptr ? EventManager::subscribe<Event>(*slot, std::move(handler))
                         : EventManager::subscribe<Event>(std::move(handler)));
}
