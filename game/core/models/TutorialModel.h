#pragma once

#include <map>

#include "game/core/Singleton.h"
#include "game/core/models/Model.h"
#include "game/core/models/TutorialEntity.h"

// The tutorial and help pages. Page 14 is the save-data backup help, a row of its own table.
class TutorialModel : public Model, public Singleton<TutorialModel> {
    friend class Singleton<TutorialModel>;

public:
    // The cached page, or null without a log line (the help list ends at the first missing page).
    const TutorialEntity* get(int id);

private:
    TutorialModel() = default;
    void dropCache() override { cache.clear(); }
    std::map<int, TutorialEntity> cache;
};
