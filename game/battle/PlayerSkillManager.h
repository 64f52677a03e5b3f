#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "game/battle/PlayerSkill.h"
#include "game/core/models/PlayerSkillEntity.h"

// The learned active skills (ids 1 to 7), in registration order. It starts skills, answers which
// are in effect, reports every skill's progress each frame through the skill events and resets
// cooldowns.
class PlayerSkillManager {
public:
    // The skill ids whose effect acts at the moment of use.
    static constexpr int SKILL_AREA_ATTACK = 1;
    static constexpr int SKILL_HEAL_NPCS = 7;

    // Created on first use and never destroyed.
    static PlayerSkillManager* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();

    virtual ~PlayerSkillManager() = default;
    PlayerSkillManager(const PlayerSkillManager&) = delete;
    PlayerSkillManager& operator=(const PlayerSkillManager&) = delete;

    // For each record: a registered skill of the same id takes the record; otherwise a new skill is
    // appended and its two start instants are stored again as whole seconds (which also takes its
    // time left as the previous value).
    void registerPlayerSkill(const std::vector<PlayerSkillEntity>& entities);
    void unregisterPlayerSkill();

    // The registered skill, or null.
    std::shared_ptr<PlayerSkill> getPlayerSkill(int skillId) const;
    // The records of all registered skills, in list order.
    std::vector<PlayerSkillEntity> getSkillEntities() const;
    // The records of the skills in effect, in list order.
    std::vector<PlayerSkillEntity> getInEffectSkillEntities() const;
    // The first skill in effect with this id, as a copy of its effect strength; empty when none is.
    std::optional<float> effectInForce(int skillId) const {
        for (const auto& skill : skills)
            if (skill->getTimeLeft() > 0 && skill->getEntity().skill_id == skillId) return skill->getEntity().effect;
        return std::nullopt;
    }
    // Calls visit with the record of every skill in effect, in list order, without copying them.
    template <typename Visit>
    void forEachInEffect(Visit&& visit) const {
        for (const auto& skill : skills)
            if (skill->getTimeLeft() > 0) visit(skill->getEntity());
    }

    // Starts the skill. Without the unconditional flag the skill must be learned, ready and not in
    // effect, and answers false (changing nothing) otherwise. The unconditional use (a supply
    // reward) starts the effect of a skill that is not in effect without restarting its cooldown,
    // and lengthens a running effect (and its cooldown's end) by one effect time.
    bool useSkill(int skillId, bool unconditional);

    // Posts each skill's progress: Using or Delay while it lasts, Finished when the effect ends
    // with the cooldown running, Readied when the skill can be used again.
    void onFrame(float dt);

    // Every cooldown counts as over; a skill that was only cooling down posts Readied at once.
    void resetAllSkillCoolTime();
    // Every skill is neither in effect nor cooling down.
    void cancelAll();

private:
    static PlayerSkillManager* instance;
    PlayerSkillManager() = default;

    std::vector<std::shared_ptr<PlayerSkill>> skills;
    std::vector<std::shared_ptr<PlayerSkill>> frameSkills;  // the frame step's room for its copy
};
