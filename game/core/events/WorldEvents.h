#pragma once

#include <cstdint>

#include "game/core/EventBase.h"
#include "game/core/models/WorldEntity.h"

// An artifact lowered the stage count; the current stage number after it.
class StageDiscountEvent : public EventBase {
public:
    StageDiscountEvent() = default;
    explicit StageDiscountEvent(std::int32_t stage_) : stage(stage_) {}
    ~StageDiscountEvent() override = default;

    std::int32_t stage = 0;
};

// The battle advanced to the next stage.
class LevelUpdateEvent : public EventBase {
public:
    ~LevelUpdateEvent() override = default;
};

// The battle entered a new world. The record belongs to the master data and lives for the run.
class WorldUpdateEvent : public EventBase {
public:
    WorldUpdateEvent() = default;
    explicit WorldUpdateEvent(const WorldEntity* world_) : world(world_) {}
    ~WorldUpdateEvent() override = default;

    const WorldEntity* world = nullptr;
};

// Seconds left on the boss countdown (posted every boss frame).
class BossTimerUpdateEvent : public EventBase {
public:
    BossTimerUpdateEvent() = default;
    explicit BossTimerUpdateEvent(float timeLeft_) : timeLeft(timeLeft_) {}
    ~BossTimerUpdateEvent() override = default;

    float timeLeft = 0.0f;
};

// The mission was cleared (next-world fanfare).
class MissionClearEvent : public EventBase {
public:
    ~MissionClearEvent() override = default;
};

// A prestige starts.
class PrestigeStartEvent : public EventBase {
public:
    ~PrestigeStartEvent() override = default;
};
