#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/Delivery.h"
#include "platform/StorePlugin.h"

namespace platform {

// The store on this machine: it sells a configured catalogue, records every call and answers on a
// later frame as a test scripts it. Without a script a purchase succeeds with a fresh receipt.
class DesktopStorePlugin final : public StorePlugin {
public:
    struct PurchaseOutcome {
        enum Kind { Success, Failure, Cancel } kind = Success;
        std::string message;  // Failure
        // Success: the receipt fields; empty ones are generated ("desktop-receipt-<n>" ...).
        std::string receipt, signature, transactionId;

        static PurchaseOutcome success(std::string receipt = "", std::string signature = "",
                                       std::string transactionId = "") {
            return {Success, "", std::move(receipt), std::move(signature), std::move(transactionId)};
        }
        static PurchaseOutcome failure(std::string message) { return {Failure, std::move(message), "", "", ""}; }
        static PurchaseOutcome cancel() { return {Cancel, "", "", "", ""}; }
    };

    // The eight diamond packs: names "diamond1" ... "diamond8", ids <packageId>.diamond1 ... 8.
    static std::vector<StoreProduct> defaultCatalog(const std::string& packageId);

    DesktopStorePlugin();  // the default catalogue of the build's package id
    explicit DesktopStorePlugin(std::vector<StoreProduct> catalog);

    void init() override;
    void setListener(StoreListener* listener) override;
    void refresh() override;
    std::vector<StoreProduct> getProducts() const override {
        calls_.push_back("getProducts");
        return products_;
    }
    void setUserSideVerification(bool on) override;
    void purchase(const std::string& productName) override;

    // Scripting.
    void setCatalog(std::vector<StoreProduct> catalog) { catalog_ = std::move(catalog); }  // for later refreshes
    void setInitResult(bool ok) { initResult_ = ok; }
    void setRefreshFailure(std::optional<std::string> message) { refreshFailure_ = std::move(message); }
    void scriptPurchase(PurchaseOutcome outcome) { outcomes_.push_back(std::move(outcome)); }
    void emitRestored(const std::string& productName);
    void emitRestoreComplete(bool ok, const std::string& message);

    // Records: "init", "setListener", "refresh", "getProducts", "setUserSideVerification(true)",
    // "purchase(<name>)", in call order.
    std::vector<std::string> calls() const { return calls_; }
    bool userSideVerification() const { return userSideVerification_; }
    [[nodiscard]] bool initialized() const { return initialized_; }

private:
    StoreProduct productNamed(const std::string& name) const;  // the catalogue's, or a record with the name only
    bool inCatalog(const std::string& name) const;

    std::vector<StoreProduct> catalog_;
    std::vector<StoreProduct> products_;
    std::deque<PurchaseOutcome> outcomes_;
    std::optional<std::string> refreshFailure_;
    StoreListener* listener_ = nullptr;
    bool initResult_ = true;
    bool initialized_ = false;
    bool userSideVerification_ = false;
    int purchases_ = 0;
    mutable std::vector<std::string> calls_;
    Delivery delivery_;
};

}  // namespace platform
