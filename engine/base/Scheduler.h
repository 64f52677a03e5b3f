#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

// Per-frame updates and timers, stepped once per frame by the Director.
//
// A target is any address that names the owner of an entry: a node (Node::scheduleUpdate and
// Node::schedule use the node itself), a static client (any address of its own), or nullptr for
// calls that belong to nobody. Entries of a paused target wait; a node pauses its entries while it
// is not running and removes them on clean-up.
//
// Order within one step: every per-frame update (lower priority first, then scheduling order), then
// every timer (scheduling order). Entries added during a step run from the next step; entries
// removed during a step are never called again.
namespace engine {

class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = std::numeric_limits<unsigned>::max();

    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // One update per frame with the frame's dt. A target has at most one; scheduling again replaces it.
    void scheduleUpdate(void* target, int priority, bool paused, Callback update);
    void unscheduleUpdate(void* target);
    bool isUpdateScheduled(void* target) const;

    // A timer named `key` of the target. It first fires in the step where the time accumulated since
    // scheduling reaches `delay` (when delay > 0) or `interval`, then each time another `interval`
    // has accumulated (at most once per step; interval 0 means every step). It fires repeat + 1
    // times, or for ever with kRepeatForever. The callback gets the time accumulated since the
    // previous call. Scheduling an existing key of the same target replaces that timer.
    void schedule(Callback callback, void* target, float interval, unsigned repeat, float delay, bool paused,
                  const std::string& key);
    void schedule(Callback callback, void* target, float interval, bool paused, const std::string& key) {
        schedule(std::move(callback), target, interval, kRepeatForever, 0.0f, paused, key);
    }
    // One call after `delay` seconds.
    void scheduleOnce(Callback callback, void* target, float delay, const std::string& key) {
        schedule(std::move(callback), target, 0.0f, 0, delay, false, key);
    }
    void unschedule(const std::string& key, void* target);
    bool isScheduled(const std::string& key, void* target) const;

    // Timers and the update of the target.
    void unscheduleAllForTarget(void* target);
    void unscheduleAllTimersForTarget(void* target);
    void unscheduleAll();

    void pauseTarget(void* target);
    void resumeTarget(void* target);
    bool isTargetPaused(void* target) const;

    // One step: updates, then timers.
    void update(float dt);

private:
    struct UpdateEntry {
        void* target;
        int priority;
        bool paused;
        bool removed;
        Callback callback;
    };
    struct Timer {
        void* target;
        std::string key;
        Callback callback;
        double interval;
        double delay;
        unsigned repeat;
        unsigned timesFired;
        double elapsed;
        bool useDelay;
        bool paused;
        bool removed;
    };

    UpdateEntry* findUpdate(void* target) const;
    Timer* findTimer(const std::string& key, void* target) const;
    void insertUpdate(UpdateEntry* entry);
    void purge();
    bool fire(Timer& timer, double dt);  // true when the timer is finished

    std::vector<UpdateEntry*> updates_;
    std::vector<Timer*> timers_;
    std::vector<UpdateEntry*> pendingUpdates_;
    std::vector<Timer*> pendingTimers_;
    bool updating_ = false;
};

}  // namespace engine
