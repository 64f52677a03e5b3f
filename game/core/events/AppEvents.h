#pragma once

#include <cstdint>

#include "game/core/EventBase.h"

// The application went to the background (posted only while the save database and the bus exist).
class BackgroundEvent : public EventBase {
public:
    ~BackgroundEvent() override = default;
};

// A critical tap: the game scene shakes the battle view.
class ShakeEvent : public EventBase {
public:
    ~ShakeEvent() override = default;
};

// The tap counter hides the menus (false) or shows them again (true).
class UIOnOffEvent : public EventBase {
public:
    UIOnOffEvent() = default;
    explicit UIOnOffEvent(bool isOn_) : isOn(isOn_) {}
    ~UIOnOffEvent() override = default;

    bool isOn = false;
};

// An achievement's progress or claimed step was stored.
class AchievementNoticeUpdateEvent : public EventBase {
public:
    ~AchievementNoticeUpdateEvent() override = default;
};

// The name of a hero (or of the player, id 0) changed.
class PlayerNameUpdateEvent : public EventBase {
public:
    PlayerNameUpdateEvent() = default;
    explicit PlayerNameUpdateEvent(std::int32_t npcId_) : npcId(npcId_) {}
    ~PlayerNameUpdateEvent() override = default;

    std::int32_t npcId = 0;
};
