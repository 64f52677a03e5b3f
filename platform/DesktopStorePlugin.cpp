/*
 * Acts as a store held in memory. Requests decide their outcome at once from the scripted state
 * and post the listener call for later; the listener is looked up at delivery, so one set in the
 * meantime gets the answer, and with none the answer is dropped. A successful init must precede
 * refresh and purchase, which otherwise report failure. The product list stays empty until a
 * refresh has been delivered.
 */
#include "platform/DesktopStorePlugin.h"

#include <algorithm>

#include "config/Settings.h"

namespace platform {

std::vector<StoreProduct> DesktopStorePlugin::defaultCatalog(const std::string& packageId) {
    struct Pack {
        int diamonds;
        float price;
    };
    // The position in this table gives the product its number, so the order matters: the last
    // entry, 1600 diamonds for 360, becomes "diamond8" although it is not the largest. The loop
    // bound below must match the number of entries.
    static constexpr Pack kPacks[] = {{200, 120},    {880, 480},    {1920, 980},    {4333, 1960},
                                      {12500, 4900}, {23800, 8600}, {39334, 12000}, {1600, 360}};
    std::vector<StoreProduct> products;
    for (int i = 0; i < 8; ++i) {
        const int number = i + 1;
        StoreProduct p;
        p.name = "diamond" + std::to_string(number);
        p.id = packageId + ".diamond" + std::to_string(number);
        p.title = std::to_string(kPacks[i].diamonds) + " Diamonds (KVL)";
        p.description = std::to_string(kPacks[i].diamonds) + " diamonds";
        p.priceValue = kPacks[i].price;
        // The two bytes are the yen sign in UTF-8. Without the cast, std::to_string would print
        // the float with six decimals.
        p.price = "\xC2\xA5" + std::to_string(static_cast<int>(kPacks[i].price));  // "¥120"
        p.currencyCode = "JPY";
        products.push_back(std::move(p));
    }
    return products;
}

DesktopStorePlugin::DesktopStorePlugin() : DesktopStorePlugin(defaultCatalog(kvlma::settings::packageId())) {}

DesktopStorePlugin::DesktopStorePlugin(std::vector<StoreProduct> catalog) : catalog_(std::move(catalog)) {}

void DesktopStorePlugin::init() {
    calls_.push_back("init");
    // Set now rather than on delivery, so a refresh or purchase right after init is already
    // accepted.
    initialized_ = initResult_;
    const bool ok = initResult_;
    delivery_.post([this, ok] {
        if (listener_ != nullptr) listener_->onInitialized(ok);
    });
}

void DesktopStorePlugin::setListener(StoreListener* listener) {
    calls_.push_back("setListener");
    listener_ = listener;
}

void DesktopStorePlugin::refresh() {
    calls_.push_back("refresh");
    if (!initialized_ || refreshFailure_) {
        // The missing init takes precedence. When initialised, this branch is reached only with a
        // failure message set, so the dereference has a value. The message is not consumed:
        // refreshes keep failing until it is reset.
        const std::string message = initialized_ ? *refreshFailure_ : "the store is not initialised";
        delivery_.post([this, message] {
            if (listener_ != nullptr) listener_->onProductRequestFailure(message);
        });
        return;
    }
    // The catalogue is copied at the request, so a setCatalog made before the answer shows up only
    // in a later refresh.
    auto list = catalog_;
    delivery_.post([this, list] {
        products_ = list;  // the list is there once the store has answered
        if (listener_ != nullptr) listener_->onProductRequestSuccess(products_);
    });
}

void DesktopStorePlugin::setUserSideVerification(bool on) {
    calls_.push_back(std::string("setUserSideVerification(") + (on ? "true" : "false") + ")");
    userSideVerification_ = on;
}

void DesktopStorePlugin::purchase(const std::string& productName) {
    calls_.push_back("purchase(" + productName + ")");
    // For an unknown name this holds the name alone, which lets the failure call still say what
    // was asked for.
    StoreProduct product = productNamed(productName);
    // A purchase refused here returns before the script queue is touched, so the next scripted
    // outcome stays for the next valid purchase.
    if (!initialized_ || !inCatalog(productName)) {
        const std::string message =
            initialized_ ? "unknown product " + productName : std::string("the store is not initialised");
        delivery_.post([this, product, message] {
            if (listener_ != nullptr) listener_->onFailure(product, message);
        });
        return;
    }
    PurchaseOutcome outcome = PurchaseOutcome::success();
    if (!outcomes_.empty()) {
        outcome = std::move(outcomes_.front());
        outcomes_.pop_front();
    }
    switch (outcome.kind) {
        case PurchaseOutcome::Success: {
            // The counter rises on each success, even when the script supplies all three fields;
            // failures and cancellations leave it alone. The first success gets
            // "desktop-receipt-1", and its generated signature and transaction id share that
            // number.
            const std::string n = std::to_string(++purchases_);
            product.receipt = outcome.receipt.empty() ? "desktop-receipt-" + n : outcome.receipt;
            product.signature = outcome.signature.empty() ? "desktop-signature-" + n : outcome.signature;
            product.transactionId = outcome.transactionId.empty() ? "desktop-transaction-" + n : outcome.transactionId;
            delivery_.post([this, product] {
                if (listener_ != nullptr) listener_->onSuccess(product);
            });
            break;
        }
        case PurchaseOutcome::Failure:
            delivery_.post([this, product, message = outcome.message] {
                if (listener_ != nullptr) listener_->onFailure(product, message);
            });
            break;
        case PurchaseOutcome::Cancel:
            delivery_.post([this, product] {
                if (listener_ != nullptr) listener_->onCanceled(product);
            });
            break;
    }
}

void DesktopStorePlugin::emitRestored(const std::string& productName) {
    // The product is looked up now, not at delivery. No init is needed, and nothing is added to
    // the call record.
    delivery_.post([this, product = productNamed(productName)] {
        if (listener_ != nullptr) listener_->onRestored(product);
    });
}

void DesktopStorePlugin::emitRestoreComplete(bool ok, const std::string& message) {
    delivery_.post([this, ok, message] {
        if (listener_ != nullptr) listener_->onRestoreComplete(ok, message);
    });
}

StoreProduct DesktopStorePlugin::productNamed(const std::string& name) const {
    const auto it =
        std::find_if(catalog_.begin(), catalog_.end(), [&](const StoreProduct& p) { return p.name == name; });
    // With duplicate names the first catalogue entry wins.
    if (it != catalog_.end()) return *it;
    StoreProduct unknown;
    unknown.name = name;
    return unknown;
}

bool DesktopStorePlugin::inCatalog(const std::string& name) const {
    return std::any_of(catalog_.begin(), catalog_.end(), [&](const StoreProduct& p) { return p.name == name; });
}

}  // namespace platform
