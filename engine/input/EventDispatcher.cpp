/*
 * Keeps one flat list of registered listeners and hands touches and keys to them through a sorted
 * copy that is rebuilt on demand. Registering and removing change the list, the listener counts on
 * the nodes and a shared generation number; sortedListeners() compares that number and the running
 * scene with those of its cached order. A dispatch holds on to the order and to the listeners in
 * it, then tests a listener again just before calling it, so callbacks may change the list midway.
 * One-by-one listeners see the touches first and claim them; what they leave unswallowed goes to
 * the all-at-once listeners.
 */
#include "engine/input/EventDispatcher.h"

#include <algorithm>

#include "engine/base/Invariant.h"
#include "engine/base/Log.h"
#include "engine/base/Loop.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

// Asked right before a callback, because the order was fixed when the dispatch began: a listener
// that an earlier callback removed, disabled or paused is still in it and has to be passed over.
bool isLive(const EventListener* l) { return l->isRegistered() && l->isEnabled() && !l->isPaused(); }

// The draw-order numberings of the scene so far, by every dispatcher: a walk's number is its own.
std::uint64_t walks = 0;

}  // namespace

// Numbers the tree in draw order, on the nodes themselves (children with z < 0 first, then the
// node, then the rest): a node numbered by this walk is in the running scene. Subtrees without
// listeners are skipped; the nodes that are numbered keep the order they have in the whole tree.
void EventDispatcher::numberDrawOrder(Node* node, std::uint64_t walk, std::size_t& next) {
    // The split takes a leading run of negative z, so it relies on the children standing in
    // ascending local z. With z of -2, -1, 0 and 3 the first loop visits two children, then the
    // node takes its number, then the second loop visits the other two.
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        if (children[i]->subtreeListenerCount_ > 0) numberDrawOrder(children[i], walk, next);
    // Stamping the walk's number saves clearing old marks: a node that has left the scene keeps an
    // earlier number, which no longer matches.
    node->dispatchWalk_ = walk;
    node->dispatchOrder_ = next++;
    for (; i < children.size(); ++i)
        if (children[i]->subtreeListenerCount_ > 0) numberDrawOrder(children[i], walk, next);
}

// Goes through the normal removal so that the nodes' counts are lowered and the references given
// back.
EventDispatcher::~EventDispatcher() { removeAllEventListeners(); }

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (!listener || !node) return;
    // A listener has room for one node, one priority and one place in the order. Returning here
    // leaves the first registration as it was.
    if (listener->registered_) {
        invariantBroken("EventDispatcher: the listener is already registered");
        return;
    }
    // The list's own reference, given back at the end of removeEventListener(). Listeners from
    // create() are autoreleased, so without it a listener held by no one else would vanish while
    // still in the list.
    listener->retain();
    listener->registered_ = true;
    listener->node_ = node;
    listener->fixedPriority_ = 0;
    listener->order_ = nextOrder_++;
    // A listener added before its node runs starts paused and waits for
    // resumeEventListenersForTarget().
    listener->paused_ = !node->isRunning();
    listeners_.push_back(listener);
    // The node's own count and the subtree count serve the early returns and numberDrawOrder().
    // Both must be undone on removal, or subtrees would be skipped or walked wrongly.
    ++node->listenerCount_;
    node->addSubtreeListeners(1);
    ++Node::listenerOrderGeneration_;
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    if (!listener) return;
    // Scene-graph listeners carry 0, and fixed ones are split by sign around them, so 0 has no
    // place among the fixed ones.
    if (priority == 0) {
        invariantBroken("EventDispatcher: fixed priority 0 is reserved for scene-graph listeners");
        return;
    }
    if (listener->registered_) {
        invariantBroken("EventDispatcher: the listener is already registered");
        return;
    }
    listener->retain();
    listener->registered_ = true;
    // The null node is what marks a fixed-priority listener: the sort branches on it, and pausing
    // or resuming with a null target matches it.
    listener->node_ = nullptr;
    listener->fixedPriority_ = priority;
    listener->order_ = nextOrder_++;
    listener->paused_ = false;
    listeners_.push_back(listener);
    ++Node::listenerOrderGeneration_;
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    // registered_ does not tell which dispatcher holds the listener. If it is another one, the
    // search finds nothing and that registration stays untouched.
    auto it = std::find(listeners_.begin(), listeners_.end(), listener);
    if (it == listeners_.end()) return;
    listeners_.erase(it);
    if (Node* node = listener->node_) {
        --node->listenerCount_;
        node->takeSubtreeListeners(1);
    }
    ++Node::listenerOrderGeneration_;
    // Makes isLive() false, so a dispatch in progress whose order still contains this listener
    // skips it.
    listener->registered_ = false;
    listener->node_ = nullptr;
    // Claims end with the registration; a listener registered again starts without them.
    if (listener->getType() == EventListener::Type::TouchOneByOne)
        static_cast<EventListenerTouchOneByOne*>(listener)->claimed_.clear();
    // Comes last because it may destroy the listener.
    listener->release();
}

