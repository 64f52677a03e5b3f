#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/AffineTransform.h"
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// The scene-graph node: a tree of children ordered by local z (then by arrival), with geometry,
// appearance, lifecycle, actions, per-frame updates and timers.
//
// Geometry: the node's own coordinate space has its origin at the bottom-left corner of its content
// box (0, 0)-(width, height). The anchor point (fractions of the content size) is the pivot of scale
// and rotation and, by default, the point that sits at `position` in the parent's space. With
// setIgnoreAnchorPointForPosition(true) (layers, scenes) the content origin sits at `position`
// while scale and rotation still pivot about the anchor. Rotation is in degrees, clockwise.
//
// Appearance: visible flag, opacity 0-255 and colour. A node whose cascade flag is on passes its
// displayed opacity (colour) on to its children: a child shows its own value times the parent's
// displayed value / 255.
//
// Lifecycle: a node is "running" while it is part of the running scene (between onEnter and onExit).
// Actions, updates, timers and event listeners requested on a node that is not running wait until
// it enters. cleanup() (removal with clean-up) stops all of them for good.
namespace engine {

class Action;
class Scene;

class Node : public Ref {
public:
    // The tag of a node (or action) that has none.
    static constexpr int kInvalidTag = -1;

    [[nodiscard]] static Node* create();
    Node();
    ~Node() override;

    [[nodiscard]] virtual bool init();

    // --- tree -------------------------------------------------------------------------------
    // Every form ends in the virtual addChild(child, localZOrder): a subclass that puts children
    // elsewhere overrides that one (and writes `using Node::addChild;` to keep the other forms).
    // addChild(child) keeps the local z the child already has.
    void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);

    Node* getParent() const { return parent_; }
    // Children in draw order: by local z, then by arrival (a z change counts as a new arrival).
    const std::vector<Node*>& getChildren() const { return children_; }
    std::size_t getChildrenCount() const { return children_.size(); }
    // Direct children only.
    Node* getChildByName(const std::string& name) const;
    Node* getChildByTag(int tag) const;

    virtual void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    void removeFromParent() { removeFromParentAndCleanup(true); }
    virtual void removeFromParentAndCleanup(bool cleanup);

    virtual void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    virtual void setGlobalZOrder(float z);
    float getGlobalZOrder() const { return globalZOrder_; }
    std::uint64_t getOrderOfArrival() const { return orderOfArrival_; }

