#pragma once

#include "engine/base/Ref.h"

// Actions change a node over time. The action manager steps every running action once per frame
// with the frame's dt (Director::stepFrame).
//
// Timing rules, shared by every action:
// - An action run on a node starts at the next action step (never inside runAction); that step
//   already counts its full dt.
// - An interval action of duration d ends in the first step where the time accumulated since its
//   start reaches d; update(t) gets t = elapsed / d, and exactly 1 in that last step. A duration of
//   0 completes in its first step.
// - Instant actions (CallFunc, Show, Hide, Place, RemoveSelf) do their work in their first step.
// - In a Sequence, time left over when a step ends mid-frame goes on into the next step, so
//   Sequence(DelayTime(d), CallFunc(f)) calls f in the first step where the time reaches d.
//
// Durations are seconds as float; time is accumulated in double so that a count of frames of
// 1/30 s reaches the durations the game writes (0.1, 0.5, ...) in the expected step.
//
// User-defined actions derive from ActionInterval (or ActionInstant) and override
// startWithTarget (calling the base first), update(t), stop (calling the base), clone and reverse.
namespace engine {

class Node;

class Action : public Ref {
public:
    static constexpr int kInvalidTag = -1;

    // A fresh copy that can run on another node.
    virtual Action* clone() const = 0;
    // The action that undoes this one, or nullptr when there is none (the "To" actions).
    virtual Action* reverse() const = 0;

    // Called once when the action starts on the target.
    virtual void startWithTarget(Node* target);
    // Called once when the action has completed; the base forgets the target. An action that is
    // removed before it completes (stopAction, stopAllActions, clean-up) gets no stop call.
    virtual void stop();
    virtual bool isDone() const { return true; }
    // Advances the action by dt seconds (called by the action manager).
    virtual void step(float dt) = 0;
    // Sets the state for progress t in [0, 1].
    virtual void update(float t);

    // True for actions that never end (RepeatForever, a Sequence ending in one).
    virtual bool isForever() const { return false; }
    // True once the action was removed from its node (or its composite was): a composite stops
    // running further steps of itself as soon as this is set.
    bool isCancelled() const;

    Node* getTarget() const { return target_; }
    Node* getOriginalTarget() const { return originalTarget_; }
    int getTag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

protected:
    Action() = default;
    Node* target_ = nullptr;
    Node* originalTarget_ = nullptr;

private:
    friend class ActionManager;
    friend class FiniteTimeAction;
    int tag_ = kInvalidTag;
    bool cancelled_ = false;
    bool managed_ = false;            // held by the action manager for a node
    const Action* parent_ = nullptr;  // the composite running this action, while it does
};

// An action with a known duration (instant actions have 0).
class FiniteTimeAction : public Action {
public:
    float getDuration() const { return duration_; }
    void setDuration(float duration) { duration_ = duration < 0.0f ? 0.0f : duration; }
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

    // Sets the state `elapsed` seconds after the start. The base calls update(progress); composites
    // use the exact time so that their steps start and end on time.
    virtual void updateTo(double elapsed);

protected:
    // Starts a child of a composite on the composite's target.
    void startChild(FiniteTimeAction* child) const;

protected:
    float duration_ = 0.0f;
};

class ActionInstant : public FiniteTimeAction {
public:
    ActionInstant* clone() const override = 0;
    ActionInstant* reverse() const override = 0;
    void startWithTarget(Node* target) override;
    bool isDone() const override { return done_; }
    void step(float dt) override;

private:
    bool done_ = false;
};

class ActionInterval : public FiniteTimeAction {
public:
    ActionInterval* clone() const override = 0;
    ActionInterval* reverse() const override = 0;
    [[nodiscard]] bool initWithDuration(float duration) {
        setDuration(duration);
        return true;
    }
    void startWithTarget(Node* target) override;
    bool isDone() const override { return elapsed_ >= duration_; }
    void step(float dt) override;
    double getElapsed() const { return elapsed_; }

protected:
    double elapsed_ = 0.0;
};

// Progress for `elapsed` seconds into `duration`: 0..1, exactly 1 once elapsed reaches duration.
float progressOf(double elapsed, float duration);

// The largest float not above `seconds`: durations made of other durations (a frame animation, a
// repetition, a sequence) must not end later than their parts.
float durationNotAbove(double seconds);

}  // namespace engine
