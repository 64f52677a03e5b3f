#pragma once

#include <map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/AchievementEntity.h"
#include "game/core/models/Model.h"

// The rows of "achievements", cached under achievements_id + level * 32 (kind ids stay below 32).
class AchievementModel : public Model, public Singleton<AchievementModel> {
    friend class Singleton<AchievementModel>;

public:
    // The distinct kinds of the table; queried on every call.
    std::vector<int> getAchievementIds();

    // The cached row, or null without a log line (a step or level beyond the last).
    const AchievementEntity* get(int achievements_id, int level);

private:
    AchievementModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, AchievementEntity> cache;
};