    virtual void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }

    // The scene this node belongs to, or nullptr.
    Scene* getScene() const;

    // --- geometry ----------------------------------------------------------------------------
    virtual void setPosition(const Vec2& position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchorPoint_; }
    Vec2 getAnchorPointInPoints() const;
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float scale);
    void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    // The uniform scale; scaleX when the two differ.
    float getScale() const { return scaleX_; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }

    // Degrees, clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }

    // From this node's space to its parent's.
    AffineTransform getNodeToParentTransform() const;
    // From this node's space to the world (the root of its tree).
    AffineTransform getNodeToWorldTransform() const;
    AffineTransform getWorldToNodeTransform() const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // A node whose transform cannot be inverted (a zero scale on itself or an ancestor) maps every
    // point far away (-FLT_MAX, -FLT_MAX), so that no hit test matches.
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // The same, measured from the anchor point instead of the content origin.
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    // The content box in the parent's space (the axis-aligned box around it when rotated).
    Rect getBoundingBox() const;

    // --- appearance --------------------------------------------------------------------------
    virtual void setVisible(bool visible) { visible_ = visible; }
    bool isVisible() const { return visible_; }

    virtual void setOpacity(std::uint8_t opacity);
    std::uint8_t getOpacity() const { return realOpacity_; }
    std::uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    virtual void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return realColor_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    virtual void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // --- lifecycle ---------------------------------------------------------------------------
    // Called when the node joins the running scene (children after the node itself); resumes its
    // actions, updates, timers and listeners. Overrides call the base first.
    virtual void onEnter();
    // Called when the node leaves the running scene; pauses all of the above.
    virtual void onExit();
    // Stops actions, updates, timers and listeners of this node and of its whole subtree.
    virtual void cleanup();
    bool isRunning() const { return running_; }

    // Pauses / resumes this node's actions, updates, timers and listeners (not its children's).
    void pause();
    void resume();

    // --- per-frame update and timers --------------------------------------------------------------
    // Called once per frame with the frame's dt after scheduleUpdate(). The base does nothing.
    virtual void update(float dt);
    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    bool isUpdateScheduled() const;
    // Timers of this node (see Scheduler::schedule); the node stays alive while its callback runs.
    void schedule(std::function<void(float)> callback, float interval, const std::string& key);
    void schedule(std::function<void(float)> callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(std::function<void(float)> callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // --- actions -----------------------------------------------------------------------------
    // Starts the action on this node at the next action step; returns it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    // Tags are any int; kInvalidTag (-1) means "no tag", 0 is a valid tag.
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    std::size_t getNumberOfRunningActions() const;
    std::size_t getNumberOfRunningActionsByTag(int tag) const;

protected:
    // Recomputes the displayed opacity / colour from the parent's and passes it on when cascading.
    void updateDisplayedOpacity(std::uint8_t parentOpacity);
    void updateDisplayedColor(const Color3B& parentColor);

private:
    friend class EventDispatcher;
    // The event dispatcher's last numbering, in draw order, of the running scene's nodes that hold
    // listeners in their subtree: its walk and the node's place in it.
    std::uint64_t dispatchWalk_ = 0;
    std::size_t dispatchOrder_ = 0;
    // Kept by the event dispatcher: the scene-graph listeners registered on this node, and those on
    // this node and everything under it. A subtree without listeners cannot move one in the
    // dispatch order, so changes there leave the dispatcher's order alone.
    std::size_t listenerCount_ = 0;
    std::size_t subtreeListenerCount_ = 0;
    // Bumped by every change that can move a listener's node in the dispatch order: a subtree that
    // holds listeners added, removed, reordered or orphaned, a listener's node given another global
    // z, a listener registered or removed. The dispatcher keeps its order while this stays put.
    static inline std::uint64_t listenerOrderGeneration_ = 0;
    // Adds to (takes from) the subtree counts of this node and of its ancestors.
    void addSubtreeListeners(std::size_t count);
    void takeSubtreeListeners(std::size_t count);

    void insertChild(Node* child, int localZOrder);
    // Children are kept in draw order: by local z, then by order of arrival.
    static bool drawsBefore(const Node* a, const Node* b);
    void reorderChild(Node* child);
    void detachChild(Node* child, bool cleanup);
    std::uint8_t parentDisplayedOpacity() const;
    Color3B parentDisplayedColor() const;

    Node* parent_ = nullptr;
    std::vector<Node*> children_;
    int localZOrder_ = 0;
    float globalZOrder_ = 0.0f;
    std::uint64_t orderOfArrival_ = 0;
    std::string name_;
    int tag_ = kInvalidTag;

    Vec2 position_;
    Vec2 anchorPoint_;
    Size contentSize_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    float rotation_ = 0.0f;
    bool ignoreAnchorPointForPosition_ = false;

    bool visible_ = true;
    std::uint8_t realOpacity_ = 255;
    std::uint8_t displayedOpacity_ = 255;
    Color3B realColor_ = Color3B::white();
    Color3B displayedColor_ = Color3B::white();
    bool cascadeOpacity_ = false;
    bool cascadeColor_ = false;

    bool running_ = false;
};

// Allocates a T, runs its init and hands it to the autorelease pool; nullptr (and the object
// deleted) when init fails. The usual body of a `create` function.
template <typename T, typename... Args>
[[nodiscard]] T* createAndInit(Args&&... args) {
    T* object = new T();
    if (object->init(std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    delete object;
    return nullptr;
}

}  // namespace engine
