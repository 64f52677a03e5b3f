#pragma once

#include <map>
#include <string>

#include "game/core/Singleton.h"
#include "game/core/models/ShopItemEntity.h"

// The shop's view of the store products (diamond packs), keyed by product id. Filled from the store
// plug-in's product list; there is no database behind it.
class ShopItemModel : public Singleton<ShopItemModel> {
    friend class Singleton<ShopItemModel>;

public:
    // Stores one record per product: a record of the same id is replaced, records of ids not in
    // the list stay. Products is a list of the store plug-in's product records (fields name, id,
    // title, price and description).
    template <typename Products>
    void setEntitys(const Products& products) {
        for (const auto& product : products) items[product.id] = entityOf(product);
    }

    // The shop's record of one product record of the store plug-in, its index from the product id.
    template <typename Product>
    static ShopItemEntity entityOf(const Product& product) {
        ShopItemEntity entity;
        entity.index = ShopItemEntity::packNumberOf(product.id) - 1;
        entity.name = product.name;
        entity.setTitle(product.title);
        entity.price = product.price;
        entity.description = product.description;
        return entity;
    }

    // The record of the product id, or null when the store has not reported it.
    const ShopItemEntity* getEntity(const std::string& productId) const {
        const auto it = items.find(productId);
        return it == items.end() ? nullptr : &it->second;
    }

private:
    ShopItemModel() = default;
    std::map<std::string, ShopItemEntity> items;
};
