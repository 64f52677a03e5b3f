/*
 * Runs actions made of other actions: one after another, side by side, or repeated. Each composite
 * holds a reference to its children and starts them on its own target through startChild. It then
 * hands them time measured from their own start, so time left over from one child flows into the
 * next. Any child call can run code that removes the composite, so isCancelled() is checked after
 * such calls, before another child is touched.
 */
#include "engine/action/CompositeActions.h"

#include <algorithm>

#include "engine/base/Invariant.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

// Each copy carries an extra reference, which the caller must drop with releaseAll.
std::vector<FiniteTimeAction*> retainedCopies(const std::vector<FiniteTimeAction*>& actions) {
    std::vector<FiniteTimeAction*> copies;
    for (const FiniteTimeAction* a : actions) {
        FiniteTimeAction* copy = a->clone();
        copy->retain();
        copies.push_back(copy);
    }
    return copies;
}

void releaseAll(std::vector<FiniteTimeAction*>& actions) {
    for (FiniteTimeAction* a : actions) a->release();
    actions.clear();
}

}  // namespace

// --- Sequence -----------------------------------------------------------------------------------

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* sequence = new Sequence;
    double duration = 0.0;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        FiniteTimeAction* a = actions[i];
        // Null entries are skipped, so a sequence may hold fewer steps than the list it was given.
        if (!a) continue;
        if (sequence->forever_) {
            invariantBroken("Sequence: a step after a never-ending step never runs");
            break;
        }
        a->retain();
        sequence->actions_.push_back(a);
        if (a->isForever())
            sequence->forever_ = true;
        else
            duration += static_cast<double>(a->getDuration());
    }
    // The steps are summed in double and rounded once, so the stored duration is never above that
    // sum. A never-ending step adds nothing to it.
    sequence->setDuration(durationNotAbove(duration));
    sequence->autorelease();
    return sequence;
}

Sequence::~Sequence() { releaseAll(actions_); }

Sequence* Sequence::clone() const {
    auto copies = retainedCopies(actions_);
    Sequence* sequence = create(copies);
    // Only after create has taken its own references.
    releaseAll(copies);
    return sequence;
}

Sequence* Sequence::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
        FiniteTimeAction* r = (*it)->reverse();
        // One step without a reverse makes the whole sequence irreversible.
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Sequence::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    index_ = 0;
    indexStarted_ = false;
    indexStart_ = 0.0;
    foreverGiven_ = 0.0;
}

void Sequence::stop() {
    // Only a step that is under way needs stopping; updateTo has already stopped the finished
    // ones.
    if (index_ < actions_.size() && indexStarted_) actions_[index_]->stop();
    indexStarted_ = false;
    ActionInterval::stop();
}

void Sequence::update(float t) { updateTo(static_cast<double>(t) * static_cast<double>(duration_)); }

void Sequence::step(float dt) {
    elapsed_ += static_cast<double>(dt);
    updateTo(elapsed_);
}

// Decided by the steps run, not by elapsed time. An empty sequence counts as done at once, and one
// with a never-ending step is never done.
bool Sequence::isDone() const { return !forever_ && index_ >= actions_.size(); }

