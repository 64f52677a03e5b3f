/*
 * Keeps the list of owned artifacts in step with the save store. The first getInstance rebuilds
 * the list from saved levels through registerArtifact, the same path a newly gained level takes,
 * with the loading flag holding back the stage adjustment and its event.
 */
#include "game/battle/PlayerArtifact.h"

#include <algorithm>
#include <memory>

#include "engine/base/Log.h"
#include "game/battle/PlayerAchievement.h"
#include "game/core/Define.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/models/ArtifactModel.h"

PlayerArtifact* PlayerArtifact::instance = nullptr;

PlayerArtifact* PlayerArtifact::getInstance() {
    if (instance == nullptr) {
        instance = new PlayerArtifact();
        // Loading comes after instance is set; a nested getInstance would otherwise build and load
        // a second object.
        instance->load();
    }
    return instance;
}

void PlayerArtifact::destroyInstance() {
    delete instance;
    instance = nullptr;
}

void PlayerArtifact::load() {
    SaveDataManager* store = SaveDataManager::getInstance();
    ArtifactModel* model = ArtifactModel::getInstance();
    for (int id : model->getArtifactIds()) {
        const int level = store->getWithId(SaveKeys::ARTIFACT_LEVEL_, 0, id);
        if (level <= 0) continue;
        const ArtifactEntity* record = model->get(id, level);
        if (record == nullptr) {
            // The menu only sells levels that exist; a saved level without a row is bad data. The
            // artifact stays out of the list and its saved level is kept as it is.
            engine::log("PlayerArtifact: artifact %d has no level %d in the master data", id, level);
            continue;
        }
        registerArtifact(*record, true);
    }
}

void PlayerArtifact::registerArtifact(const ArtifactEntity& record, bool loading) {
    // Erasing first keeps one record per id. The argument must not refer to an element of
    // artifacts, since the erase would invalidate it before the copy below.
    unregisterArtifact(record);
    artifacts.push_back(record);

    SaveDataManager* store = SaveDataManager::getInstance();
    store->setWithId(SaveKeys::ARTIFACT_LEVEL_, record.level, record.artifact_id);

    PlayerAchievement* achievement = PlayerAchievement::getInstance();
    const boost::multiprecision::cpp_int owned = artifacts.size();
    // The achievement holds a highest count, so it is only raised; unregisterArtifact leaves it
    // alone.
    if (achievement->getAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS) < owned)
        achievement->setAchievementProgress(PlayerAchievement::ACHIEVEMENT_ARTIFACTS, owned);

    if (loading || record.artifact_id != ARTIFACT_STAGE_COUNT) return;
    const int stageCount = Define::getStageCount();
    int stage = store->get(SaveKeys::STAGE, SaveKeys::DEFAULT_STAGE);
    // With a stage count of 9, a saved stage of 9 becomes 8 and is stored, while 7 stays. The
    // event goes out in both cases.
    if (stage >= stageCount) {
        stage -= 1;
        store->set(SaveKeys::STAGE, stage);
    }
    if (EventManager* bus = EventManager::getInstance()) bus->sendEvent(std::make_shared<StageDiscountEvent>(stage));
}

void PlayerArtifact::unregisterArtifact(const ArtifactEntity& record) {
    std::erase_if(artifacts, [&](const ArtifactEntity& owned) { return owned.artifact_id == record.artifact_id; });
}
