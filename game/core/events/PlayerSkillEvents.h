#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "game/core/EventBase.h"
#include "game/core/models/PlayerSkillEntity.h"

// The skill events carry the skill's record as it was when they were posted, shared rather than
// copied: the skill keeps the record and replaces it (not changes it) when it is registered again.
using PlayerSkillRecord = std::shared_ptr<const PlayerSkillEntity>;

// A player skill started its effect.
class PlayerSkillUseEvent : public EventBase {
public:
    PlayerSkillUseEvent() = default;
    explicit PlayerSkillUseEvent(PlayerSkillRecord entity_) : entity(std::move(entity_)) {}
    ~PlayerSkillUseEvent() override = default;

    PlayerSkillRecord entity = std::make_shared<const PlayerSkillEntity>();  // never null
};

// A player skill's effect is running (posted every frame).
class PlayerSkillUsingEvent : public EventBase {
public:
    PlayerSkillUsingEvent() = default;
    PlayerSkillUsingEvent(PlayerSkillRecord entity_, std::int32_t totalTime_, std::int32_t timeLeft_)
        : entity(std::move(entity_)), totalTime(totalTime_), timeLeft(timeLeft_) {}
    ~PlayerSkillUsingEvent() override = default;

    PlayerSkillRecord entity = std::make_shared<const PlayerSkillEntity>();  // never null
    std::int32_t totalTime = 0;                                              // whole effect duration, milliseconds
    std::int32_t timeLeft = 0;                                               // whole seconds of effect left
};

// A player skill's effect ended.
class PlayerSkillFinishedEvent : public EventBase {
public:
    PlayerSkillFinishedEvent() = default;
    explicit PlayerSkillFinishedEvent(PlayerSkillRecord entity_) : entity(std::move(entity_)) {}
    ~PlayerSkillFinishedEvent() override = default;

    PlayerSkillRecord entity = std::make_shared<const PlayerSkillEntity>();  // never null
};

// A player skill is cooling down (posted every frame).
class PlayerSkillDelayEvent : public EventBase {
public:
    PlayerSkillDelayEvent() = default;
    PlayerSkillDelayEvent(PlayerSkillRecord entity_, std::int32_t totalTime_, std::int32_t timeLeft_)
        : entity(std::move(entity_)), totalTime(totalTime_), timeLeft(timeLeft_) {}
    ~PlayerSkillDelayEvent() override = default;

    PlayerSkillRecord entity = std::make_shared<const PlayerSkillEntity>();  // never null
    std::int32_t totalTime = 0;                                              // whole cooldown, milliseconds
    std::int32_t timeLeft = 0;                                               // whole seconds of cooldown left
};

// A player skill's cooldown ended (or was reset).
class PlayerSkillReadiedEvent : public EventBase {
public:
    PlayerSkillReadiedEvent() = default;
    explicit PlayerSkillReadiedEvent(PlayerSkillRecord entity_) : entity(std::move(entity_)) {}
    ~PlayerSkillReadiedEvent() override = default;

    PlayerSkillRecord entity = std::make_shared<const PlayerSkillEntity>();  // never null
};

// The player learned a skill (level 0 to 1).
class NewPlayerSkillGetEvent : public EventBase {
public:
    NewPlayerSkillGetEvent() = default;
    explicit NewPlayerSkillGetEvent(std::int32_t skillId_) : skillId(skillId_) {}
    ~NewPlayerSkillGetEvent() override = default;

    std::int32_t skillId = 0;
};
