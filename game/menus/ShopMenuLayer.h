#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "game/core/EventSubscription.h"
#include "game/menus/MenuLayer.h"
#include "platform/StorePlugin.h"

// The virtual items bought with diamonds; the master-data item n (1 to 4) is type n - 1.
enum VirtualItemType : int {
    VIRTUAL_ITEM_MASSIVE_GOLD = 0,
    VIRTUAL_ITEM_KILL_ALL_ENEMIES = 1,
    VIRTUAL_ITEM_RESET_SKILL_COOL_TIME = 2,
    VIRTUAL_ITEM_REVIVE_ALL_NPC = 3,
};

// The shop: in one list the bonus row (free diamonds for a rewarded movie, once an hour), the four
// virtual items bought with diamonds and the store's diamond packs, bought through the purchase
// manager. The header shows the diamonds. The store rows are added once, from the first product
// list after the shop entered the scene. Game thread only.

class ShopMenuLayer : public MenuLayer {
public:
    enum ItemKind : int { KIND_VIRTUAL_ITEM = 0, KIND_STORE_PRODUCT = 1, KIND_BONUS = 2 };

    // The master-data id of the bonus row; its price is the number of diamonds granted.
    static constexpr int BONUS_ITEM_ID = 5;
    // The beginner pack's index (pack 8, ShopItemEntity::index), shown second.
    static constexpr int BEGINNER_PACK_INDEX = 7;
    // The store rows in shown order, by pack index: pack 1, the beginner pack, then packs 2 to 7.
    static constexpr std::array<int, 8> SHOWN_PACK_ORDER = {0, 7, 1, 2, 3, 4, 5, 6};
    // The icon of each pack in that order.
    static constexpr std::array<int, 8> STORE_ICONS = {4, 11, 5, 6, 7, 8, 9, 10};
    // The tag of the bonus button's countdown refresh.
    static constexpr int BONUS_REFRESH_TAG = 1;

    [[nodiscard]] static ShopMenuLayer* create();

    ~ShopMenuLayer() override;
    [[nodiscard]] bool init() override;
    void onEnter() override;
    void onExit() override;
    // The menu bar shows the shop: buys an unconsumed product again once the products are listed,
    // otherwise asks the store for them again.
    void onVisible();

    // One row, added to the list container; priceText is the store's price text (kind 1), the
    // bonus amount (kind 2) or the diamond price (kind 0).
    engine::Node* createItem(int icon, const std::string& name, const std::string& description,
                             const std::string& priceText, int kind);
    void loadBonusDia();
    void loadVirtualItems();
    // The bonus button's countdown while its cool-down runs, otherwise the amount on offer.
    static void redrawBonusDia(engine::ui::Button* button, const std::string& amountText);
    // The gold the massive-gold item drops: the current level's gold x 6000.
    BigInt getMassiveGoldPrice();
    // Plays the item's animation; its effect and the payment come at the animation's marked frame.
    // False for an unknown type.
    bool useVirtualItem(int type, const BigInt& price);

    bool isProductsShown() const { return productsShown; }
    int getMassiveGoldCoinCount() const { return massiveGoldCoinCount; }

    static EventSlot dmgEventId;
    // Entry 0 the header's diamond number, entries 1 to 4 the virtual-item rows.
    static std::array<EventSlot, 5> updateEventId;
    static EventSlot levelUpdateEventId;
    static EventSlot purchaseEventId;

private:
    // The store's product list: the pack rows, once, in the shop's order of the packs.
    void showProducts(const std::vector<platform::StoreProduct>& products);
    void fitList();
    // The effect of the item, then its payment.
    void applyVirtualItem(int type, const BigInt& price);

    int massiveGoldCoinCount = 50;
    int massiveGoldMultiplier = 6000;
    bool productsShown = false;

    // The handlers draw into this shop's rows: they go with it, unless a newer shop has already
    // put its own in their slots.
    std::array<EventSubscription, 5> diamondUpdates;
    EventSubscription levelUpdates;
    EventSubscription purchases;
};