void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node || node->subtreeListenerCount_ == 0) return;
    if (node->listenerCount_ > 0) {
        // Collected first, since removeEventListener() erases from listeners_ and would invalidate
        // the iterators of a loop over it.
        std::vector<EventListener*> doomed;
        for (EventListener* l : listeners_)
            if (l->node_ == node) doomed.push_back(l);
        for (EventListener* l : doomed) removeEventListener(l);
    }
    if (recursive)
        for (Node* child : node->getChildren()) removeEventListenersForTarget(child, true);
}

// Taking from the back means an erase shifts no other element. Entries of the list are registered,
// so each call shortens it and the loop ends.
void EventDispatcher::removeAllEventListeners() {
    while (!listeners_.empty()) removeEventListener(listeners_.back());
}

// A null node stands for the fixed-priority listeners (they have no node).
void EventDispatcher::pauseEventListenersForTarget(Node* node, bool recursive) {
    if (node && node->subtreeListenerCount_ == 0) return;
    // Pausing leaves the generation alone: a paused listener keeps its place in the order and
    // isLive() holds it back, so no new sort is needed.
    if (!node || node->listenerCount_ > 0)
        for (EventListener* l : listeners_)
            if (l->node_ == node) l->paused_ = true;
    if (recursive && node)
        for (Node* child : node->getChildren()) pauseEventListenersForTarget(child, true);
}

// Clears the flag without asking whether the node is running; that is up to the caller.
void EventDispatcher::resumeEventListenersForTarget(Node* node, bool recursive) {
    if (node && node->subtreeListenerCount_ == 0) return;
    if (!node || node->listenerCount_ > 0)
        for (EventListener* l : listeners_)
            if (l->node_ == node) l->paused_ = false;
    if (recursive && node)
        for (Node* child : node->getChildren()) resumeEventListenersForTarget(child, true);
}

std::vector<EventListener*> EventDispatcher::getListenersForTarget(const Node* node) const {
    std::vector<EventListener*> result;
    // A null node passes this test and yields the fixed-priority listeners.
    if (node && node->listenerCount_ == 0) return result;
    for (EventListener* l : listeners_)
        if (l->node_ == node) result.push_back(l);
    return result;
}

