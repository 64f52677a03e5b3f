#pragma once

#include <unordered_map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/NpcEntity.h"

// The heroes and the order in which they can be hired.
class NpcModel : public Model, public Singleton<NpcModel> {
    friend class Singleton<NpcModel>;

public:
    // The cached hero, or null (logging "NpcEntity 読み込みエラー").
    const NpcEntity* get(int id);

    // Every hero id in the order the table returns them; queried on every call.
    std::vector<int> getAllNpcIds();

    // The smallest hero id above the given one, or 0; each answer is cached.
    int getNextNpcId(int id);

private:
    NpcModel() = default;
    void dropCache() override {
        cache.clear();
        nextIdCache.clear();
    }
    std::unordered_map<int, NpcEntity> cache;
    std::unordered_map<int, int> nextIdCache;
};
