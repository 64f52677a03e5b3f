/*
 * Accepts exactly one digit after the prefix, so an id ending in ".diamond3" gives 3, while
 * ".diamond12" or ".diamond9" gives 0.
 */
#include "game/core/models/ShopItemEntity.h"

#include "config/Settings.h"

int ShopItemEntity::packNumberOf(const std::string& productId) {
    const std::string prefix = kvlma::settings::packageId() + ".diamond";
    if (productId.size() != prefix.size() + 1 || productId.compare(0, prefix.size(), prefix) != 0) return 0;
    const char digit = productId.back();
    return digit >= '1' && digit <= '0' + PACK_COUNT ? digit - '0' : 0;
}
