/*
 * Reads and writes achievement progress and claimed steps through SaveDataManager, and compares
 * them with the quotas in AchievementModel to tell whether a step can be claimed.
 */
#include "game/battle/PlayerAchievement.h"

#include "game/core/SaveDataManager.h"
#include "game/core/models/AchievementModel.h"

PlayerAchievement* PlayerAchievement::instance = nullptr;

PlayerAchievement* PlayerAchievement::getInstance() {
    if (instance == nullptr) instance = new PlayerAchievement();
    return instance;
}

void PlayerAchievement::destroyInstance() {
    delete instance;
    instance = nullptr;
}

boost::multiprecision::cpp_int PlayerAchievement::getAchievementProgress(int type) {
    return SaveDataManager::getInstance()->getAchievementProgress(type);
}

void PlayerAchievement::setAchievementProgress(int type, const boost::multiprecision::cpp_int& progress) {
    SaveDataManager::getInstance()->setAchievementProgress(type, progress);
}

int PlayerAchievement::getAchievementAcquired(int type) {
    return SaveDataManager::getInstance()->getAchievementAcquired(type);
}

void PlayerAchievement::setAchievementAcquired(int type, int steps) {
    SaveDataManager::getInstance()->setAchievementAcquired(type, steps);
}

bool PlayerAchievement::isNextAcquirable(int type) {
    // Only the step right after the claimed ones is looked at: with 2 claimed, the quota of step 3
    // decides, even if the progress also covers step 4. Reaching the quota exactly is enough.
    const AchievementEntity* next = AchievementModel::getInstance()->get(type, getAchievementAcquired(type) + 1);
    if (next == nullptr) return false;
    return getAchievementProgress(type) >= next->getQuota();
}

bool PlayerAchievement::isThereAchievedButNotAcquired() {
    for (int type = FIRST_TYPE; type <= LAST_TYPE; ++type) {
        // One claimable type settles the answer, so the scan stops there.
        if (isNextAcquirable(type)) return true;
    }
    return false;
}
