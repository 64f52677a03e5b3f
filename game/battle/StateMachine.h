#pragma once

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The state-machine idiom shared by the world, the enemies, the heroes and the player character.
//
// A machine owns exactly one current state. A state never switches itself: it hands a newly made
// successor to the callback the machine installed, and the machine runs the old state's exit,
// installs the successor and runs its enter. Deferred work (animation ends, timers) holds only a weak
// reference to the state, so it does nothing once the state has been replaced.
//
// A family's state base derives from MachineState<ItsBase>:
//     class EnemyState : public MachineState<EnemyState> { ... };
// and its machine holds a StateMachine<EnemyState>, giving it an installer that passes the owner
// reference to every state it installs (setEnemy and the like).

template <class Base>
class MachineState : public std::enable_shared_from_this<Base> {
public:
    using Callback = std::function<void(std::shared_ptr<Base>)>;

    virtual ~MachineState() = default;

    virtual void enter() {}
    virtual void exit() {}

    // Installed by the machine: the callback that hands over a successor. Also records the state's
    // weak reference to itself (the state must already be owned by a shared reference).
    void setCallback(Callback callback) {
        self = this->weak_from_this();
        this->callback = std::move(callback);
    }
    // A copy, so that calling it stays valid while the hand-over destroys this state.
    Callback getCallback() const { return callback; }
    std::weak_ptr<Base> getSelf() const { return self; }

protected:
    // Asks the machine for the successor. The call may destroy this state: touch no member after it.
    // Nothing happens while the state is not installed.
    void handOver(std::shared_ptr<Base> next) const {
        Callback copy = callback;
        if (copy) copy(std::move(next));
    }

    // Wraps deferred work so that it runs on this state only while the state still exists.
    template <class Fn>
    std::function<void()> deferred(Fn fn) const {
        return [weak = self, fn = std::move(fn)]() {
            std::shared_ptr<Base> state = weak.lock();
            if (state) fn(*state);
        };
    }

private:
    std::weak_ptr<Base> self;
    Callback callback;
};

template <class State>
class StateMachine {
public:
    // Run on every state being installed, before its callback and its enter (owner references).
    using Installer = std::function<void(State&)>;

    explicit StateMachine(Installer installer = {}) : core(std::make_shared<Core>()) {
        core->installer = std::move(installer);
    }
    // Destroying the machine drops the current state without running its exit.
    ~StateMachine() = default;
    StateMachine(const StateMachine&) = delete;
    StateMachine& operator=(const StateMachine&) = delete;

    // Runs the current state's exit, installs the argument and runs its enter.
    void setState(std::shared_ptr<State> next) { install(core, std::move(next)); }

    // The current state (a copy of the machine's reference).
    std::shared_ptr<State> getState() const { return core->state; }

    // Calls an operation of the current state through a local copy of its reference, so the state
    // lives until the call returns even when it hands over (or the owner drops the machine) inside.
    // Without a state the result is the operation's default value.
    template <class Op, class... Args>
    auto forward(Op op, Args&&... args) const {
        using Result = std::invoke_result_t<Op, State&, Args...>;
        std::shared_ptr<State> state = core->state;
        if (!state) {
            if constexpr (std::is_void_v<Result>)
                return;
            else
                return Result{};
        }
        return std::invoke(op, *state, std::forward<Args>(args)...);
    }

private:
    struct Core {
        std::shared_ptr<State> state;
        Installer installer;
        bool exiting = false;
        std::shared_ptr<State> pendingDuringExit;
    };

    static void install(const std::shared_ptr<Core>& core, std::shared_ptr<State> next) {
        if (core->exiting) {
            // The old state asked for a successor from its own exit: that one is installed instead.
            core->pendingDuringExit = std::move(next);
            return;
        }
        if (std::shared_ptr<State> old = core->state) {
            core->exiting = true;
            old->exit();
            core->exiting = false;
            if (core->pendingDuringExit) next = std::move(core->pendingDuringExit);
        }
        core->state = next;  // drops the machine's reference to the old state
        if (!next) return;
        if (core->installer) core->installer(*next);
        std::weak_ptr<Core> weakCore = core;
        std::weak_ptr<State> installed = next;
        next->setCallback([weakCore, installed](std::shared_ptr<State> successor) {
            std::shared_ptr<Core> alive = weakCore.lock();
            std::shared_ptr<State> self = installed.lock();
            // A callback of a machine that is gone, or of a state that is no longer current (kept
            // alive for the moment by a caller's local reference), does nothing.
            if (!alive || !self || alive->state != self) return;
            install(alive, std::move(successor));
        });
        next->enter();  // `next` keeps the state alive while its enter hands over
    }

    std::shared_ptr<Core> core;
};