// The order follows from the listeners (kind, priority, registration), from which of their nodes
// are in the running scene, from those nodes' global z and from their places in the draw order.
// Each change to these bumps Node::listenerOrderGeneration_ or runs another scene. Changes inside a
// subtree without listeners move none of them: a child put in or taken out leaves its siblings in
// their order, and the subtree holds no listener's node or ancestor.
std::shared_ptr<const EventDispatcher::Order> EventDispatcher::sortedListeners() {
    Scene* scene = Loop::get()->getRunningScene();
    if (sorted_ && sortedGeneration_ == Node::listenerOrderGeneration_ && sortedScene_ == scene) return sorted_;
    sortedGeneration_ = Node::listenerOrderGeneration_;
    sortedScene_ = scene;
    // A dispatch still walking the last order keeps it; otherwise its vector is reused.
    if (!sorted_ || sorted_.use_count() > 1)
        sorted_ = std::make_shared<Order>();
    else
        sorted_->clear();

    // Drawn even when there is no scene: no node carries the new number then, so scene-graph
    // listeners drop out of the order.
    const std::uint64_t walk = ++walks;
    if (scene && scene->subtreeListenerCount_ > 0) {
        std::size_t next = 0;
        numberDrawOrder(scene, walk, next);
    }
    // The result vector itself takes the negative priorities; the other two groups are gathered in
    // scratch members and appended after sorting.
    Order& below = *sorted_;
    Order& graph = graph_;
    Order& above = above_;
    graph.clear();
    above.clear();
    for (EventListener* l : listeners_) {
        if (l->node_) {
            // A listener whose node is not in the running scene's tree cannot be reached.
            if (l->node_->dispatchWalk_ == walk) graph.push_back(l);
        } else {
            (l->fixedPriority_ < 0 ? below : above).push_back(l);
        }
    }
    // Registration order settles equal priorities, which std::sort would otherwise leave in an
    // unspecified order. Priorities 5, 2, 5 registered in that sequence come out as 2, first 5,
    // second 5.
    auto byPriority = [](const EventListener* a, const EventListener* b) {
        return a->fixedPriority_ < b->fixedPriority_ ||
               (a->fixedPriority_ == b->fixedPriority_ && a->order_ < b->order_);
    };
    std::sort(below.begin(), below.end(), byPriority);
    std::sort(above.begin(), above.end(), byPriority);
    // Runs against the draw order, so what is drawn last is asked first. A node at global z 1 and
    // place 2 precedes one at global z 0 and place 7, which precedes one at global z 0 and place
    // 3.
    std::sort(graph.begin(), graph.end(), [](const EventListener* a, const EventListener* b) {
        const float za = a->node_->getGlobalZOrder(), zb = b->node_->getGlobalZOrder();
        if (za != zb) return za > zb;
        const std::size_t oa = a->node_->dispatchOrder_, ob = b->node_->dispatchOrder_;
        if (oa != ob) return oa > ob;
        return a->order_ > b->order_;  // two listeners on one node: the later registered first
    });
    below.insert(below.end(), graph.begin(), graph.end());
    below.insert(below.end(), above.begin(), above.end());
    // The scratch holds plain pointers without references, so none are left behind; clearing keeps
    // the capacity for the next sort.
    graph.clear();
    above.clear();
    return sorted_;
}

// Drops finished touches from listeners that were not called for the end, for example because they
// were paused or an earlier listener swallowed it. Claims are bare addresses, and a later Touch at
// the same address would otherwise look claimed.
void EventDispatcher::forgetTouches(const std::vector<Touch*>& touches) {
    for (EventListener* l : listeners_) {
        if (l->getType() != EventListener::Type::TouchOneByOne) continue;
        auto& claimed = static_cast<EventListenerTouchOneByOne*>(l)->claimed_;
        for (Touch* t : touches) claimed.erase(std::remove(claimed.begin(), claimed.end(), t), claimed.end());
    }
}

