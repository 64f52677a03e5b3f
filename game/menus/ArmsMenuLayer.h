#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "game/core/EventSubscription.h"
#include "game/menus/MenuLayer.h"

class ArtifactEntity;
class PlayerArtifact;

// The artifact menu: the draw row, which buys one not yet owned artifact chosen at random for a
// relic price that grows with the number owned, then one row per owned artifact, which raises it
// by one level. The header shows the relic count and the tap damage. Every relic price goes
// through the relic-discount artifact (getDiscountedPrice); the list is rebuilt after every draw
// and every level purchase. Game thread only.
class ArmsMenuLayer : public MenuLayer {
public:
    // Handler slots of RelicUpdateEvent: 0 the relic label, 1 the draw button, id + 1 the level
    // button of artifact id (ids up to 25).
    static constexpr std::size_t UPDATE_EVENT_SLOTS = 27;
    static constexpr int DRAW_ROW_LEVEL = -1;

    // Null when the menu cannot be built (no battle world).
    [[nodiscard]] static ArmsMenuLayer* create(PlayerArtifact* artifacts);

    ~ArmsMenuLayer() override;

    // Header and list; false without a battle world.
    bool setting(PlayerArtifact* artifacts);
    // The draw row, then the rows of the owned artifacts, into the list container.
    void loadArtifactItems();
    // One row (level DRAW_ROW_LEVEL for the draw row), added to the list container.
    engine::Node* createItem(int icon, const std::string& name, const std::string& description, const BigInt& price,
                             int level);
    // Dims or brightens the button by the relic price now and on every RelicUpdateEvent (the handler
    // in slot index replaces the one held there).
    void addUpdateEventToButton(std::size_t index, engine::ui::Button* button, const BigInt& price);
    // Pays the price and registers the next level (when given); true when it was paid.
    bool levelUpArtifact(const BigInt& price, const ArtifactEntity* next);
    // Rebuilds the list; keep holds the scroll position, otherwise the list starts at its top.
    void updateList(bool keep);

    static std::array<EventSlot, UPDATE_EVENT_SLOTS> updateEventId;
    static EventSlot dmgEventId;

private:
    // The draw button's action: pays, picks an unowned artifact with the saved seed, registers it,
    // rebuilds the list and shows the reveal animation.
    void drawArtifact(const BigInt& price, engine::ui::Button* button);
    void removeRelicHandler(std::size_t index);

    PlayerArtifact* artifacts = nullptr;  // the process-wide store; not owned
    // The handlers this menu registered: they go with it, unless a newer menu of the class has
    // already put its own in their slots.
    std::array<EventSubscription, UPDATE_EVENT_SLOTS> relicUpdates;
};