// Runs as many steps as the time covers. With steps of 0.5 s, 0 s and 1 s, time 0.6 finishes the
// first, runs the instant one at 0.5, and gives the third about 0.1 s, all in one call.
void Sequence::updateTo(double time) {
    // The sequence's own duration is the steps' sum rounded down to a float, so a parent that
    // ends it at that duration may stop a hair short of the last step's end: run to the end then.
    const bool toTheEnd = !forever_ && time >= static_cast<double>(duration_);
    while (index_ < actions_.size()) {
        FiniteTimeAction* current = actions_[index_];
        if (!indexStarted_) {
            startChild(current);
            indexStarted_ = true;
            foreverGiven_ = 0.0;
            if (isCancelled()) return;
        }
        if (current->isForever()) {
            const double given = time - indexStart_;
            // A never-ending step is advanced by step(), which takes the time since the last call,
            // not the time since the start. If it began at 1.0, calls at 1.2 and 1.5 pass on about
            // 0.2 and 0.3.
            const double delta = given - foreverGiven_;
            foreverGiven_ = given;
            if (delta > 0.0) current->step(static_cast<float>(delta));
            return;
        }
        const double end = indexStart_ + static_cast<double>(current->getDuration());
        if (time < end && !toTheEnd) {
            current->updateTo(time - indexStart_);
            return;
        }
        // A finishing step gets its exact duration, not the overshoot, so it ends on progress 1.
        current->updateTo(static_cast<double>(current->getDuration()));
        // A cancelled action gets no stop(), so this check comes before it.
        if (isCancelled()) return;
        current->stop();
        indexStarted_ = false;
        // The next step starts where this one was due to end, not at the current time, so frame
        // overshoot does not add up.
        indexStart_ = end;
        ++index_;
        if (isCancelled()) return;
    }
}

// --- Spawn --------------------------------------------------------------------------------------

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
    auto* spawn = new Spawn;
    float duration = 0.0f;
    for (FiniteTimeAction* a : actions) {
        if (!a) continue;
        if (a->isForever()) log("Spawn: a never-ending member stops when the spawn ends");
        a->retain();
        spawn->actions_.push_back(a);
        // The longest member that ends sets the duration. It is already a float, so no rounding
        // down is needed.
        if (!a->isForever()) duration = std::max(duration, a->getDuration());
    }
    spawn->setDuration(duration);
    spawn->autorelease();
    return spawn;
}

Spawn::~Spawn() { releaseAll(actions_); }

Spawn* Spawn::clone() const {
    auto copies = retainedCopies(actions_);
    Spawn* spawn = create(copies);
    releaseAll(copies);
    return spawn;
}

Spawn* Spawn::reverse() const {
    std::vector<FiniteTimeAction*> reversed;
    for (FiniteTimeAction* a : actions_) {
        FiniteTimeAction* r = a->reverse();
        if (!r) return nullptr;
        reversed.push_back(r);
    }
    return create(reversed);
}

void Spawn::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // Sized before any child starts, and reset so that a repeated spawn runs every member again.
    finished_.assign(actions_.size(), false);
    for (FiniteTimeAction* a : actions_) {
        startChild(a);
        if (isCancelled()) return;
    }
}

void Spawn::stop() {
    for (std::size_t i = 0; i < actions_.size(); ++i)
        if (i < finished_.size() && !finished_[i]) {
            finished_[i] = true;
            actions_[i]->stop();
        }
    ActionInterval::stop();
}

void Spawn::update(float t) { updateTo(static_cast<double>(t) * static_cast<double>(duration_)); }

// Every member gets the same time, capped at its own duration. With members of 0.5 s and 1 s, time
// 0.6 ends the first at 0.5 and moves the second to 0.6.
void Spawn::updateTo(double time) {
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        if (finished_[i]) continue;
        FiniteTimeAction* a = actions_[i];
        if (a->isForever()) {
            // Runs only while the spawn does; it gets no time of its own here.
            if (time >= static_cast<double>(duration_)) {
                finished_[i] = true;
                a->stop();
            }
            continue;
        }
        const double d = static_cast<double>(a->getDuration());
        if (time < d) {
            a->updateTo(time);
        } else {
            a->updateTo(d);
            if (isCancelled()) return;
            // Set before stop(), so that a Spawn::stop() reached from inside that call does not
            // stop the member twice.
            finished_[i] = true;
            a->stop();
        }
        if (isCancelled()) return;
    }
}

// --- Repeat -------------------------------------------------------------------------------------

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
    // No action at all is what a failed create hands on; a never-ending one is a mistake here.
    if (!action || action->isForever()) {
        if (action)
            invariantBroken("Repeat: needs an action that ends");
        else
            log("Repeat: needs an action that ends");
        return nullptr;
    }
    auto* repeat = new Repeat;
    action->retain();
    repeat->inner_ = action;
    repeat->times_ = times;
    // Three rounds of 0.1f come to about 0.3000000045 and are stored as about 0.29999998. With
    // times at 0 the duration is 0 and the inner action never starts.
    repeat->setDuration(durationNotAbove(static_cast<double>(action->getDuration()) * times));
    repeat->autorelease();
    return repeat;
}

