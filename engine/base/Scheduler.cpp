/*
 * Runs per-frame callbacks and timers kept as heap entries. While update is stepping, new entries
 * wait in the pending lists and removals only set a flag, so the lists being walked keep their
 * size and the entry whose callback is running stays alive. purge then deletes flagged entries and
 * merges the pending ones; outside a step, scheduling and unscheduling run it at once. Lookups
 * skip flagged entries, so an unscheduled key counts as free immediately.
 */
#include "engine/base/Scheduler.h"

#include <algorithm>
#include <cmath>

namespace engine {

Scheduler::~Scheduler() {
    for (auto* e : updates_) delete e;
    for (auto* e : pendingUpdates_) delete e;
    for (auto* t : timers_) delete t;
    for (auto* t : pendingTimers_) delete t;
}

Scheduler::UpdateEntry* Scheduler::findUpdate(void* target) const {
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto* e : *list)
            if (!e->removed && e->target == target) return e;
    return nullptr;
}

Scheduler::Timer* Scheduler::findTimer(const std::string& key, void* target) const {
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto* t : *list)
            if (!t->removed && t->target == target && t->key == key) return t;
    return nullptr;
}

void Scheduler::insertUpdate(UpdateEntry* entry) {
    if (updating_) {
        pendingUpdates_.push_back(entry);
        return;
    }
    // upper_bound lands after entries of equal priority, which keeps scheduling order: adding
    // priority 0 to 0, 0, 5 puts it third, before the 5.
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), entry,
                                [](const UpdateEntry* a, const UpdateEntry* b) { return a->priority < b->priority; });
    updates_.insert(pos, entry);
}

// If a target is rescheduled during a step before its old entry has run, it gets no call in that
// step: the old entry is flagged and the new one is pending.
void Scheduler::scheduleUpdate(void* target, int priority, bool paused, Callback update) {
    if (!update) return;
    if (auto* existing = findUpdate(target)) existing->removed = true;
    insertUpdate(new UpdateEntry{target, priority, paused, false, std::move(update)});
    if (!updating_) purge();
}

void Scheduler::unscheduleUpdate(void* target) {
    if (auto* e = findUpdate(target)) e->removed = true;
    if (!updating_) purge();
}

bool Scheduler::isUpdateScheduled(void* target) const { return findUpdate(target) != nullptr; }

void Scheduler::schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                         const std::string& key) {
    // An empty callback returns before the lookup, so a timer already using the key keeps running.
    if (!callback) return;
    if (auto* existing = findTimer(key, target)) existing->removed = true;
    // Negative intervals and delays become 0. Only a delay above 0 turns on the separate first
    // wait; otherwise the first call waits for the interval.
    auto* timer = new Timer{target,
                            key,
                            std::move(callback),
                            std::max(0.0, static_cast<double>(interval)),
                            std::max(0.0, static_cast<double>(delay)),
                            repeat,
                            0,
                            0.0,
                            delay > 0.0f,
                            paused,
                            false};
    (updating_ ? pendingTimers_ : timers_).push_back(timer);
    if (!updating_) purge();
}

void Scheduler::unschedule(const std::string& key, void* target) {
    if (auto* t = findTimer(key, target)) t->removed = true;
    if (!updating_) purge();
}

bool Scheduler::isScheduled(const std::string& key, void* target) const { return findTimer(key, target) != nullptr; }

void Scheduler::unscheduleAllForTarget(void* target) {
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto* e : *list)
            if (e->target == target) e->removed = true;
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto* t : *list)
            if (t->target == target) t->removed = true;
    if (!updating_) purge();
}

void Scheduler::unscheduleAllTimersForTarget(void* target) {
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto* t : *list)
            if (t->target == target) t->removed = true;
    if (!updating_) purge();
}

void Scheduler::unscheduleAll() {
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto* e : *list) e->removed = true;
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto* t : *list) t->removed = true;
    if (!updating_) purge();
}

