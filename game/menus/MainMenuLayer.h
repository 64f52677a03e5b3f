#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "game/core/EventSubscription.h"

namespace engine {
class EventListenerTouchOneByOne;
class Sprite;
namespace ui {
class Button;
}
}  // namespace engine
class MenuLayer;
class World;

// The bottom menu bar of the battle screen: five buttons (player, heroes, artifacts, shop,
// encyclopedia) and the frame in which the four menus open above them. It shows a pulsing badge on
// the player button while an unlearned skill is affordable, one on the hero button while the next
// hero is affordable, and a skull on the hero button while a hired hero is dead. A prestige or a
// virtual item closes the open menu; rapid tapping hides it and brings it back.
//
// Built once when the game scene shows; lives as long as the scene. Game thread only.
class MainMenuLayer : public engine::Layer {
public:
    enum Menu : int { PLAYER = 0, HERO = 1, ARTIFACT = 2, SHOP = 3, DATABASE = 4, NONE = 5 };

    // The slots of the bar's event handlers; a new bar replaces the handlers they hold.
    static EventSlot onoffEventId;
    static EventSlot prestigeEventId;
    static EventSlot virtualItemEventId;

    // The bar and its four menus over the world; null when the layer cannot be built.
    [[nodiscard]] static MainMenuLayer* create(std::weak_ptr<World> world);
    [[nodiscard]] static MainMenuLayer* create();

    ~MainMenuLayer() override;
    [[nodiscard]] bool init() override;
    void update(float dt) override;
    virtual bool setting(std::weak_ptr<World> world);

    // Shows one menu (instant: no sound, no slide) and hides the others.
    void open(Menu menu, bool instant);
    // Hides the open menu; an instant close keeps it as the one to restore.
    void closeAll(bool instant);
    engine::ui::Button* createMainMenuButton(Menu menu, const std::string& name);
    void setCloseButtonPos(Menu menu);
    void turnOffExcept(Menu menu);

    // ---- state, for the menus and tests ----
    engine::Sprite* getPlayerBadge() const { return playerBadge; }
    engine::Sprite* getHeroBadge() const { return heroBadge; }
    engine::Sprite* getSkull() const { return skull; }
    bool isOpen() const { return openFlag; }
    Menu getCurrentMenu() const { return currentMenu; }
    // The frame counter of the per-frame hints (tests move it to the end of its range).
    std::int32_t getFrameCounter() const { return frameCounter; }
    void setFrameCounter(std::int32_t value) { frameCounter = value; }
    MenuLayer* getMenu(Menu menu) const;
    engine::ui::Button* getMainMenuButton(Menu menu) const { return buttons.at(static_cast<std::size_t>(menu)); }
    engine::ui::Button* getWindowCloseButton() const { return windowCloseButton; }
    engine::ui::Button* getBarCloseButton() const { return barCloseButton; }
    engine::Layer* getContentsLayer() const { return contentsLayer; }

private:
    void openDatabase();
    // Replaces the slot's handler of class T with one calling the function, held by the bar.
    template <typename T, typename Fn>
    void registerHandler(EventSlot& slot, Fn handler);

    engine::Sprite* playerBadge = nullptr;
    engine::Sprite* heroBadge = nullptr;
    bool openFlag = false;
    std::map<Menu, MenuLayer*> menus;
    engine::Layer* contentsLayer = nullptr;
    engine::ui::Button* windowCloseButton = nullptr;
    engine::ui::Button* barCloseButton = nullptr;
    std::weak_ptr<World> world;
    engine::Sprite* skull = nullptr;
    Menu currentMenu = NONE;
    std::int32_t frameCounter = 0;
    std::array<engine::ui::Button*, 5> buttons{};
    engine::EventListenerTouchOneByOne* touchGuard = nullptr;
    // The handlers this bar registered (while the slots still hold them).
    std::vector<EventSubscription> subscriptions;
};
