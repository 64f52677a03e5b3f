#pragma once

#include <memory>

#include "game/core/models/ShopItemModel.h"
#include "game/online/IapManager.h"
#include "platform/DesktopStorePlugin.h"

namespace kvlma::test {

// The store plug-in as the game starts it: the purchase manager listens first, then the plug-in
// starts (and lists its catalogue).
inline void connectStore(const std::shared_ptr<platform::DesktopStorePlugin>& plugin) {
    plugin->setListener(IapManager::getInstance());
    plugin->init();
}

// Takes the purchase manager off the plug-in, before the world and the bus go.
inline void disconnectStore(const std::shared_ptr<platform::DesktopStorePlugin>& plugin) {
    plugin->setListener(nullptr);
}

// The shop's product list asked for, as the shop asks: each list that comes goes into the shop's
// model. Frames must run for the answer to arrive.
inline void requestShopProducts() {
    IapManager::getInstance()->setCallback(
        [](const IapManager::Products& products) { ShopItemModel::getInstance()->setEntitys(products); });
    IapManager::getInstance()->doRefresh();
}

}  // namespace kvlma::test
