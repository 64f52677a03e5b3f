#pragma once

#include <cstdint>

#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/scene/NodeHosts.h"

// Hands touches and keys to the registered listeners.
//
// Order: fixed-priority listeners below 0 (lowest first), then scene-graph listeners (what is
// drawn on top first: higher global z, then later in draw order; draw order follows local z
// including negative values, a parent before its children of z >= 0 and after those of z < 0, and
// among equal z the later child), then fixed-priority listeners above 0. For touches every
// one-by-one listener comes before any all-at-once listener; a touch swallowed by a one-by-one
// listener reaches no all-at-once listener.
//
// Listeners of a node are paused while the node is not running and removed when it is cleaned up
// or destroyed. Registering, removing and toggling listeners from inside a callback is safe; a
// listener registered during a dispatch gets the next event. The listener and its node stay alive
// until the callback returns.
//
// Nodes count their listeners, so removing, pausing and resuming the listeners of a node (a
// subtree) without any costs the same however many listeners there are.
namespace engine {

class EventListener;
class Node;
class Touch;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class EventDispatcher final : public NodeListenerHost {
public:
    EventDispatcher() = default;
    ~EventDispatcher();
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Priority 0 is the scene graph's own and is refused.
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* node, bool recursive = false);
    void resumeEventListenersForTarget(Node* node, bool recursive = false);

    // Registered listeners of a node, in registration order.
    std::vector<EventListener*> getListenersForTarget(const Node* node) const;

    // NodeListenerHost: the node's own listeners.
    void removeListenersOf(Node* node) override { removeEventListenersForTarget(node); }
    void pauseListenersOf(Node* node) override { pauseEventListenersForTarget(node); }
    void resumeListenersOf(Node* node) override { resumeEventListenersForTarget(node); }
    std::size_t getListenerCount() const { return listeners_.size(); }

    // The touches of one phase (they must stay alive during the call).
    void dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches);
    void dispatchKey(KeyCode code, bool pressed);

private:
    std::vector<EventListener*> sortedListeners() const;
    void forgetTouches(const std::vector<Touch*>& touches);

    std::vector<EventListener*> listeners_;  // each holds one reference
    unsigned long long nextOrder_ = 1;
    mutable std::uint64_t walks_ = 0;  // the draw-order numberings of the scene so far
    static void numberDrawOrder(Node* node, std::uint64_t walk, std::size_t& next);
};

}  // namespace engine
