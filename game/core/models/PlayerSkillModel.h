#pragma once

#include <optional>
#include <unordered_map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/PlayerSkillEntity.h"

// The player's active skills by skill level, cached under skill_id + level * 16. Every skill has a
// level-0 row carrying its name and description before it is learned.
class PlayerSkillModel : public Model, public Singleton<PlayerSkillModel> {
    friend class Singleton<PlayerSkillModel>;

public:
    // The distinct skill ids, read once per master database.
    const std::vector<int>& getSkillIds();

    // The cached row, or null without a log line (the level after the last one).
    const PlayerSkillEntity* get(int skill_id, int level);

private:
    PlayerSkillModel() = default;
    void dropCache() override {
        cache.clear();
        skillIds.reset();
    }
    std::unordered_map<int, PlayerSkillEntity> cache;
    std::optional<std::vector<int>> skillIds;  // read once per master database
};
