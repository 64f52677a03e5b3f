#pragma once

#include <map>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/VirtualItemEntity.h"

// The shop's virtual items.
class VirtualItemModel : public Model, public Singleton<VirtualItemModel> {
    friend class Singleton<VirtualItemModel>;

public:
    // A copy of the cached item. The shop asks only for the ids 1 to 5, which the master data hold;
    // for an id without a row "VirtualItemEntity 読み込みエラー" is logged and an item of type -1
    // (which the shop refuses as an invalid type) with no texts and price 0 is returned (the id is remembered as
    // missing: logged and asked once).
    VirtualItemEntity get(int id);

    // The stored item_type as the shop reads it: a negative value v means 1 - v; others stay.
    static int itemTypeOf(int stored);

private:
    VirtualItemModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, VirtualItemEntity> cache;
};
