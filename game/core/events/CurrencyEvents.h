#pragma once

#include <boost/multiprecision/cpp_int.hpp>

#include "game/core/EventBase.h"

// The gold amount to show changed.
class GoldUpdateEvent : public EventBase {
public:
    GoldUpdateEvent() = default;
    explicit GoldUpdateEvent(boost::multiprecision::cpp_int gold_) : gold(std::move(gold_)) {}
    ~GoldUpdateEvent() override = default;

    boost::multiprecision::cpp_int gold;
};

// The diamond count changed.
class DiamondUpdateEvent : public EventBase {
public:
    DiamondUpdateEvent() = default;
    explicit DiamondUpdateEvent(boost::multiprecision::cpp_int diamond_) : diamond(std::move(diamond_)) {}
    ~DiamondUpdateEvent() override = default;

    boost::multiprecision::cpp_int diamond;
};

// The relic count changed.
class RelicUpdateEvent : public EventBase {
public:
    RelicUpdateEvent() = default;
    explicit RelicUpdateEvent(boost::multiprecision::cpp_int relic_) : relic(std::move(relic_)) {}
    ~RelicUpdateEvent() override = default;

    boost::multiprecision::cpp_int relic;
};

// A diamond item was collected.
class DiamondItemGetEvent : public EventBase {
public:
    ~DiamondItemGetEvent() override = default;
};

// A relic item was collected.
class RelicItemGetEvent : public EventBase {
public:
    ~RelicItemGetEvent() override = default;
};

// The player's current tap damage (posted every third frame).
class PlayerDmgEvent : public EventBase {
public:
    PlayerDmgEvent() = default;
    explicit PlayerDmgEvent(boost::multiprecision::cpp_int dmg_) : dmg(std::move(dmg_)) {}
    ~PlayerDmgEvent() override = default;

    boost::multiprecision::cpp_int dmg;
};
