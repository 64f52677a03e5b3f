#include "engine/scene/Node.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <numbers>

#include "engine/base/Invariant.h"
#include "engine/base/Log.h"
#include "engine/base/Loop.h"
#include "engine/base/Scheduler.h"
#include "engine/scene/NodeHosts.h"
#include "engine/scene/Scene.h"

namespace engine {
namespace {

std::uint64_t nextOrderOfArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}

Scheduler* scheduler() { return Loop::get()->getScheduler(); }
NodeActionHost* actionManager() { return Loop::get()->getNodeActions(); }
NodeListenerHost* dispatcher() { return Loop::get()->getNodeListeners(); }

}  // namespace

Node::Node() = default;

Node::~Node() {
    // Whatever removed us, nothing in the engine may still point here.
    for (Node* child : children_) {
        // A subtree with listeners leaves its tree.
        if (child->subtreeListenerCount_ > 0) ++listenerOrderGeneration_;
        child->parent_ = nullptr;
        child->release();
    }
    children_.clear();
    actionManager()->removeAllActionsFromTarget(this);
    scheduler()->unscheduleAllForTarget(this);
    dispatcher()->removeListenersOf(this);
}

Node* Node::create() { return createAndInit<Node>(); }

bool Node::init() { return true; }

// --- tree -------------------------------------------------------------------------------------

void Node::addChild(Node* child) {
    if (child) addChild(child, child->localZOrder_);
}

void Node::addChild(Node* child, int localZOrder) {
    if (!child) return;
    if (child->parent_) {
        invariantBroken(child->parent_ == this ? "Node::addChild: the child is already a child of this node"
                                               : "Node::addChild: the child already has another parent");
        return;
    }
    if (child == this) {
        invariantBroken("Node::addChild: a node cannot be its own child");
        return;
    }
    insertChild(child, localZOrder);
    child->updateDisplayedOpacity(child->parentDisplayedOpacity());
    child->updateDisplayedColor(child->parentDisplayedColor());
    if (running_) child->onEnter();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    if (!child) return;
    child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    if (!child) return;
    child->setName(name);
    addChild(child, localZOrder);
}

bool Node::drawsBefore(const Node* a, const Node* b) {
    return a->localZOrder_ < b->localZOrder_ ||
           (a->localZOrder_ == b->localZOrder_ && a->orderOfArrival_ < b->orderOfArrival_);
}

void Node::insertChild(Node* child, int localZOrder) {
    child->retain();
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->orderOfArrival_ = nextOrderOfArrival();
    // Children stay sorted; the newcomer goes after every child with the same or a lower z.
    children_.insert(std::upper_bound(children_.begin(), children_.end(), child, drawsBefore), child);
    if (child->subtreeListenerCount_ > 0) {
        addSubtreeListeners(child->subtreeListenerCount_);
        ++listenerOrderGeneration_;
    }
}

void Node::addSubtreeListeners(std::size_t count) {
    for (Node* node = this; node; node = node->parent_) node->subtreeListenerCount_ += count;
}

void Node::takeSubtreeListeners(std::size_t count) {
    for (Node* node = this; node; node = node->parent_) node->subtreeListenerCount_ -= count;
}

void Node::reorderChild(Node* child) {
    // The others stay sorted: the child alone moves to its place, without sorting them all again.
    const auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    children_.insert(std::upper_bound(children_.begin(), children_.end(), child, drawsBefore), child);
}

Node* Node::getChildByName(const std::string& name) const {
    if (name.empty()) return nullptr;
    for (Node* child : children_)
        if (child->name_ == name) return child;
    return nullptr;
}

Node* Node::getChildByTag(int tag) const {
    if (tag == kInvalidTag) return nullptr;
    for (Node* child : children_)
        if (child->tag_ == tag) return child;
    return nullptr;
}

Scene* Node::getScene() const {
    const Node* node = this;
    while (node->parent_) node = node->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(node));
}

