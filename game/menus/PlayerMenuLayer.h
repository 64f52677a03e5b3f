#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/ui/Widget.h"
#include "game/core/EventManager.h"
#include "game/menus/MenuLayer.h"

namespace engine::ui {
class Button;
}
class NumberingUI;
class Player;
class PlayerManager;
class PlayerEntity;

// The player menu, the first of the bottom menus: the player row (class icon, name with the rename
// form behind it, level, tap damage, and purchases of 1, 10 and 100 player levels, the x10 and x100
// buttons sliding out of the x1 button on a long press), one row per active skill (learn it, then
// level it up) and, from player level 500, the prestige item. The header shows the displayed gold
// and the tap damage. Gold is spent through the menu base.
//
// Built hidden by the bottom menu bar when the game scene starts; lives as long as the scene.
// Game thread only.
class PlayerMenuLayer : public MenuLayer {
public:
    // The price of a level count whose target level does not exist.
    static constexpr std::int64_t NO_PRICE = -2147483648LL;
    // The tag of the pending long press on the x1 button.
    static constexpr int LONG_PRESS_TAG = 1;
    static constexpr float LONG_PRESS_DELAY = 0.66f;
    // Open skip buttons close this long after the last affordable x1 press or level purchase.
    static constexpr double SKIP_BUTTONS_TIMEOUT = 3.0;

    // Null when the player manager or its player is gone.
    [[nodiscard]] static PlayerMenuLayer* create(std::weak_ptr<PlayerManager> playerManager);

    ~PlayerMenuLayer() override;
    [[nodiscard]] bool init() override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    // Builds the header and the rows.
    virtual bool setting(std::weak_ptr<PlayerManager> playerManager);

    // Refreshes the player row's level, gains and prices (and the three stored prices).
    void updatePlayerLabel(engine::Node* row, const std::shared_ptr<Player>& player);
    // The prices of the next 1, 10 and 100 levels into the stored prices, and their tap-damage gains
    // into the outputs (an output whose target level does not exist keeps its value).
    void sumLevelSkip(const std::shared_ptr<Player>& player, BigInt& gain1, BigInt& gain10, BigInt& gain100);
    // Brightens each level button whose price can be paid now, dims the others.
    void updatePlayerButtonByGold(engine::ui::Button* levelButton);
    void setLevelUpEvent(engine::ui::Button* button, const std::shared_ptr<Player>& player, int count);
    // The long press on the x1 button that slides out the x10 and x100 buttons.
    void createLevelSkipLayerIfNeed(engine::ui::Button* button, engine::ui::Widget::TouchEventType type,
                                    const std::shared_ptr<Player>& player, const BigInt& price);
    void CloseSkipLayer();
    void updateSkillLabel(engine::Node* row, int skillId);
    void updateSkillButtonByGold(engine::ui::Button* button, int skillId);

    // The prestige item, added once the player has reached the prestige level.
    void createPrestigeItem(const std::shared_ptr<Player>& player);
    // The relics a prestige would grant now.
    static BigInt getPrestigeRelic();

    // The stored price of the next 1, 10 or 100 levels.
    const BigInt& getLevelPrice(int count) const;
    bool isPrestigeItemAdded() const { return prestigeItemAdded; }
    bool isSkipLayerOpen() const { return skipLayerOpen; }
    engine::Node* getPlayerRow() const { return playerRow; }
    engine::Node* getPrestigeItem() const { return prestigeItem; }
    // The rows of the skills, by skill id.
    engine::Node* getSkillRow(int skillId) const;
    // The "new" marks of the skills not learned yet, by skill id.
    const std::unordered_map<int, engine::Node*>& getNewMarks() const { return newMarks; }

    // Class-wide slots of the menu's event-bus handlers; a new registration replaces the one held.
    // goldUpdateEventId: index 0 the header and the level buttons, index = skill id a skill row.
    static std::array<EventSlot, 10> goldUpdateEventId;
    static EventSlot buttonUpdateId;
    static EventSlot dmgEventId;
    static EventSlot nameUpdateEventId;
    static EventSlot relicUpdateEventId;
    static EventSlot worldUpdateEventId;

private:
    // Registers a handler of class T in the class-wide slot (replacing the one it holds); the menu
    // holds it, so it goes with the menu.
    template <typename T, typename Fn>
    void registerHandler(EventSlot& slot, Fn handler);
    void setSkillPurchaseEvent(engine::ui::Button* button, engine::Node* row, int skillId);
    void setPrestigeButtonEvent(engine::ui::Button* button);
    void showPrestigeRelic();

    std::weak_ptr<PlayerManager> playerManager;
    bool prestigeItemAdded = false;
    std::unordered_map<int, engine::Node*> newMarks;
    bool skipLayerOpen = false;
    engine::Node* skipRow = nullptr;
    engine::Vec2 skipStartPosition;
    std::int64_t lastPressTime = 0;  // nanoseconds of the clock
    std::array<BigInt, 3> levelPrices{0, 0, 0};
    // The sums of levelPrices and the rows they end at, for the player level summedLevel.
    int summedLevel = -1;
    std::array<BigInt, 3> summedPrices{0, 0, 0};
    std::array<const PlayerEntity*, 3> summedRows{nullptr, nullptr, nullptr};
    int longPressTag = LONG_PRESS_TAG;

    engine::Node* playerRow = nullptr;
    // The player row's level buttons (x1, x10, x100) with their gain and price labels, and its
    // level label: found by name once the row is built, for the handlers of the damage and gold
    // updates.
    std::array<engine::ui::Button*, 3> levelButtons{};
    std::array<NumberingUI*, 3> gainLabels{};
    std::array<NumberingUI*, 3> priceLabels{};
    NumberingUI* levelLabel = nullptr;
    engine::Node* prestigeItem = nullptr;
    std::unordered_map<int, engine::Node*> skillRows;
    // The handlers this menu registered (while the slots still hold them).
    std::vector<EventSubscription> subscriptions;
};

template <typename T, typename Fn>
inline void PlayerMenuLayer::registerHandler(EventSlot& slot, Fn handler) {
    if (EventManager::getInstance() == nullptr) return;
    subscriptions.push_back(EventManager::subscribe<T>(slot, std::move(handler)));
}
