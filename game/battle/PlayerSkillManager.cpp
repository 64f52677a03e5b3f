/*
 * Keeps the learned skills in one list and turns their time left into events. Using a skill moves
 * its start instants and posts the use; the frame step then compares each skill's time left with
 * the previous value stored in it, and posts an end when a value above zero has reached zero.
 * Handlers may re-register skills in the middle of a call, so code that posts holds shared
 * pointers or walks a copy of the list.
 */
#include "game/battle/PlayerSkillManager.h"

#include <cmath>

#include "game/battle/BattleWorld.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/TimeManager.h"
#include "game/core/WalkCopy.h"

namespace {

// The event is built only when there is an event bus; without one the post is dropped silently.
template <typename Event, typename... Args>
void post(Args&&... args) {
    if (EventManager* bus = EventManager::getInstance())
        bus->sendEvent(std::make_shared<Event>(std::forward<Args>(args)...));
}

}  // namespace

PlayerSkillManager* PlayerSkillManager::instance = nullptr;

PlayerSkillManager* PlayerSkillManager::getInstance() {
    if (instance == nullptr) instance = new PlayerSkillManager();
    return instance;
}

// Deleting null does nothing, so a call without an instance is harmless. Pointers taken earlier
// from getInstance dangle afterwards.
void PlayerSkillManager::destroyInstance() {
    delete instance;
    instance = nullptr;
}

void PlayerSkillManager::registerPlayerSkill(const std::vector<PlayerSkillEntity>& entities) {
    for (const PlayerSkillEntity& entity : entities) {
        // The existing object stays in the list, so shared pointers to it remain valid. An id
        // given twice in one call also lands here the second time, which keeps ids unique for
        // getPlayerSkill.
        if (std::shared_ptr<PlayerSkill> registered = getPlayerSkill(entity.skill_id)) {
            registered->setEntity(entity);
            continue;
        }
        auto skill = std::make_shared<PlayerSkill>(entity);
        skills.push_back(skill);
        if (TimeManager::getInstance()->isPaused()) {
            // While paused the points read include the time paused so far, which the end of the
            // pause adds to them once more: storing them now would count that time twice.
            skill->setPreviousTimeLeft(static_cast<int>(skill->getTimeLeft()));
            skill->setPreviousDelayTimeLeft(static_cast<int>(skill->getDelayTimeLeft()));
            continue;
        }
        // A start of 1000.7 is stored as 1000, so the effect ends up to one second earlier.
        skill->setEffectStartTime(std::trunc(skill->getEffectStartTime()));
        skill->setDelayStartTime(std::trunc(skill->getDelayStartTime()));
    }
}

// Drops only the list's references: a skill still held by a caller, such as useSkill, lives until
// that reference goes.
void PlayerSkillManager::unregisterPlayerSkill() { skills.clear(); }

std::shared_ptr<PlayerSkill> PlayerSkillManager::getPlayerSkill(int skillId) const {
    for (const auto& skill : skills) {
        if (skill->getSkillId() == skillId) return skill;
    }
    return nullptr;
}

std::vector<PlayerSkillEntity> PlayerSkillManager::getSkillEntities() const {
    std::vector<PlayerSkillEntity> entities;
    for (const auto& skill : skills) entities.push_back(skill->getEntity());
    return entities;
}

std::vector<PlayerSkillEntity> PlayerSkillManager::getInEffectSkillEntities() const {
    std::vector<PlayerSkillEntity> entities;
    for (const auto& skill : skills) {
        if (skill->getTimeLeft() > 0) entities.push_back(skill->getEntity());
    }
    return entities;
}

bool PlayerSkillManager::useSkill(int skillId, bool unconditional) {
    // Held for the whole call: the events' handlers may re-register the skills.
    const std::shared_ptr<PlayerSkill> skill = getPlayerSkill(skillId);
    if (!skill) return false;
    const int level = SaveDataManager::getInstance()->getWithId(SaveKeys::PLAYER_SKILL_LEVEL_, 0, skillId);

    if (!unconditional) {
        if (skill->getDelayTimeLeft() > 0 || skill->getTimeLeft() > 0 || level < 1) return false;
        skill->use();
    } else if (skill->getTimeLeft() <= 0) {
        skill->usePreservingDelay();
    } else {
        // With a 10 s effect and 4 s left, moving the start 10 s later leaves 14 s.
        skill->reuse(skill->getEffectTime());
    }
    // Posted after the start instants have moved, so a handler asking for the time left sees the
    // new state.
    post<PlayerSkillUseEvent>(skill->getRecord());

    if (skillId == SKILL_AREA_ATTACK || skillId == SKILL_HEAL_NPCS) {
        if (const std::shared_ptr<BattleWorld> world = BattleWorld::getInstance().lock()) {
            if (skillId == SKILL_AREA_ATTACK)
                world->attackSkill();
            else
                world->useHealSkill();
        }
        // These two skills report their end within the use itself, even when no battle world
        // exists to act on.
        post<PlayerSkillFinishedEvent>(skill->getRecord());
    }
    return true;
}

void PlayerSkillManager::onFrame(float /*dt*/) {
    // A copy: the events' handlers may re-register the skills.
    for (const auto& skill : WalkCopy(frameSkills, skills)) {
        // One reading of the clock per skill, so that the steps below agree with each other.
        const auto left = static_cast<int>(skill->getTimeLeft());
        const auto delayLeft = static_cast<int>(skill->getDelayTimeLeft());
        // A reference to the skill's own member: a record set by a handler during this step is the
        // one the later posts carry.
        const PlayerSkillRecord& entity = skill->getRecord();

        if (left > 0) {
            // The total goes out in milliseconds, the time left in whole seconds.
            post<PlayerSkillUsingEvent>(entity, static_cast<std::int32_t>(skill->getEffectTime()), left);
        } else if (delayLeft > 0) {
            post<PlayerSkillDelayEvent>(entity, static_cast<std::int32_t>(skill->getDelayTime()), delayLeft);
        }
        // The effect ended since the previous value was taken. With a 10 s effect and a 60 s
        // cooldown, Finished comes at 10 s, after that frame's Delay event.
        if (skill->getPreviousTimeLeft() > 0 && left <= 0) {
            if (delayLeft > 0)
                post<PlayerSkillFinishedEvent>(entity);
            else
                post<PlayerSkillReadiedEvent>(entity);
        }
        // A cooldown that ends during the effect posts nothing here; the effect's end then posts
        // Readied above.
        if (skill->getPreviousDelayTimeLeft() > 0 && delayLeft <= 0 && left <= 0) post<PlayerSkillReadiedEvent>(entity);

        skill->setPreviousTimeLeft(left);
        skill->setPreviousDelayTimeLeft(delayLeft);
    }
}

void PlayerSkillManager::resetAllSkillCoolTime() {
    const std::vector<std::shared_ptr<PlayerSkill>> current = skills;
    for (const auto& skill : current) {
        // Must be read before recharge, which ends the cooldown. A skill still in effect gets its
        // Readied from onFrame when the effect ends.
        const bool onlyCoolingDown = skill->getTimeLeft() <= 0 && skill->getDelayTimeLeft() > 0;
        skill->recharge();
        if (onlyCoolingDown) post<PlayerSkillReadiedEvent>(skill->getRecord());
    }
}

void PlayerSkillManager::cancelAll() {
    for (const auto& skill : skills) skill->cancel();
}
