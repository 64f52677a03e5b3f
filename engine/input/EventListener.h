#pragma once

#include <functional>
#include <vector>

#include "engine/base/Ref.h"
#include "engine/input/Event.h"
#include "engine/input/KeyCode.h"

// Listeners receive input from the EventDispatcher. A listener is registered once, either for a
// node (scene-graph priority: it follows the node's draw order, is paused while the node is not
// running and removed with it) or with a fixed priority.
namespace engine {

class Node;
class Touch;

class EventListener : public Ref {
public:
    enum class Type { TouchOneByOne, TouchAllAtOnce, Keyboard };

    Type getType() const { return type_; }
    // A disabled listener gets nothing (it keeps its registration).
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isEnabled() const { return enabled_; }
    bool isPaused() const { return paused_; }
    bool isRegistered() const { return registered_; }
    // The node of a scene-graph listener; nullptr for a fixed-priority one.
    Node* getAssociatedNode() const { return node_; }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool paused_ = false;
    bool registered_ = false;
    Node* node_ = nullptr;
    int fixedPriority_ = 0;
    unsigned long long order_ = 0;  // registration order
};

// Touches one at a time. A touch belongs to the listeners whose onTouchBegan returned true (they
// "claimed" it); only they get its moves, end or cancel. A claiming listener that swallows touches
// keeps the touch from every listener after it, all-at-once listeners included.
class EventListenerTouchOneByOne : public EventListener {
public:
    [[nodiscard]] static EventListenerTouchOneByOne* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    // May be changed at any time, also while a touch is claimed.
    void setSwallowTouches(bool swallow) { swallow_ = swallow; }
    bool isSwallowTouches() const { return swallow_; }
    bool hasClaimed(const Touch* touch) const;

private:
    friend class EventDispatcher;
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    bool swallow_ = false;
    std::vector<Touch*> claimed_;
};

// All touches of one phase at once: those no one-by-one listener swallowed.
class EventListenerTouchAllAtOnce : public EventListener {
public:
    [[nodiscard]] static EventListenerTouchAllAtOnce* create();
    using Callback = std::function<void(const std::vector<Touch*>&, Event*)>;

    Callback onTouchesBegan;
    Callback onTouchesMoved;
    Callback onTouchesEnded;
    Callback onTouchesCancelled;

private:
    EventListenerTouchAllAtOnce() : EventListener(Type::TouchAllAtOnce) {}
};

class EventListenerKeyboard : public EventListener {
public:
    [[nodiscard]] static EventListenerKeyboard* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

}  // namespace engine
