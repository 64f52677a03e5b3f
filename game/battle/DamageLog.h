#pragma once

#include <cstddef>
#include <list>

#include <boost/multiprecision/cpp_int.hpp>

#include "game/battle/CharacterBase.h"

// The damage a character dealt during the last second, in time order: what its real DPS is read
// from. The player and every hero keep one.
class DamageLog {
public:
    using BigInt = boost::multiprecision::cpp_int;
    using TimePoint = CharacterBase::TimePoint;

    // Appends an entry, then drops the expired ones.
    void add(TimePoint when, BigInt damage);
    // Drops the entries older than a second by the cached clock (Util::now): every entry up to the
    // first one that is at most 1000 ms old.
    void removeExpired();
    // The damage per second of what is left: the sum when the oldest entry is younger than a
    // second, otherwise the sum divided by the oldest age in whole seconds; 0 for an empty log.
    BigInt realDps();
    std::size_t size() const { return entries.size(); }

private:
    struct Entry {
        TimePoint when;
        BigInt damage;
    };
    std::list<Entry> entries;
};
