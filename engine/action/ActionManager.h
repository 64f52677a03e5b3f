#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "engine/scene/NodeHosts.h"

// Runs the actions of every node, stepped once per frame by the Director after the scheduler.
//
// Targets are stepped in the order they first got an action, each target's actions in the order they
// were run. An action added during a step starts at the next step. Removing actions (or whole
// targets) during a step is safe: the action being stepped and its target stay alive until its
// step returns. The manager holds a reference to each action, not to the targets: a node removes
// its actions when it is cleaned up or destroyed.
namespace engine {

class Action;
class Node;

class ActionManager final : public NodeActionHost {
public:
    ActionManager() = default;
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the target (startWithTarget runs now; its first step comes with the
    // next update). A paused target keeps its actions waiting.
    void addAction(Action* action, Node* target, bool paused) override;

    void removeAction(Action* action) override;
    void removeAllActionsFromTarget(Node* target) override;
    void removeActionByTag(int tag, Node* target) override;
    void removeAllActionsByTag(int tag, Node* target) override;
    void removeAllActions();

    Action* getActionByTag(int tag, const Node* target) const override;
    std::size_t getNumberOfRunningActionsInTarget(const Node* target) const override;
    std::size_t getNumberOfRunningActionsByTag(const Node* target, int tag) const override;

    void pauseTarget(Node* target) override;
    void resumeTarget(Node* target) override;
    bool isTargetPaused(const Node* target) const;

    void update(float dt);

private:
    struct Element {
        Node* target;
        std::vector<Action*> actions;  // nullptr: removed during a step
        bool paused;
        bool removed;
    };

    Element* find(const Node* target) const;
    // Releasing an action can run any code (its functions' captures go with it), removals of other
    // targets' actions included: while a removal walks an element, no purge may delete it.
    void releaseSlot(Element& element, std::size_t index);
    void purge();
    void purgeWhenIdle();
    struct PurgeHold {
        explicit PurgeHold(ActionManager& manager) : owner(manager) { ++owner.holds_; }
        ~PurgeHold() { --owner.holds_; }
        PurgeHold(const PurgeHold&) = delete;
        PurgeHold& operator=(const PurgeHold&) = delete;
        ActionManager& owner;
    };

    std::vector<Element*> elements_;
    std::unordered_map<const Node*, Element*> byTarget_;
    bool updating_ = false;
    int holds_ = 0;
};

}  // namespace engine