void EventDispatcher::dispatchTouches(TouchPhase phase, const std::vector<Touch*>& touches) {
    if (touches.empty()) return;
    // This second owner raises use_count() above 1, so a sort started from a callback builds a new
    // vector and leaves the one being walked alone.
    const std::shared_ptr<const Order> held = sortedListeners();
    const Order& ordered = *held;
    for (EventListener* l : ordered) l->retain();

    // The touches no one swallowed: `touches` itself until one is swallowed.
    std::vector<Touch*> remaining;
    bool swallowedAny = false;
    // One touch passes through the one-by-one listeners before the next touch starts, so callbacks
    // for the first can change who gets the second.
    for (Touch* touch : touches) {
        for (EventListener* base : ordered) {
            if (base->getType() != EventListener::Type::TouchOneByOne || !isLive(base)) continue;
            auto* l = static_cast<EventListenerTouchOneByOne*>(base);
            // Kept in a local because the callback may remove the listener, which clears node_;
            // the release below must reach the node retained here.
            Node* node = l->node_;
            if (node) node->retain();
            Event event(Event::Type::Touch, node);
            bool delivered = false;
            if (phase == TouchPhase::Began) {
                // Callbacks are copied before the call: a callback may replace itself.
                auto began = l->onTouchBegan;
                if (began && began(touch, &event)) {
                    // A callback that removed its own listener has had its claims cleared, and no
                    // new one may be added. The hasClaimed() test keeps duplicates out.
                    if (l->registered_ && !l->hasClaimed(touch)) l->claimed_.push_back(touch);
                    delivered = true;
                }
            } else if (l->hasClaimed(touch)) {
                // A claimed touch counts as delivered even when no callback is set for the phase,
                // so a swallowing listener still keeps it from the others.
                delivered = true;
                if (phase == TouchPhase::Moved) {
                    auto moved = l->onTouchMoved;
                    if (moved) moved(touch, &event);
                } else {
                    auto& claimed = l->claimed_;
                    // The claim goes before the callback runs, so hasClaimed() already answers
                    // false inside it.
                    claimed.erase(std::remove(claimed.begin(), claimed.end(), touch), claimed.end());
                    auto callback = phase == TouchPhase::Ended ? l->onTouchEnded : l->onTouchCancelled;
                    if (callback) callback(touch, &event);
                }
            }
            if (node) node->release();
            // swallow_ is read after the callback, so a change made inside it applies to this very
            // touch.
            if (delivered && l->swallow_) {
                if (!swallowedAny) {
                    swallowedAny = true;
                    // With touches A and B and A swallowed, the copy holds both and the erase
                    // leaves B. The copy is made at the first swallow, so the usual case without
                    // one costs nothing.
                    if (touches.size() > 1) remaining = touches;  // a single touch leaves nothing
                }
                remaining.erase(std::remove(remaining.begin(), remaining.end(), touch), remaining.end());
                break;
            }
        }
    }

    const std::vector<Touch*>& unswallowed = swallowedAny ? remaining : touches;
    if (!unswallowed.empty()) {
        for (EventListener* base : ordered) {
            if (base->getType() != EventListener::Type::TouchAllAtOnce || !isLive(base)) continue;
            auto* l = static_cast<EventListenerTouchAllAtOnce*>(base);
            // Points at the callback of this phase, so the std::function is copied only if it is
            // set.
            const EventListenerTouchAllAtOnce::Callback* callback = nullptr;
            switch (phase) {
                case TouchPhase::Began:
                    callback = &l->onTouchesBegan;
                    break;
                case TouchPhase::Moved:
                    callback = &l->onTouchesMoved;
                    break;
                case TouchPhase::Ended:
                    callback = &l->onTouchesEnded;
                    break;
                case TouchPhase::Cancelled:
                    callback = &l->onTouchesCancelled;
                    break;
            }
            if (!*callback) continue;
            const EventListenerTouchAllAtOnce::Callback call = *callback;
            Node* node = l->node_;
            if (node) node->retain();
            Event event(Event::Type::Touch, node);
            call(unswallowed, &event);
            if (node) node->release();
        }
    }

    // Done while the caller still keeps the touches alive and after the last callback that could
    // claim one.
    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) forgetTouches(touches);
    // May destroy listeners removed during the dispatch; `held` keeps the vector itself valid for
    // this loop.
    for (EventListener* l : ordered) l->release();
}

// Keys have no claims and no swallowing: a press goes to the live keyboard listeners in order,
// whatever the earlier ones did with it.
void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    const std::shared_ptr<const Order> held = sortedListeners();
    const Order& ordered = *held;
    for (EventListener* l : ordered) l->retain();
    for (EventListener* base : ordered) {
        if (base->getType() != EventListener::Type::Keyboard || !isLive(base)) continue;
        auto* l = static_cast<EventListenerKeyboard*>(base);
        auto callback = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (!callback) continue;
        Node* node = l->node_;
        if (node) node->retain();
        Event event(Event::Type::Keyboard, node);
        callback(code, &event);
        if (node) node->release();
    }
    for (EventListener* l : ordered) l->release();
}

}  // namespace engine
