#pragma once

#include <map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/ArtifactEntity.h"
#include "game/core/models/Model.h"

// The rows of "artifacts", cached under artifact_id + level * 32 (kind ids stay below 32).
class ArtifactModel : public Model, public Singleton<ArtifactModel> {
    friend class Singleton<ArtifactModel>;

public:
    // The distinct kinds of the table; queried on every call.
    std::vector<int> getArtifactIds();

    // The cached row, or null without a log line (a step or level beyond the last).
    const ArtifactEntity* get(int artifact_id, int level);

private:
    ArtifactModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, ArtifactEntity> cache;
};
