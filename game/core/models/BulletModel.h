#pragma once

#include <map>

#include "game/core/Singleton.h"
#include "game/core/models/BulletEntity.h"
#include "game/core/models/Model.h"

// The projectile kinds.
class BulletModel : public Model, public Singleton<BulletModel> {
    friend class Singleton<BulletModel>;

public:
    // The cached bullet, or null (logging "BulletEntity 読み込みエラー").
    const BulletEntity* get(int id);

private:
    BulletModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, BulletEntity> cache;
};
