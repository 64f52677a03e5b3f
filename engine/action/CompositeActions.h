#pragma once

#include <vector>

#include "engine/action/Action.h"

// Actions made of actions.
//   Sequence     - one after the other; time left over when a step ends mid-frame goes on into the
//                  next step. Its last step may be a RepeatForever (the sequence then never ends).
//   Spawn        - all at once; lasts as long as its longest member.
//   Repeat       - the action n times.
//   RepeatForever- the action again and again (an action of duration 0 runs once per frame).
// The members are held by reference; pass fresh actions (or clones) to each composite.
namespace engine {

class Sequence : public ActionInterval {
public:
    [[nodiscard]] static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... Actions>
    [[nodiscard]] static Sequence* create(FiniteTimeAction* first, Actions*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    ~Sequence() override;

    Sequence* clone() const override;
    Sequence* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;
    void step(float dt) override;
    bool isDone() const override;
    bool isForever() const override { return forever_; }

private:
    std::vector<FiniteTimeAction*> actions_;
    bool forever_ = false;
    std::size_t index_ = 0;      // the step now running
    bool indexStarted_ = false;  // whether it has been started
    double indexStart_ = 0.0;    // when it started, in the sequence's time
    double foreverGiven_ = 0.0;  // time already handed to a RepeatForever tail
};

class Spawn : public ActionInterval {
public:
    [[nodiscard]] static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
    template <typename... Actions>
    [[nodiscard]] static Spawn* create(FiniteTimeAction* first, Actions*... rest) {
        return create(std::vector<FiniteTimeAction*>{first, rest...});
    }
    ~Spawn() override;

    Spawn* clone() const override;
    Spawn* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;

private:
    std::vector<FiniteTimeAction*> actions_;
    std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
public:
    [[nodiscard]] static Repeat* create(FiniteTimeAction* action, unsigned times);
    ~Repeat() override;

    Repeat* clone() const override;
    Repeat* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;
    void updateTo(double elapsed) override;
    FiniteTimeAction* getInnerAction() const { return inner_; }

private:
    FiniteTimeAction* inner_ = nullptr;
    unsigned times_ = 1;
    unsigned done_ = 0;
    bool innerRunning_ = false;
};

class RepeatForever : public ActionInterval {
public:
    [[nodiscard]] static RepeatForever* create(FiniteTimeAction* action);
    ~RepeatForever() override;

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;
    bool isDone() const override { return false; }
    bool isForever() const override { return true; }
    FiniteTimeAction* getInnerAction() const { return inner_; }

private:
    FiniteTimeAction* inner_ = nullptr;
    double innerStart_ = 0.0;
};

}  // namespace engine
