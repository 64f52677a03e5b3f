#pragma once

#include <memory>
#include <utility>

#include "game/core/EventBase.h"

class Npc;

// A hero was spawned or revived.
class NpcSpawnEvent : public EventBase {
public:
    NpcSpawnEvent() = default;
    explicit NpcSpawnEvent(std::weak_ptr<Npc> npc_) : npc(std::move(npc_)) {}
    ~NpcSpawnEvent() override = default;

    std::weak_ptr<Npc> npc;
};

// A hero's HP, HP level or level was set.
class NpcStatusUpdateEvent : public EventBase {
public:
    NpcStatusUpdateEvent() = default;
    explicit NpcStatusUpdateEvent(std::weak_ptr<Npc> npc_) : npc(std::move(npc_)) {}
    ~NpcStatusUpdateEvent() override = default;

    std::weak_ptr<Npc> npc;
};

// A hero's level was set.
class NpcLevelupEvent : public EventBase {
public:
    NpcLevelupEvent() = default;
    explicit NpcLevelupEvent(std::weak_ptr<Npc> npc_) : npc(std::move(npc_)) {}
    ~NpcLevelupEvent() override = default;

    std::weak_ptr<Npc> npc;
};

// A hero died.
class NpcDieEvent : public EventBase {
public:
    NpcDieEvent() = default;
    explicit NpcDieEvent(std::weak_ptr<Npc> npc_) : npc(std::move(npc_)) {}
    ~NpcDieEvent() override = default;

    std::weak_ptr<Npc> npc;
};
