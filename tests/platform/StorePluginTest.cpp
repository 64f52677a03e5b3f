/*
 * Exercises the desktop store plug-in through a listener that writes each callback as a line of
 * text. Requests such as init, refresh and purchase return at once, and their answers reach the
 * listener when the game-thread queue is drained. Init has to be requested before a refresh or
 * purchase can succeed. Outcomes can be scripted, and the last test covers answers that outlive
 * their plug-in as well as replacing the installed one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Settings.h"
#include "engine/base/GameThread.h"
#include "platform/DesktopStorePlugin.h"

namespace {

using platform::DesktopStorePlugin;
using platform::StoreProduct;
using Outcome = DesktopStorePlugin::PurchaseOutcome;

// Writes each listener call as one line.
class RecordingListener : public platform::StoreListener {
public:
    std::vector<std::string> events;
    std::vector<StoreProduct> lastProducts;
    // Set by onSuccess and onFailure but not by the cancel and restore callbacks, so after those
    // it still holds an earlier product.
    StoreProduct lastProduct;

    void onInitialized(bool ok) override { events.push_back(std::string("initialized:") + (ok ? "ok" : "failed")); }
    void onSuccess(const StoreProduct& p) override {
        lastProduct = p;
        events.push_back("success:" + p.name);
    }
    void onFailure(const StoreProduct& p, const std::string& message) override {
        lastProduct = p;
        events.push_back("failure:" + p.name + ":" + message);
    }
    void onCanceled(const StoreProduct& p) override { events.push_back("canceled:" + p.name); }
    void onRestored(const StoreProduct& p) override { events.push_back("restored:" + p.name); }
    void onProductRequestSuccess(const std::vector<StoreProduct>& products) override {
        lastProducts = products;
        events.push_back("products:" + std::to_string(products.size()));
    }
    void onProductRequestFailure(const std::string& message) override { events.push_back("productsFailed:" + message); }
    void onRestoreComplete(bool ok, const std::string& message) override {
        events.push_back(std::string("restoreComplete:") + (ok ? "ok:" : "failed:") + message);
    }
};

TEST(DesktopStorePlugin, AnswersOnALaterFrameWithTheCatalogueInItsOrder) {
    DesktopStorePlugin store;
    RecordingListener listener;
    store.setListener(&listener);
    store.init();
    store.refresh();
    EXPECT_TRUE(listener.events.empty()) << "nothing is answered inside the call";
    EXPECT_TRUE(store.getProducts().empty()) << "the list is there only once the store has answered";

    engine::drainGameThreadTasks();
    // One drain delivers both answers in the order of the requests, so refresh may directly follow
    // init without waiting for its answer.
    EXPECT_EQ(listener.events, (std::vector<std::string>{"initialized:ok", "products:8"}));
    const auto products = store.getProducts();
    ASSERT_EQ(products.size(), 8u);
    EXPECT_EQ(products, listener.lastProducts);
    const std::string package = kvlma::settings::packageId();
    // Names count from 1 while the index counts from 0: products[0] is diamond1, and its id is the
    // package id followed by .diamond1.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(products[i].name, "diamond" + std::to_string(i + 1));
        EXPECT_EQ(products[i].id, package + ".diamond" + std::to_string(i + 1));
        EXPECT_FALSE(products[i].title.empty());
        EXPECT_FALSE(products[i].price.empty());
        EXPECT_TRUE(products[i].receipt.empty()) << "receipts belong to purchases";
    }
    // The two getProducts entries are the empty query before the drain and the full one after it.
    EXPECT_EQ(store.calls(),
              (std::vector<std::string>{"setListener", "init", "refresh", "getProducts", "getProducts"}));
}

TEST(DesktopStorePlugin, PurchasesFollowTheScriptAndCarryTheReceipt) {
    DesktopStorePlugin store;
    RecordingListener listener;
    store.setListener(&listener);

    store.purchase("diamond1");  // not initialised yet
    engine::drainGameThreadTasks();
    EXPECT_EQ(listener.events, std::vector<std::string>{"failure:diamond1:the store is not initialised"});

    store.init();
    store.setUserSideVerification(true);
    // Outcomes are used first in, first out: diamond8 succeeds with this receipt, diamond2 is
    // declined and diamond3 is cancelled.
    store.scriptPurchase(Outcome::success("RECEIPT", "SIGNATURE", "GPA.1234"));
    store.scriptPurchase(Outcome::failure("payment declined"));
    store.scriptPurchase(Outcome::cancel());
    struct Case {
        const char* product;
        std::string event;
    };
    const std::vector<Case> cases = {
        {"diamond8", "success:diamond8"},
        {"diamond2", "failure:diamond2:payment declined"},
        {"diamond3", "canceled:diamond3"},
        {"diamond4", "success:diamond4"},  // the script is used up: a plain success
        {"diamond99", "failure:diamond99:unknown product diamond99"},
    };
    // Delivers the answer to init before the loop. Left in the queue, it would arrive together
    // with the first purchase and break the one-event comparison.
    engine::drainGameThreadTasks();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        listener.events.clear();
        store.purchase(c.product);
        EXPECT_TRUE(listener.events.empty());
        engine::drainGameThreadTasks();
        EXPECT_EQ(listener.events, std::vector<std::string>{c.event});
        if (std::string(c.product) == "diamond8") {
            EXPECT_EQ(listener.lastProduct.id, kvlma::settings::packageId() + ".diamond8");
            EXPECT_EQ(listener.lastProduct.receipt, "RECEIPT");
            EXPECT_EQ(listener.lastProduct.signature, "SIGNATURE");
            EXPECT_EQ(listener.lastProduct.transactionId, "GPA.1234");
        }
        if (std::string(c.product) == "diamond4") {
            // A success without a script still carries a receipt and a transaction id, so code
            // that reads them has something to work with.
            EXPECT_FALSE(listener.lastProduct.receipt.empty());
            EXPECT_FALSE(listener.lastProduct.transactionId.empty());
        }
    }
    EXPECT_TRUE(store.userSideVerification());
    // Indexes 0 to 2 are setListener, the early purchase of diamond1 and init; the scriptPurchase
    // calls are not logged.
    EXPECT_EQ(store.calls()[3], "setUserSideVerification(true)");
    EXPECT_EQ(store.calls()[4], "purchase(diamond8)");
}

TEST(DesktopStorePlugin, FailuresRestoresAndListenerChangesAreDeliveredLater) {
    StoreProduct gems;
    gems.name = "gems";
    gems.id = "com.example.gems";
    // A catalogue passed to the constructor replaces the default one, so "gems" is a known product
    // here.
    DesktopStorePlugin store({gems});
    RecordingListener first, second;
    store.setListener(&first);
    // The order of requests decides: this refresh fails even though init is requested before the
    // queue is drained.
    store.refresh();  // before init
    store.init();
    engine::drainGameThreadTasks();
    EXPECT_EQ(first.events,
              (std::vector<std::string>{"productsFailed:the store is not initialised", "initialized:ok"}));

    store.setRefreshFailure("no connection");
    store.refresh();
    store.emitRestored("gems");
    store.emitRestoreComplete(true, "done");
    store.setListener(&second);  // answers go to the listener in place when they arrive
    engine::drainGameThreadTasks();
    // The first listener keeps just its two earlier events, although the refresh was requested
    // while it was still set.
    EXPECT_EQ(first.events.size(), 2u);
    EXPECT_EQ(second.events,
              (std::vector<std::string>{"productsFailed:no connection", "restored:gems", "restoreComplete:ok:done"}));

    store.setListener(nullptr);
    store.purchase("gems");
    // The purchase answer is still queued when the listener is gone; delivering it must not go
    // through the null pointer.
    EXPECT_NO_THROW(engine::drainGameThreadTasks());

    DesktopStorePlugin failing;
    failing.setInitResult(false);
    failing.setListener(&first);
    failing.init();
    engine::drainGameThreadTasks();
    // This listener still holds its events from the first store, so only the newest entry is
    // compared.
    EXPECT_EQ(first.events.back(), "initialized:failed");
    EXPECT_FALSE(failing.initialized());
}

TEST(DesktopStorePlugin, AnswersOfADestroyedPluginAreDropped) {
    RecordingListener listener;
    {
        // The inner scope destroys the store while its two answers are queued. The listener lives
        // longer, so an empty event list shows that the answers were dropped and not merely
        // undeliverable.
        DesktopStorePlugin store;
        store.setListener(&listener);
        store.init();
        store.refresh();
    }
    EXPECT_NO_THROW(engine::drainGameThreadTasks());
    EXPECT_TRUE(listener.events.empty());

    // The installed plug-in is a desktop one until another is installed.
    EXPECT_NE(dynamic_cast<DesktopStorePlugin*>(&platform::storePlugin()), nullptr);
    auto mine = std::make_shared<DesktopStorePlugin>(std::vector<StoreProduct>{});
    platform::installStorePlugin(mine);
    // Comparing addresses proves that the installed object itself is returned and not a copy of
    // it.
    EXPECT_EQ(&platform::storePlugin(), mine.get());
}

}  // namespace
