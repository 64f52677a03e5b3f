#pragma once

#include <memory>
#include <string>
#include <vector>

// The store-purchase plug-in: the phone store's products and purchases, seen through one listener.
// The plug-in answers every operation later, through the listener, on the game thread.
namespace platform {

// One product as the plug-in reports it.
struct StoreProduct {
    std::string name;         // the product name configured in the plug-in; purchases start with it
    std::string id;           // the store's product id
    int type = 0;             // consumable (0) or not, as the store classifies it
    std::string title;        // localised title
    std::string description;  // localised description
    float priceValue = 0.0f;
    std::string price;         // the price text the store formats
    std::string currencyCode;  // e.g. "JPY"
    std::string signature;     // the receipt's signature (set on a purchase)
    std::string receipt;       // the store's receipt (set on a purchase)
    std::string transactionId;

    bool operator==(const StoreProduct&) const = default;
};

class StoreListener {
public:
    virtual ~StoreListener() = default;
    virtual void onInitialized(bool ok) = 0;
    virtual void onSuccess(const StoreProduct& product) = 0;
    virtual void onFailure(const StoreProduct& product, const std::string& message) = 0;
    virtual void onCanceled(const StoreProduct& product) = 0;
    virtual void onRestored(const StoreProduct& product) = 0;
    virtual void onProductRequestSuccess(const std::vector<StoreProduct>& products) = 0;
    virtual void onProductRequestFailure(const std::string& message) = 0;
    virtual void onRestoreComplete(bool ok, const std::string& message) = 0;
};

class StorePlugin {
public:
    virtual ~StorePlugin() = default;
    virtual void init() = 0;
    // The one listener (not owned; nullptr removes it). Answers go to the listener set when they arrive.
    virtual void setListener(StoreListener* listener) = 0;
    // Asks the store for the product list: onProductRequestSuccess or onProductRequestFailure.
    virtual void refresh() = 0;
    // The list of the last successful refresh, in the plug-in's own order.
    virtual std::vector<StoreProduct> getProducts() const = 0;
    // Whether the plug-in verifies receipts itself (the game switches it on at every purchase).
    virtual void setUserSideVerification(bool on) = 0;
    // onSuccess (with receipt, signature and transaction id), onFailure or onCanceled.
    virtual void purchase(const std::string& productName) = 0;
};

// The plug-in in force: a desktop plug-in until another is installed. Game thread only.
StorePlugin& storePlugin();
void installStorePlugin(std::shared_ptr<StorePlugin> plugin);  // nullptr installs a fresh desktop plug-in

}  // namespace platform
