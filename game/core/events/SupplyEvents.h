#pragma once

#include "game/core/EventBase.h"

// A supply drop arrives.
class SupplyDropEvent : public EventBase {
public:
    ~SupplyDropEvent() override = default;
};

// The supply drop is about to leave.
class SupplyAlertEvent : public EventBase {
public:
    ~SupplyAlertEvent() override = default;
};

// The player took the supply drop.
class SupplyGetEvent : public EventBase {
public:
    ~SupplyGetEvent() override = default;
};

// The supply drop has left.
class SupplyDropEndEvent : public EventBase {
public:
    ~SupplyDropEndEvent() override = default;
};
