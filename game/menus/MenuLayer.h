#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <boost/multiprecision/cpp_int.hpp>

#include "engine/base/Types.h"
#include "engine/scene/Layer.h"
#include "engine/ui/Widget.h"
#include "game/core/EventSubscription.h"

enum class Plist : int;
namespace engine {
class Sprite;
namespace ui {
class Button;
class ImageView;
}  // namespace ui
}  // namespace engine
namespace marlotte {
class ScrollViewInner;
}
class GoldManager;
class MainMenuLayer;
class MyScrollView;
class NumberingUI;

// The common base of the four bottom menus (player, heroes, artifacts, shop): the menu window (a
// nine-slice background with a scrolling list in it), the purchase operations over gold, diamonds
// and relics, the notifications that redraw the currency displays, and the pieces the menus share
// (row icons, the x10 / x100 skip buttons, the damage header).
//
// A menu is built while the battle world exists: its own create runs init, fills the list container
// and ends with finishInit. Game thread only.
class MenuLayer : public engine::Layer {
public:
    using BigInt = boost::multiprecision::cpp_int;

    ~MenuLayer() override;

    // The window: content size 540 x 271 at (0, 0), the background "ui_common_window.png" (532 x 349,
    // nine-slice) and an empty list container (not added: finishInit puts it into the scroll view).
    [[nodiscard]] bool init() override;
    // Puts the list container into a scroll view of 520 x 266 at (4, 11) inside the background.
    bool finishInit();

    // ---- purchases (menus call them through the virtual table) ----
    // Gold is the gold manager's displayed gold (what the player sees), not the true gold.
    virtual bool useGold(const BigInt& price);
    virtual bool isBuyable(const BigInt& price);
    virtual bool useDia(const BigInt& price);
    virtual bool isBuyableByDia(const BigInt& price);
    // The relic price after the relic-discount artifact (the last owned one of kind 16 counts).
    virtual BigInt getDiscountedPrice(const BigInt& price);
    virtual bool useRelic(const BigInt& price);
    virtual bool isBuyableByRelic(const BigInt& price);

    // ---- currency notifications ----
    // GoldUpdateEvent with the displayed gold.
    void updateGold();
    // DiamondUpdateEvent with the saved diamond total (through the cache).
    static void updateDia();
    // RelicUpdateEvent with the saved relic count.
    static void updateRelic();

    // ---- shared pieces ----
    // The item's child "thumb" shows prefix + n + ".png" of the sheet (prefix alone for n < 0);
    // returns that child, or null when the item has no sprite of that name.
    static engine::Sprite* setIcon(engine::Node* item, Plist sheet, const std::string& prefix, int n);
    // Slides the row's base + "_skip10" and base + "_skip100" buttons out to the left of the button;
    // returns their start position (the caller keeps it for closeSkipLayer_base).
    engine::Vec2 createSkipLayerButtons(engine::Node* row, engine::ui::Button* button, const std::string& base);
    // Cancels the pending long press (the menu's action with the tag) when the touch stops being a
    // tap, ends or is cancelled.
    void judgeCancelSkipLayer(engine::ui::Button* button, engine::ui::Widget::TouchEventType type, int tag);
    // Slides the two skip buttons back to the position and hides them.
    void closeSkipLayer_base(engine::Node* row, const engine::Vec2& position, const std::string& base, float duration);
    // The header with the player's tap damage; dmgSlot is the calling menu's class-wide slot (a
    // static field): the handler it holds is replaced, and this menu's goes with the menu.
    // extraLabel (may be null) shows the damage too.
    void createHeaderAndDmgLabel(const std::string& headerFrame, EventSlot& dmgSlot, NumberingUI* extraLabel);

    void setOwner(MainMenuLayer* bar) { owner = bar; }
    MainMenuLayer* getOwner() const { return owner; }
    engine::ui::ImageView* getBackground() const { return background; }
    marlotte::ScrollViewInner* getListContainer() const { return listContainer; }
    MyScrollView* getScrollView() const { return scrollView; }

protected:
    MainMenuLayer* owner = nullptr;  // the bottom menu bar; not owned
    engine::ui::ImageView* background = nullptr;
    // Holds the rows; a menu may put its own in place before finishInit.
    marlotte::ScrollViewInner* listContainer = nullptr;
    MyScrollView* scrollView = nullptr;
    std::weak_ptr<GoldManager> goldManager;

private:
    EventSubscription dmgUpdates;  // the damage header's handler
};