// Marks existing entries only; one scheduled later for the same target follows the paused argument
// it was given.
void Scheduler::pauseTarget(void* target) {
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto* e : *list)
            if (e->target == target) e->paused = true;
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto* t : *list)
            if (t->target == target) t->paused = true;
}

void Scheduler::resumeTarget(void* target) {
    for (auto* list : {&updates_, &pendingUpdates_})
        for (auto* e : *list)
            if (e->target == target) e->paused = false;
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto* t : *list)
            if (t->target == target) t->paused = false;
}

// The update entry decides when there is one, otherwise the first live timer found; a target with
// no entries counts as not paused.
bool Scheduler::isTargetPaused(void* target) const {
    if (auto* e = findUpdate(target)) return e->paused;
    for (auto* list : {&timers_, &pendingTimers_})
        for (auto* t : *list)
            if (!t->removed && t->target == target) return t->paused;
    return false;
}

bool Scheduler::fire(Timer& timer, double dt) {
    timer.elapsed += dt;
    if (timer.useDelay) {
        if (timer.elapsed < timer.delay) return false;
        const double elapsed = timer.elapsed;
        // With delay 1 and interval 0.5, a first total of 1.2 calls back with 1.2 and keeps 0.2
        // towards the interval.
        timer.elapsed -= timer.delay;
        timer.useDelay = false;
        ++timer.timesFired;
        timer.callback(static_cast<float>(elapsed));
    } else {
        if (timer.elapsed < timer.interval) return false;
        const double elapsed = timer.elapsed;
        // With interval 0.5, a total of 1.2 fires once with 1.2; the remainder is 0.7, which fmod
        // cuts to 0.2. Interval 0 needs its own branch because fmod by zero gives NaN.
        if (timer.interval > 0.0) {
            timer.elapsed -= timer.interval;
            // Fire at most once per step; a long step does not queue up a burst of calls.
            if (timer.elapsed >= timer.interval) timer.elapsed = std::fmod(timer.elapsed, timer.interval);
        } else {
            timer.elapsed = 0.0;
        }
        ++timer.timesFired;
        timer.callback(static_cast<float>(elapsed));
    }
    // timesFired already includes this call: repeat 2 finishes when 3 > 2, after three calls.
    return timer.repeat != kRepeatForever && timer.timesFired > timer.repeat;
}

void Scheduler::update(float dt) {
    updating_ = true;
    const std::size_t updateCount = updates_.size();
    for (std::size_t i = 0; i < updateCount; ++i) {
        UpdateEntry* e = updates_[i];
        if (e->removed || e->paused) continue;
        e->callback(dt);
    }
    const std::size_t timerCount = timers_.size();
    for (std::size_t i = 0; i < timerCount; ++i) {
        Timer* t = timers_[i];
        // Paused timers never reach fire, so they gather no time while they wait.
        if (t->removed || t->paused) continue;
        // If the callback rescheduled its own key, the new timer is a separate pending entry, and
        // only the old one is flagged here.
        if (fire(*t, dt)) t->removed = true;
    }
    updating_ = false;
    purge();
}

void Scheduler::purge() {
    auto dropRemoved = [](auto& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](auto* e) {
                                      if (!e->removed) return false;
                                      delete e;
                                      return true;
                                  }),
                   list.end());
    };
    // Flagged pending entries are dropped before the merge, so one added and removed in the same
    // step never reaches the main lists.
    dropRemoved(updates_);
    dropRemoved(timers_);
    dropRemoved(pendingUpdates_);
    dropRemoved(pendingTimers_);
    for (auto* e : pendingUpdates_) {
        auto pos =
            std::upper_bound(updates_.begin(), updates_.end(), e,
                             [](const UpdateEntry* a, const UpdateEntry* b) { return a->priority < b->priority; });
        updates_.insert(pos, e);
    }
    pendingUpdates_.clear();
    timers_.insert(timers_.end(), pendingTimers_.begin(), pendingTimers_.end());
    pendingTimers_.clear();
}

}  // namespace engine
