/*
 * Drives a StateMachine with toy states that record enter, exit, poke and destruction in one
 * shared log, so comparing the log checks both the order of a hand-over and the moment a state is
 * freed. A state becomes current through setState or when the current one hands over to it.
 * Deferred callbacks and forwarded events then probe what happens when their state or the whole
 * machine has gone. The log belongs to the fixture and must outlive the states, because they still
 * write to it while being destroyed.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/battle/StateMachine.h"

namespace {

// A toy family: every state writes what happens to it into a shared log.
struct Owner {
    std::string name;
};

class ToyState : public MachineState<ToyState> {
public:
    ToyState(std::vector<std::string>* log_, std::string name_) : log(log_), name(std::move(name_)) {}
    ~ToyState() override { log->push_back("~" + name); }

    void enter() override {
        log->push_back("enter " + name + (owner.lock() ? " of " + owner.lock()->name : ""));
        if (onEnter) {
            // Called through a copy, so the running callable stays valid even if the call changes
            // onEnter.
            auto next = onEnter;
            next(*this);
        }
    }
    void exit() override { log->push_back("exit " + name); }
    virtual bool poke() {
        log->push_back("poke " + name);
        return true;
    }
    void go(std::shared_ptr<ToyState> next) { handOver(std::move(next)); }
    std::function<void()> later(std::function<void(ToyState&)> fn) { return deferred(std::move(fn)); }

    std::vector<std::string>* log;
    std::string name;
    std::weak_ptr<Owner> owner;
    std::function<void(ToyState&)> onEnter;
};

class StateMachineTest : public ::testing::Test {
protected:
    std::shared_ptr<ToyState> make(const std::string& name) { return std::make_shared<ToyState>(&log, name); }
    std::vector<std::string> log;
};

TEST_F(StateMachineTest, HandOverRunsOldExitThenInstallsThenEnter) {
    auto owner = std::make_shared<Owner>(Owner{"hero"});
    std::weak_ptr<Owner> weakOwner = owner;
    // The hook runs before enter, which is why the first log line can already name the owner. It
    // captures a weak pointer so that the machine does not keep the owner alive.
    StateMachine<ToyState> machine([weakOwner](ToyState& s) { s.owner = weakOwner; });
    machine.setState(make("none"));
    EXPECT_EQ(log, (std::vector<std::string>{"enter none of hero"}));
    log.clear();

    // The current state asks for its successor from inside one of its event operations.
    machine.forward([this](ToyState& s) { s.go(make("wait")); });
    EXPECT_EQ(log, (std::vector<std::string>{"exit none", "enter wait of hero", "~none"}))
        << "the old state lives until the forwarded call returns";
    EXPECT_EQ(machine.getState()->name, "wait");
    EXPECT_TRUE(machine.forward(&ToyState::poke));
}

TEST_F(StateMachineTest, HandOverFromEnterIsReentrant) {
    StateMachine<ToyState> machine;
    auto appear = make("appear");
    appear->onEnter = [this](ToyState& s) { s.go(make("wait")); };
    machine.setState(make("none"));
    machine.setState(std::move(appear));
    // Here "none" is freed before "appear" enters, since no forwarded call holds it. "appear" goes
    // last because its own enter is still running while "wait" is installed.
    EXPECT_EQ(log, (std::vector<std::string>{"enter none", "exit none", "~none", "enter appear", "exit appear",
                                             "enter wait", "~appear"}));
    EXPECT_EQ(machine.getState()->name, "wait");
}

TEST_F(StateMachineTest, DeferredWorkOfAReplacedStateDoesNothing) {
    StateMachine<ToyState> machine;
    machine.setState(make("attack"));
    std::function<void()> animationEnd =
        machine.getState()->later([this](ToyState& s) { s.go(make("from-attack-end")); });
    machine.setState(make("damaged"));
    log.clear();
    animationEnd();
    // Had the callback run, the state it makes would have left at least a destructor entry, so an
    // empty log proves it never ran.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(machine.getState()->name, "damaged");

    // While its state is current the same kind of callback hands over.
    std::function<void()> damagedEnd = machine.getState()->later([this](ToyState& s) { s.go(make("wait")); });
    damagedEnd();
    EXPECT_EQ(machine.getState()->name, "wait");
}

TEST_F(StateMachineTest, ReplacedStateKeptAliveCannotHandOverAgain) {
    StateMachine<ToyState> machine;
    machine.setState(make("a"));
    // Holding "a" keeps it alive, so the second go is refused because "a" is no longer current,
    // not because it was destroyed.
    std::shared_ptr<ToyState> held = machine.getState();
    held->go(make("b"));
    held->go(make("c"));  // a is gone from the machine; its callback must not replace b
    EXPECT_EQ(machine.getState()->name, "b");
}

TEST_F(StateMachineTest, DestroyingTheMachineSkipsExitAndDisarmsCallbacks) {
    std::function<void()> pending;
    ToyState::Callback callback;
    {
        StateMachine<ToyState> machine;
        machine.setState(make("wait"));
        pending = machine.getState()->later([this](ToyState& s) { s.go(make("late")); });
        callback = machine.getState()->getCallback();
        log.clear();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"~wait"}));
    log.clear();
    pending();
    callback(make("orphan"));
    // The orphan is dropped without being entered, and no "~late" appears because the deferred
    // function never made that state.
    EXPECT_EQ(log, (std::vector<std::string>{"~orphan"}));
}

TEST_F(StateMachineTest, OwnerDroppedDuringForwardedEventKeepsStateAliveUntilReturn) {
    auto machine = std::make_unique<StateMachine<ToyState>>();
    machine->setState(make("dying"));
    bool answer = machine->forward([&](ToyState& s) {
        // The state goes on using its members after this reset, and the answer still has to travel
        // back through a machine that no longer exists.
        machine.reset();  // e.g. the owner is removed from inside the event
        s.log->push_back("still here " + s.name);
        return true;
    });
    EXPECT_TRUE(answer);
    EXPECT_EQ(log, (std::vector<std::string>{"enter dying", "still here dying", "~dying"}));
}

TEST_F(StateMachineTest, UninstalledStateAsksForNothing) {
    auto loose = make("loose");
    loose->go(make("next"));
    // With no machine to take it, the successor is freed without an enter.
    EXPECT_EQ(log, (std::vector<std::string>{"~next"}));
}

}  // namespace
