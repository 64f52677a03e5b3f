#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "game/core/EventBase.h"

class Enemy;

// A new enemy group spawned: its enemies, in the enemy manager's order.
class EnemyGroupSpawnEvent : public EventBase {
public:
    EnemyGroupSpawnEvent() = default;
    explicit EnemyGroupSpawnEvent(std::vector<std::shared_ptr<Enemy>> enemies_) : enemies(std::move(enemies_)) {}
    ~EnemyGroupSpawnEvent() override = default;

    std::vector<std::shared_ptr<Enemy>> enemies;
};

// An enemy's HP was set or it took damage.
class EnemyStatusUpdateEvent : public EventBase {
public:
    EnemyStatusUpdateEvent() = default;
    explicit EnemyStatusUpdateEvent(std::weak_ptr<Enemy> enemy_) : enemy(std::move(enemy_)) {}
    ~EnemyStatusUpdateEvent() override = default;

    std::weak_ptr<Enemy> enemy;
};

// An enemy died and left its group.
class EnemyDieEvent : public EventBase {
public:
    EnemyDieEvent() = default;
    explicit EnemyDieEvent(std::weak_ptr<Enemy> enemy_) : enemy(std::move(enemy_)) {}
    ~EnemyDieEvent() override = default;

    std::weak_ptr<Enemy> enemy;
};
