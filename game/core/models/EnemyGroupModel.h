#pragma once

#include <map>

#include "game/core/Singleton.h"
#include "game/core/models/EnemyGroupEntity.h"
#include "game/core/models/Model.h"

// The enemy groups with their slots.
class EnemyGroupModel : public Model, public Singleton<EnemyGroupModel> {
    friend class Singleton<EnemyGroupModel>;

public:
    // A copy of the cached group. Groups are named by level rows, so the group must exist; for an id
    // without a row "EnemyGroupEntity 読み込みエラー" is logged and a group with that id and no slots
    // is returned (the id is remembered as missing: logged and asked once).
    EnemyGroupEntity get(int id);

private:
    EnemyGroupModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, EnemyGroupEntity> cache;
};
