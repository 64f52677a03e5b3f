/*
 * Takes a store purchase from the request to credited diamonds and keeps the battle paused
 * meanwhile. startPurchaseProcess() hands the product to the store plug-in; onSuccess() has the
 * receipt verified through KvlAPI, and then either credit() or endAsFailed() closes the purchase.
 * Each ending calls finishResult() and unblockTouch(), which undo what the start stored and
 * paused. Separately, a product refresh leads to a query for un-consumed products, whose names
 * wait in unConsumedItemNames to be purchased one at a time.
 */
#include "game/online/IapManager.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/GameHooks.h"
#include "game/core/Placement.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "game/core/Util.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/ShopEvents.h"
#include "game/core/models/ShopItemModel.h"
#include "game/online/IapSupport.h"
#include "game/online/KvlAPI.h"
#include "game/widgets/AnimationPopup.h"

namespace {

// Sends the counts as saved at this moment. credit() does not use it, because its report needs the
// counts from before the credit.
void logDiamonds(KvlAPI::DiamondUpdateDescription description) {
    SaveDataManager* save = SaveDataManager::getInstance();
    KvlAPI::updateDiamond(description, save->getPurchasedDiamondCount().str(), save->getFreeDiamondCount().str());
}

// The bought diamonds when no battle (and so no gold manager) is there to take them: the same
// saved counts the gold manager keeps, committed at once, so a paid purchase is never lost.
void creditWithoutBattle(const SaveDataManager::BigInt& amount) {
    SaveDataManager* save = SaveDataManager::getInstance();
    // Both counts grow by the same amount: a total of 50 with 20 bought becomes 150 and 120 after
    // a pack of 100. confirmSQLite() follows both setters, so the commit covers the pair.
    const SaveDataManager::BigInt total = save->getDiamondCount(true);
    const SaveDataManager::BigInt bought = save->getPurchasedDiamondCount();
    save->setDiamondCount(total + amount);
    save->setPurchasedDiamondCount(bought + amount);
    save->confirmSQLite();
    if (const auto& inspect = GameHooks::inspectDiamonds()) inspect();
}

}  // namespace

IapManager::IapManager() { IapSupport::registerNativeCallback(); }

// Gives back the reference that blockTouch() took on the layer.
IapManager::~IapManager() { engine::releaseAndClear(touchBlockLayer); }

// ---- purchases ----

void IapManager::startPurchaseProcess(const std::string& productName, ResultCallback callback) {
    // A call during a purchase returns before the stored callback is touched, so the running
    // purchase still answers its own caller.
    if (isPurchasing()) return;
    platform::StorePlugin& store = platform::storePlugin();
    store.setUserSideVerification(true);
    resultCallback = std::move(callback);
    logDiamonds(KvlAPI::PURCHASE_START);
    store.purchase(productName);
    blockTouch();
}

void IapManager::getUnConsumedItemIfExisting() {
    // One purchase at a time: the product waits for the next time the shop is shown.
    if (unConsumedItemNames.empty() || isPurchasing()) return;
    startPurchaseProcessIfHasUnConsumedItem();
}

void IapManager::startPurchaseProcessIfHasUnConsumedItem() {
    if (unConsumedItemNames.empty()) return;
    // Copied, because erase() destroys the element. The name leaves the list before the outcome is
    // known; after a failure it comes back only through a new onProductIdReturned().
    const std::string name = unConsumedItemNames.front();
    unConsumedItemNames.erase(unConsumedItemNames.begin());
    // A purchase of its own: its outcome belongs to no caller's callback.
    resultCallback = nullptr;
    platform::storePlugin().purchase(name);
    blockTouch();
}

void IapManager::onSuccess(const platform::StoreProduct& product) {
    engine::log("purchase success %s", product.name.c_str());
    // product is captured by value, since the verification may answer after the plug-in's
    // reference is gone. The touch block stays up until then, and both branches lift it.
    KvlAPI::verifyReceipt(product.transactionId, product.receipt, product.signature, [this, product](bool valid) {
        if (valid) {
            credit(product);
        } else {
            endAsFailed();
        }
    });
}

// Credits a verified purchase. The diamonds are booked first, then the events go out, so listeners
// already read the new counts; the caller's callback and the release of the block follow.
void IapManager::credit(const platform::StoreProduct& product) {
    SaveDataManager* save = SaveDataManager::getInstance();
    // Read before anything is credited, as the PURCHASE_SUCCESS report carries the old counts.
    const std::string beforePurchased = save->getPurchasedDiamondCount().str();
    const std::string beforeFree = save->getFreeDiamondCount().str();

    // The pack comes from the product id alone, so a purchase is credited whatever list the store
    // has reported, and also before it has reported any.
    const int pack = ShopItemEntity::packNumberOf(product.id);
    if (pack == 0) {
        engine::log("IapManager: no diamond pack for the product %s; nothing is credited", product.id.c_str());
        endAsFailed();
        return;
    }
    const ShopItemEntity entity = shopItemOf(product);
    // Pack numbers start at 1 and the table at 0: pack 1 reads DIAMONDS_BY_PACK[0].
    const int amount = DIAMONDS_BY_PACK[pack - 1];

    // This local hides the method of the same name: the call below goes to the hook. When the hook
    // is unset or returns false, creditWithoutBattle() books the amount instead, so it is booked
    // by one route only.
    const auto& credit = GameHooks::creditDiamonds();
    if (!credit || !credit(amount, true)) creditWithoutBattle(amount);
    if (EventManager* bus = EventManager::getInstance())
        bus->sendEvent(std::make_shared<DiamondUpdateEvent>(save->getDiamondCount(false)));
    save->addPurchasedNum(product.id);
    if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::make_shared<PurchaseFinishEvent>(entity));
    KvlAPI::updateDiamond(KvlAPI::PURCHASE_SUCCESS, beforePurchased, beforeFree);
    finishResult(true);
    unblockTouch();
    playAnim(pack);
}

