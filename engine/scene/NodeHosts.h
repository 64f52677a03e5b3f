#pragma once

#include <cstddef>

// What a node asks of the managers above it: the action manager runs its actions, the event
// dispatcher holds its listeners. Both implement these; a node reaches them through the main loop
// (Loop::getNodeActions, Loop::getNodeListeners).
namespace engine {

class Action;
class Node;

class NodeActionHost {
public:
    virtual void addAction(Action* action, Node* target, bool paused) = 0;
    virtual void removeAction(Action* action) = 0;
    virtual void removeAllActionsFromTarget(Node* target) = 0;
    virtual void removeActionByTag(int tag, Node* target) = 0;
    virtual void removeAllActionsByTag(int tag, Node* target) = 0;
    virtual Action* getActionByTag(int tag, const Node* target) const = 0;
    virtual std::size_t getNumberOfRunningActionsInTarget(const Node* target) const = 0;
    virtual std::size_t getNumberOfRunningActionsByTag(const Node* target, int tag) const = 0;
    virtual void pauseTarget(Node* target) = 0;
    virtual void resumeTarget(Node* target) = 0;

protected:
    ~NodeActionHost() = default;
};

class NodeListenerHost {
public:
    // The node's own listeners (not those of its children).
    virtual void removeListenersOf(Node* node) = 0;
    virtual void pauseListenersOf(Node* node) = 0;
    virtual void resumeListenersOf(Node* node) = 0;

protected:
    ~NodeListenerHost() = default;
};

}  // namespace engine
