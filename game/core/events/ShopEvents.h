#pragma once

#include <utility>

#include "game/core/EventBase.h"
#include "game/core/models/ShopItemEntity.h"

// A store purchase was credited: the bought product.
class PurchaseFinishEvent : public EventBase {
public:
    PurchaseFinishEvent() = default;
    explicit PurchaseFinishEvent(ShopItemEntity entity_) : entity(std::move(entity_)) {}
    ~PurchaseFinishEvent() override = default;

    ShopItemEntity entity;
};

// A rewarded movie started or a virtual item was used: the bottom menu closes every menu.
class VirtualItemPurchaseFinishEvent : public EventBase {
public:
    ~VirtualItemPurchaseFinishEvent() override = default;
};