void IapManager::onFailure(const platform::StoreProduct& /*product*/, const std::string& message) {
    finishResult(false);
    logDiamonds(KvlAPI::PURCHASE_FAILURE);
    engine::log("purchase failed %s", message.c_str());
    unblockTouch();
}

void IapManager::onCanceled(const platform::StoreProduct& product) {
    finishResult(false);
    logDiamonds(KvlAPI::PURCHASE_FAILURE);
    engine::log("purchase canceled %s", product.name.c_str());
    unblockTouch();
}

// Closes a purchase that the store accepted but that was not credited, because the receipt was
// refused or the product has no pack.
void IapManager::endAsFailed() {
    finishResult(false);
    logDiamonds(KvlAPI::PURCHASE_FAILURE);
    unblockTouch();
}

void IapManager::finishResult(bool credited) {
    // Dropped before the call, so the callback runs at most once even if it starts a new purchase.
    if (ResultCallback callback = std::exchange(resultCallback, nullptr)) callback(credited);
}

// Prefers the entity from the model's list and builds one from the product when the list does not
// contain it. The result is a copy, independent of that list.
ShopItemEntity IapManager::shopItemOf(const platform::StoreProduct& product) {
    if (const ShopItemEntity* entity = ShopItemModel::getInstance()->getEntity(product.id)) return *entity;
    return ShopItemModel::entityOf(product);
}

// ---- the block over the battle ----

void IapManager::blockTouch() {
    std::shared_ptr<PlacementHost> world = PlacementHost::getInstance().lock();
    if (!world) return;
    // Lifts an earlier block first, so that one layer at most is held. It also resumes the clock
    // and the director, so it has to come before the two pause() calls.
    unblockTouch();
    TimeManager::getInstance()->pause(PAUSE_PURCHASE);
    // Fully transparent: the layer is there to catch touches, not to be seen. It is retained
    // because unblockTouch() needs it even if the scene has dropped it.
    engine::retainInto(touchBlockLayer, engine::LayerColor::create(engine::Color4B(0, 0, 0, 0)));
    engine::Director::getInstance()->pause();
    world->addNode(touchBlockLayer, Define::ZORDER_FOREGROUND);
    Util::blockRaycast(touchBlockLayer);
}

void IapManager::unblockTouch() {
    // A block made while the battle existed is lifted also when the battle has ended meanwhile:
    // the engine's loop and the clock would otherwise stay paused for good.
    if (PlacementHost::getInstance().expired() && touchBlockLayer == nullptr) return;
    TimeManager::getInstance()->unpause(PAUSE_PURCHASE);
    engine::Director::getInstance()->resume();
    if (touchBlockLayer != nullptr) {
        // Removed from its parent while our reference still holds it; releasing first could leave
        // the pointer dangling for this call.
        touchBlockLayer->removeFromParentAndCleanup(true);
        engine::releaseAndClear(touchBlockLayer);
    }
}

// Number 3 plays effect_kvl_fund_3 with the animation ani_kvl_fund_3/0. Without a battle no popup
// is shown.
void IapManager::playAnim(int number) {
    if (PlacementHost::getInstance().expired()) return;
    const std::string n = std::to_string(number);
    AnimationPopup::create("effect_kvl", "effect_kvl_fund_" + n, "ani_kvl_fund_" + n + "/0", true);
}

// ---- product list and un-consumed products ----

void IapManager::setCallback(ProductsCallback callback) { productsCallback = std::move(callback); }

void IapManager::removeCallback() { productsCallback = nullptr; }

void IapManager::doRefresh() { platform::storePlugin().refresh(); }

void IapManager::onProductRequestSuccess(const Products& products) {
    engine::log("refresh complete");
    // Without a listener the query for un-consumed products is skipped as well.
    if (!productsCallback) return;
    productsCallback(products);
    std::vector<std::string> ids;
    ids.reserve(products.size());
    for (const platform::StoreProduct& product : products) ids.push_back(product.id);
    IapSupport::getUnConsumedItemName(ids);
}

// Translates product ids to names, because purchase() is called with a name. Ids that are not in
// the plug-in's current product list are dropped.
void IapManager::onProductIdReturned(const std::vector<std::string>& productIds) {
    const Products products = platform::storePlugin().getProducts();
    std::vector<std::string> names;
    for (const std::string& id : productIds) {
        engine::log("-----List member---------------------------------------------");
        engine::log("----------------%s-----------------------", id.c_str());
        engine::log("---------------------------------------------------------------");
        const auto found = std::find_if(products.begin(), products.end(),
                                        [&id](const platform::StoreProduct& product) { return product.id == id; });
        if (found != products.end()) names.push_back(found->name);
    }
    // Replaces the whole list, so repeated answers do not pile up and an empty answer clears it.
    unConsumedItemNames = std::move(names);
}

// ---- the plug-in's other answers ----

void IapManager::onInitialized(bool /*ok*/) { engine::log("in app purchase is initialized finish"); }

void IapManager::onRestored(const platform::StoreProduct& /*product*/) { engine::log("restored"); }

// The products callback stays registered but is not called, so its owner hears nothing of the
// failure.
void IapManager::onProductRequestFailure(const std::string& message) {
    engine::log("refresh failure");
    engine::log("%s", message.c_str());
}

void IapManager::onRestoreComplete(bool /*ok*/, const std::string& message) { engine::log("%s", message.c_str()); }