Repeat::~Repeat() { releaseAndClear(inner_); }

Repeat* Repeat::clone() const { return create(inner_->clone(), times_); }

Repeat* Repeat::reverse() const {
    FiniteTimeAction* r = inner_->reverse();
    return r ? create(r, times_) : nullptr;
}

void Repeat::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    done_ = 0;
    innerRunning_ = false;
}

void Repeat::stop() {
    // An inner action whose last round is complete has been stopped already and must not be
    // stopped again.
    if (innerRunning_) inner_->stop();
    innerRunning_ = false;
    ActionInterval::stop();
}

void Repeat::update(float t) { updateTo(static_cast<double>(t) * static_cast<double>(duration_)); }

// With rounds of 0.5 s, time 1.2 completes two and puts the third at 0.2. If a round lasts 0 s,
// toTheEnd is true from the start and all rounds run in one call.
void Repeat::updateTo(double time) {
    const double d = static_cast<double>(inner_->getDuration());
    const bool toTheEnd = time >= static_cast<double>(duration_);  // see Sequence::updateTo
    while (done_ < times_) {
        if (!innerRunning_) {
            startChild(inner_);
            innerRunning_ = true;
            if (isCancelled()) return;
        }
        // Multiplied out rather than summed round by round, so rounding errors do not build up.
        const double start = d * done_;
        if (time < start + d && !toTheEnd) {
            inner_->updateTo(time - start);
            return;
        }
        inner_->updateTo(d);
        if (isCancelled()) return;
        inner_->stop();
        innerRunning_ = false;
        ++done_;
        if (isCancelled()) return;
    }
}

// --- RepeatForever --------------------------------------------------------------------------------

RepeatForever* RepeatForever::create(FiniteTimeAction* action) {
    if (!action || action->isForever()) {
        if (action)
            invariantBroken("RepeatForever: needs an action that ends");
        else
            log("RepeatForever: needs an action that ends");
        return nullptr;
    }
    auto* repeat = new RepeatForever;
    action->retain();
    repeat->inner_ = action;
    // The length of one round, not of the whole run.
    repeat->setDuration(action->getDuration());
    repeat->autorelease();
    return repeat;
}

RepeatForever::~RepeatForever() { releaseAndClear(inner_); }

RepeatForever* RepeatForever::clone() const { return create(inner_->clone()); }

RepeatForever* RepeatForever::reverse() const {
    FiniteTimeAction* r = inner_->reverse();
    return r ? create(r) : nullptr;
}

void RepeatForever::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    innerStart_ = 0.0;
    // The first round starts here, while Repeat waits for its first update.
    startChild(inner_);
}

void RepeatForever::step(float dt) {
    elapsed_ += static_cast<double>(dt);
    const double d = static_cast<double>(inner_->getDuration());
    // Without this branch the loop below would not end, since adding a d of 0 never moves
    // innerStart_ past elapsed_.
    if (d <= 0.0) {
        // Nothing to wait for: one round per frame.
        inner_->updateTo(0.0);
        if (isCancelled()) return;
        inner_->stop();
        startChild(inner_);
        return;
    }
    // Catches up on every round the frame covers. With d = 0.5 and 1.2 s elapsed since the start,
    // two rounds complete, innerStart_ becomes 1.0 and the new round gets 0.2.
    while (elapsed_ >= innerStart_ + d) {
        inner_->updateTo(d);
        if (isCancelled()) return;
        inner_->stop();
        innerStart_ += d;
        startChild(inner_);
        // Starting the next round may have removed this action; the remaining time must then not
        // reach the inner action.
        if (isCancelled()) return;
    }
    inner_->updateTo(elapsed_ - innerStart_);
}

}  // namespace engine
