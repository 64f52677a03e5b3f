#pragma once

#include <map>
#include <vector>

#include "game/core/Singleton.h"
#include "game/core/models/EnemyEntity.h"
#include "game/core/models/Model.h"

// The enemy kinds and their encyclopedia entries. Enemy texts exist in Japanese and English only:
// every language but Japanese reads the English columns.
class EnemyModel : public Model, public Singleton<EnemyModel> {
    friend class Singleton<EnemyModel>;

public:
    // The cached enemy, or null (logging "EnemyEntity 読み込みエラー").
    const EnemyEntity* get(int id);

    // The encyclopedia: the rows with is_use_database not 0, by database_order, queried on every call;
    // entries read before are reused unchanged.
    std::vector<const DbEnemyEntity*> getEnemyDatabaseEntities();

private:
    EnemyModel();
    void dropCache() override {
        cache.clear();
        databaseCache.clear();
    }
    std::map<int, EnemyEntity> cache;
    std::map<int, DbEnemyEntity> databaseCache;
};
