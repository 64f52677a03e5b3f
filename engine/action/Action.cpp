/*
 * Keeps the start, stop and timing state that actions share. A step adds dt to the elapsed time,
 * updateTo turns that into a progress, and update applies it. Composites drive their children
 * through startChild and updateTo, and the parent link lets a child see that its composite was
 * removed.
 */
#include "engine/action/Action.h"

#include "engine/scene/Node.h"

#include <cmath>
#include <limits>

namespace engine {

void Action::startWithTarget(Node* target) {
    target_ = target;
    originalTarget_ = target;
    cancelled_ = false;
    parent_ = nullptr;
}

bool Action::isCancelled() const {
    for (const Action* a = this; a; a = a->parent_)
        if (a->cancelled_) return true;
    return false;
}

void FiniteTimeAction::updateTo(double elapsed) { update(progressOf(elapsed, duration_)); }

void FiniteTimeAction::startChild(FiniteTimeAction* child) const {
    child->startWithTarget(target_);
    // Must come after startWithTarget, which resets parent_ to null.
    child->parent_ = this;
}

void Action::stop() { target_ = nullptr; }

void Action::update(float) {}

void ActionInstant::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    done_ = false;
}

void ActionInstant::step(float) {
    if (done_) return;
    done_ = true;
    update(1.0f);
}

void ActionInterval::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    elapsed_ = 0.0;
}

void ActionInterval::step(float dt) {
    elapsed_ += static_cast<double>(dt);
    updateTo(elapsed_);
}

float progressOf(double elapsed, float duration) {
    if (duration <= 0.0f || elapsed >= static_cast<double>(duration)) return 1.0f;
    if (elapsed <= 0.0) return 0.0f;
    const float t = static_cast<float>(elapsed / static_cast<double>(duration));
    // A quotient just under 1 can round to 1.0f; the largest float below 1 keeps exactly 1 for the
    // end.
    return t < 1.0f ? t : 0.99999994f;
}

}  // namespace engine

namespace engine {

float durationNotAbove(double seconds) {
    if (seconds <= 0.0) return 0.0f;
    float f = static_cast<float>(seconds);
    // For example 0.1 converts to about 0.100000001, so the next float down, about 0.099999994, is
    // returned.
    if (static_cast<double>(f) > seconds) f = std::nextafter(f, 0.0f);
    return f;
}

}  // namespace engine