void Node::detachChild(Node* child, bool cleanup) {
    // Keep the child alive through its exit and clean-up, whoever else lets go of it meanwhile.
    child->retain();
    if (running_ && child->running_) child->onExit();
    if (cleanup) child->cleanup();
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it != children_.end()) {
        children_.erase(it);
        if (child->subtreeListenerCount_ > 0) {
            takeSubtreeListeners(child->subtreeListenerCount_);
            ++listenerOrderGeneration_;
        }
        child->parent_ = nullptr;
        child->release();  // the parent's reference
    }
    child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->parent_ != this) return;
    detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    if (Node* child = getChildByName(name)) removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup) {
    while (!children_.empty()) {
        Node* child = children_.back();
        detachChild(child, cleanup);
    }
}

void Node::removeFromParentAndCleanup(bool cleanup) {
    if (parent_) parent_->removeChild(this, cleanup);
}

void Node::setLocalZOrder(int z) {
    if (z == localZOrder_) return;
    localZOrder_ = z;
    if (subtreeListenerCount_ > 0) ++listenerOrderGeneration_;
    if (parent_) {
        orderOfArrival_ = nextOrderOfArrival();
        parent_->reorderChild(this);
    }
}

void Node::setGlobalZOrder(float z) {
    // Only the global z of a listener's own node takes part in the dispatch order.
    if (listenerCount_ > 0 && z != globalZOrder_) ++listenerOrderGeneration_;
    globalZOrder_ = z;
}

// --- geometry -----------------------------------------------------------------------------------

void Node::setPosition(const Vec2& position) { position_ = position; }

void Node::setAnchorPoint(const Vec2& anchor) { anchorPoint_ = anchor; }

Vec2 Node::getAnchorPointInPoints() const {
    return {anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height};
}

void Node::setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorPointForPosition_ = ignore; }

void Node::setContentSize(const Size& size) { contentSize_ = size; }

void Node::setScale(float scale) {
    scaleX_ = scale;
    scaleY_ = scale;
}

void Node::setScale(float scaleX, float scaleY) {
    setScaleX(scaleX);
    setScaleY(scaleY);
}

void Node::setScaleX(float scaleX) { scaleX_ = scaleX; }
void Node::setScaleY(float scaleY) { scaleY_ = scaleY; }
void Node::setRotation(float degrees) { rotation_ = degrees; }

AffineTransform Node::getNodeToParentTransform() const {
    // parent point = P + R * S * (p - pivot), where P is where the pivot sits in the parent.
    const double radians = static_cast<double>(rotation_) * std::numbers::pi / 180.0;
    const double cosR = std::cos(radians), sinR = std::sin(radians);
    const double sx = scaleX_, sy = scaleY_;
    const Vec2 pivot = getAnchorPointInPoints();
    double px = position_.x, py = position_.y;
    if (ignoreAnchorPointForPosition_) {
        px += pivot.x;
        py += pivot.y;
    }
    AffineTransform t;
    t.a = cosR * sx;
    t.b = -sinR * sx;
    t.c = sinR * sy;
    t.d = cosR * sy;
    t.tx = px - (t.a * pivot.x + t.c * pivot.y);
    t.ty = py - (t.b * pivot.x + t.d * pivot.y);
    return t;
}

AffineTransform Node::getNodeToWorldTransform() const {
    AffineTransform t = getNodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform().after(t);
    return t;
}

AffineTransform Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    const AffineTransform t = getNodeToWorldTransform();
    if (!t.isInvertible()) return {-FLT_MAX, -FLT_MAX};
    return t.inverted().apply(worldPoint);
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    const Vec2 p = convertToNodeSpace(worldPoint);
    if (p.x == -FLT_MAX && p.y == -FLT_MAX) return p;
    return p - getAnchorPointInPoints();
}

Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyToRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// --- appearance ---------------------------------------------------------------------------------

std::uint8_t Node::parentDisplayedOpacity() const {
    return parent_ && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255;
}

Color3B Node::parentDisplayedColor() const {
    return parent_ && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::white();
}

void Node::setOpacity(std::uint8_t opacity) {
    realOpacity_ = opacity;
    updateDisplayedOpacity(parentDisplayedOpacity());
}

