#pragma once

#include <map>
#include <string>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/SoundEntity.h"

// The importance of every sound effect, read whole when the model is created (and again on the
// first read after the master database was released).
class SoundModel : public Model, public Singleton<SoundModel> {
    friend class Singleton<SoundModel>;

public:
    // The sound of that name, or null when the table has none; no database access once loaded.
    const SoundEntity* get(const std::string& name);

private:
    SoundModel();
    void load();
    void dropCache() override {
        cache.clear();
        loaded = false;
    }
    std::map<std::string, SoundEntity> cache;
    bool loaded = false;
};
