/*
 * Draws the kind of a supply reward by cumulative weight, then replaces a kind the saved progress
 * does not allow yet, so the result can be granted as it is.
 */
#include "game/battle/Supply.h"

#include <cstdint>
#include <numeric>

#include "game/battle/PlayerAchievement.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"

int Supply::getAppearingSupply() {
    const auto& weights = Define::SUPPLY_APPEARING_WEIGHT;
    const auto sum = static_cast<std::uint32_t>(std::accumulate(weights.begin(), weights.end(), 0));
    const std::uint32_t t = Util::random() % sum;
    int kind = KIND_COUNT - 1;
    std::uint32_t reach = 0;
    for (int k = 0; k < KIND_COUNT; ++k) {
        reach += static_cast<std::uint32_t>(weights[static_cast<std::size_t>(k)]);
        // With first weights 5 and 3, t = 5 is not below 5 but is below 8, so kind 1 is drawn. A
        // kind of weight 0 adds nothing to reach and is passed over.
        if (t < reach) {
            kind = k;
            break;
        }
    }

    auto* save = SaveDataManager::getInstance();
    if (kind <= KIND_LAST_SKILL && save->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, kind + 1) == 0) {
        // A skill not learned yet: gold or video gold, by their own weights.
        const auto goldWeight = static_cast<std::uint32_t>(weights[KIND_GOLD]);
        const std::uint32_t m = Util::random() % (goldWeight + static_cast<std::uint32_t>(weights[KIND_VIDEO_GOLD]));
        kind = m < goldWeight ? KIND_GOLD : KIND_VIDEO_GOLD;
    }
    if (kind == KIND_RELIC && save->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_PRESTIGES) <= 0)
        kind = KIND_DIAMOND;
    return kind;
}
