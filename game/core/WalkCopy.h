#pragma once

#include <utility>
#include <vector>

// A copy of a list to walk while the walk may change the list itself (an enemy that dies, a skill
// registered again), made in room kept from the last walk, so that a walk on every frame makes no
// new room once the list has stopped growing. A walk started inside a walk on the same room finds
// it taken and makes its own.
//
//     for (const auto& enemy : WalkCopy(walkRoom, aliveEnemies)) ...
template <class T>
class WalkCopy {
public:
    template <class List>
    WalkCopy(std::vector<T>& room, const List& list) : room(room), items(std::move(room)) {
        items.assign(list.begin(), list.end());
    }
    ~WalkCopy() {
        items.clear();
        room = std::move(items);
    }
    WalkCopy(const WalkCopy&) = delete;
    WalkCopy& operator=(const WalkCopy&) = delete;

    typename std::vector<T>::const_iterator begin() const { return items.begin(); }
    typename std::vector<T>::const_iterator end() const { return items.end(); }

private:
    std::vector<T>& room;
    std::vector<T> items;
};
