/*
 * Keeps the recent hits in a list and turns them into a damage rate. Both add and realDps prune
 * the list, so stale entries leave whenever the log is used and no timer is needed.
 */
#include "game/battle/DamageLog.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "engine/base/Clock.h"
#include "game/core/Util.h"

namespace {

constexpr std::int64_t kWindowMs = 1000;

std::int64_t ageMs(std::int64_t nowNs, const DamageLog::TimePoint& when) {
    return (nowNs - when.time_since_epoch().count()) / 1000000;
}

}  // namespace

void DamageLog::add(TimePoint when, BigInt damage) {
    entries.push_back({when, std::move(damage)});
    removeExpired();
}

void DamageLog::removeExpired() {
    const auto nowNs = static_cast<std::int64_t>(Util::now() * 1e9);
    // The search stops at the first young entry, so pruning relies on the entries having been
    // added in time order.
    auto young = std::find_if(entries.begin(), entries.end(),
                              [nowNs](const Entry& entry) { return ageMs(nowNs, entry.when) <= kWindowMs; });
    entries.erase(entries.begin(), young);
}

DamageLog::BigInt DamageLog::realDps() {
    removeExpired();
    const std::int64_t nowNs = engine::nowNanos();
    BigInt sum = 0;
    std::int64_t oldest = 0;
    for (const Entry& entry : entries) {
        sum += entry.damage;
        oldest = std::max(oldest, ageMs(nowNs, entry.when));
    }
    if (entries.empty() || oldest == 0) return 0;
    if (oldest < kWindowMs) return sum;
    // The divisor is at least 1 here: an oldest age of 1000 to 1999 ms divides the sum by 1.
    return sum / (oldest / 1000);
}
