#pragma once

#include <map>
#include <string>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/SoundEntity.h"

// The importance of every sound effect, read whole when the model is created.
class SoundModel : public Model, public Singleton<SoundModel> {
    friend class Singleton<SoundModel>;

public:
    // The sound of that name, or null when the table has none; no database access.
    const SoundEntity* get(const std::string& name) const;

private:
    SoundModel();
    std::map<std::string, SoundEntity> cache;
};
