#pragma once

#include <cstdint>
#include <utility>

#include "game/core/EventBase.h"
#include "game/core/models/PlayerSkillEntity.h"

// A player skill started its effect.
class PlayerSkillUseEvent : public EventBase {
public:
    PlayerSkillUseEvent() = default;
    explicit PlayerSkillUseEvent(PlayerSkillEntity entity_) : entity(std::move(entity_)) {}
    ~PlayerSkillUseEvent() override = default;

    PlayerSkillEntity entity;
};

// A player skill's effect is running (posted every frame).
class PlayerSkillUsingEvent : public EventBase {
public:
    PlayerSkillUsingEvent() = default;
    PlayerSkillUsingEvent(PlayerSkillEntity entity_, std::int32_t totalTime_, std::int32_t timeLeft_)
        : entity(std::move(entity_)), totalTime(totalTime_), timeLeft(timeLeft_) {}
    ~PlayerSkillUsingEvent() override = default;

    PlayerSkillEntity entity;
    std::int32_t totalTime = 0;  // whole effect duration, milliseconds
    std::int32_t timeLeft = 0;   // whole seconds of effect left
};

// A player skill's effect ended.
class PlayerSkillFinishedEvent : public EventBase {
public:
    PlayerSkillFinishedEvent() = default;
    explicit PlayerSkillFinishedEvent(PlayerSkillEntity entity_) : entity(std::move(entity_)) {}
    ~PlayerSkillFinishedEvent() override = default;

    PlayerSkillEntity entity;
};

// A player skill is cooling down (posted every frame).
class PlayerSkillDelayEvent : public EventBase {
public:
    PlayerSkillDelayEvent() = default;
    PlayerSkillDelayEvent(PlayerSkillEntity entity_, std::int32_t totalTime_, std::int32_t timeLeft_)
        : entity(std::move(entity_)), totalTime(totalTime_), timeLeft(timeLeft_) {}
    ~PlayerSkillDelayEvent() override = default;

    PlayerSkillEntity entity;
    std::int32_t totalTime = 0;  // whole cooldown, milliseconds
    std::int32_t timeLeft = 0;   // whole seconds of cooldown left
};

// A player skill's cooldown ended (or was reset).
class PlayerSkillReadiedEvent : public EventBase {
public:
    PlayerSkillReadiedEvent() = default;
    explicit PlayerSkillReadiedEvent(PlayerSkillEntity entity_) : entity(std::move(entity_)) {}
    ~PlayerSkillReadiedEvent() override = default;

    PlayerSkillEntity entity;
};

// The player learned a skill (level 0 to 1).
class NewPlayerSkillGetEvent : public EventBase {
public:
    NewPlayerSkillGetEvent() = default;
    explicit NewPlayerSkillGetEvent(std::int32_t skillId_) : skillId(skillId_) {}
    ~NewPlayerSkillGetEvent() override = default;

    std::int32_t skillId = 0;
};
