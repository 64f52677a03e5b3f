#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/ShopItemEntity.h"
#include "platform/StorePlugin.h"

namespace engine {
class LayerColor;
}

// Store purchases of the diamond packs. The only listener of the store plug-in (the launch registers
// it): starts a purchase, blocks the battle while it runs, has the game server validate the receipt,
// credits the bought diamonds only on the server's yes, records every step in the diamond log and
// plays the pack's fanfare. It also buys again the products the store still holds as paid but not
// consumed, so that they complete.
//
// One purchase at a time: a purchase runs exactly while the touch-block layer is set (only inside
// the game scene). Game thread only; the plug-in and the Java activity answer there.
class IapManager : public Singleton<IapManager>, public platform::StoreListener {
    friend class Singleton<IapManager>;

public:
    using Products = std::vector<platform::StoreProduct>;
    using ProductsCallback = std::function<void(const Products& products)>;
    using ResultCallback = std::function<void(bool credited)>;

    // Diamonds of pack N (the product id's ".diamond" + N) at entry N - 1; pack 8 is the beginner pack.
    static constexpr int DIAMONDS_BY_PACK[ShopItemEntity::PACK_COUNT] = {200,   880,   1920,  4333,
                                                                         12500, 23800, 39334, 1600};

    ~IapManager() override;
    IapManager(const IapManager&) = delete;
    IapManager& operator=(const IapManager&) = delete;

    // Buys the plug-in product; resultCallback learns once whether diamonds were credited. Ignored
    // (the callback never called) while a purchase runs.
    void startPurchaseProcess(const std::string& productName, ResultCallback resultCallback);
    // The shop's product-list callback (one at a time).
    void setCallback(ProductsCallback callback);
    void removeCallback();
    // Asks the plug-in for the product list.
    void doRefresh();
    // Buys the first un-consumed product again, when there is one and no purchase runs.
    void getUnConsumedItemIfExisting();
    void startPurchaseProcessIfHasUnConsumedItem();
    // The store ids the Java activity reports as owned and not consumed: becomes the list of their
    // plug-in product names.
    void onProductIdReturned(const std::vector<std::string>& productIds);

    // While the battle world exists: the clock paused (reason 5), the engine's loop paused and every
    // touch swallowed by a transparent layer over the battle; unblockTouch lifts all of it.
    void blockTouch();
    void unblockTouch();
    // The fanfare of pack number (1 … 8), while the battle world exists.
    void playAnim(int number);

    bool isPurchasing() const { return touchBlockLayer != nullptr; }
    engine::LayerColor* getTouchBlockLayer() const { return touchBlockLayer; }
    const std::vector<std::string>& getUnConsumedItemNames() const { return unConsumedItemNames; }

    // platform::StoreListener
    void onInitialized(bool ok) override;
    void onSuccess(const platform::StoreProduct& product) override;
    void onFailure(const platform::StoreProduct& product, const std::string& message) override;
    void onCanceled(const platform::StoreProduct& product) override;
    void onRestored(const platform::StoreProduct& product) override;
    void onProductRequestSuccess(const Products& products) override;
    void onProductRequestFailure(const std::string& message) override;
    void onRestoreComplete(bool ok, const std::string& message) override;

private:
    IapManager();

    // The server confirmed the receipt: diamonds, records, event, result, fanfare.
    void credit(const platform::StoreProduct& product);
    // The purchase ends without diamonds: result false, failure record, block lifted.
    void endAsFailed();
    void finishResult(bool credited);
    // The shop's record of the product; the plug-in's own record of it when the shop has not listed
    // the products yet (a purchase the store delivers before any product list).
    static ShopItemEntity shopItemOf(const platform::StoreProduct& product);

    ProductsCallback productsCallback;
    ResultCallback resultCallback;
    engine::LayerColor* touchBlockLayer = nullptr;  // retained while set
    std::vector<std::string> unConsumedItemNames;
};
