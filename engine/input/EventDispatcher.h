#pragma once

#include <cstdint>
#include <memory>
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
// The order is kept between dispatches and made again only after something it depends on changed:
// a listener registered or removed, a subtree holding listeners added, removed or reordered, a
// listener's node given another global z, another running scene. Nodes count their listeners: a
// node or subtree without any costs nothing to remove, pause or resume, and what changes inside
// such a subtree leaves the order as it is.
namespace engine {

class EventListener;
class Node;
class Scene;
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
    using Order = std::vector<EventListener*>;
    // Every listener in dispatch order. A dispatch holds on to the order it started with: one made
    // again meanwhile goes into a new vector.
    std::shared_ptr<const Order> sortedListeners();
    void forgetTouches(const std::vector<Touch*>& touches);
    static void numberDrawOrder(Node* node, std::uint64_t walk, std::size_t& next);

    std::vector<EventListener*> listeners_;  // each holds one reference
    unsigned long long nextOrder_ = 1;

    std::shared_ptr<Order> sorted_;
    std::uint64_t sortedGeneration_ = 0;         // Node::listenerOrderGeneration_ when sorted_ was made
    const Scene* sortedScene_ = nullptr;         // the running scene it was made for
    std::vector<EventListener*> graph_, above_;  // scratch of the sort
};

}  // namespace engine