void Node::updateDisplayedOpacity(std::uint8_t parentOpacity) {
    displayedOpacity_ = static_cast<std::uint8_t>(static_cast<unsigned>(realOpacity_) * parentOpacity / 255u);
    for (Node* child : children_) child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
}

void Node::setCascadeOpacityEnabled(bool enabled) {
    if (cascadeOpacity_ == enabled) return;
    cascadeOpacity_ = enabled;
    updateDisplayedOpacity(parentDisplayedOpacity());
}

void Node::setColor(const Color3B& color) {
    realColor_ = color;
    updateDisplayedColor(parentDisplayedColor());
}

void Node::updateDisplayedColor(const Color3B& parent) {
    auto mix = [](std::uint8_t own, std::uint8_t above) {
        return static_cast<std::uint8_t>(static_cast<unsigned>(own) * above / 255u);
    };
    displayedColor_ = Color3B(mix(realColor_.r, parent.r), mix(realColor_.g, parent.g), mix(realColor_.b, parent.b));
    for (Node* child : children_) child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
}

void Node::setCascadeColorEnabled(bool enabled) {
    if (cascadeColor_ == enabled) return;
    cascadeColor_ = enabled;
    updateDisplayedColor(parentDisplayedColor());
}

// --- lifecycle ----------------------------------------------------------------------------------

void Node::onEnter() {
    if (running_) return;
    running_ = true;
    resume();
    // A child's onEnter may add or remove siblings: walk a retained copy and enter only those that
    // are still children and have not entered yet.
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) child->retain();
    for (Node* child : snapshot)
        if (child->parent_ == this && !child->running_ && running_) child->onEnter();
    for (Node* child : snapshot) child->release();
}

void Node::onExit() {
    if (!running_) return;
    pause();
    running_ = false;
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) child->retain();
    for (Node* child : snapshot)
        if (child->parent_ == this && child->running_) child->onExit();
    for (Node* child : snapshot) child->release();
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    unscheduleUpdate();
    dispatcher()->removeListenersOf(this);
    std::vector<Node*> snapshot = children_;
    for (Node* child : snapshot) child->retain();
    for (Node* child : snapshot) child->cleanup();
    for (Node* child : snapshot) child->release();
}

void Node::pause() {
    scheduler()->pauseTarget(this);
    actionManager()->pauseTarget(this);
    dispatcher()->pauseListenersOf(this);
}

void Node::resume() {
    scheduler()->resumeTarget(this);
    actionManager()->resumeTarget(this);
    dispatcher()->resumeListenersOf(this);
}

// --- update and timers ------------------------------------------------------------------------

void Node::update(float) {}

void Node::scheduleUpdateWithPriority(int priority) {
    scheduler()->scheduleUpdate(this, priority, !running_, [this](float dt) {
        // The node may remove (and so release) itself inside update; it lives until update returns.
        retain();
        update(dt);
        release();
    });
}

void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

bool Node::isUpdateScheduled() const { return scheduler()->isUpdateScheduled(const_cast<Node*>(this)); }

void Node::schedule(std::function<void(float)> callback, float interval, const std::string& key) {
    schedule(std::move(callback), interval, Scheduler::kRepeatForever, 0.0f, key);
}

void Node::schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    if (!callback) return;
    scheduler()->schedule(
        [this, callback = std::move(callback)](float dt) {
            retain();
            callback(dt);
            release();
        },
        this, interval, repeat, delay, !running_, key);
}

void Node::scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key) {
    schedule(std::move(callback), 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(key, const_cast<Node*>(this)); }

void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllTimersForTarget(this); }

// --- actions ------------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    if (!action) return nullptr;
    actionManager()->addAction(action, this, !running_);
    return action;
}

void Node::stopAllActions() { actionManager()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { actionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actionManager()->getActionByTag(tag, this); }
std::size_t Node::getNumberOfRunningActions() const { return actionManager()->getNumberOfRunningActionsInTarget(this); }
std::size_t Node::getNumberOfRunningActionsByTag(int tag) const {
    return actionManager()->getNumberOfRunningActionsByTag(this, tag);
}

}  // namespace engine
