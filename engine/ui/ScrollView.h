#pragma once

#include <functional>
#include <vector>

#include "engine/ui/Layout.h"

// A scroll view: a clipping view (its content size) over an inner container that holds the
// content. addChild puts children into the inner container; getChildren() of the view itself holds
// only that container.
//
// The inner container is at least as large as the view. Its position (bottom-left corner, in the
// view's space) ranges, vertically, from view height - inner height ("top": the top of the content
// shows) to 0 ("bottom"), and horizontally from 0 ("left") to view width - inner width ("right").
// A new or resized container keeps the distance of its top from the view's top, so a list starts
// scrolled to the top.
//
// Dragging (touches that begin on the view) moves the container with the finger along the view's
// direction. Without bounce it stops at the range; with bounce it follows the finger past the range
// (at most a view's extent) and springs back after the release in 0.3 s. With inertia a release
// that was moving goes on, slowing down (the speed falls to a tenth every 0.5 s), until it is slow
// or meets the range.
//
// Every change reaches the scroll-event listener: CONTAINER_MOVED on every move of the container;
// SCROLLING while dragged, thrown or scrolled; SCROLL_TO_TOP/BOTTOM/LEFT/RIGHT whenever a move ends
// at or past that end of the range; BOUNCE_TOP/BOTTOM/LEFT/RIGHT when the spring back from past that
// end starts; SCROLLING_BEGAN at the first move of a drag and SCROLLING_ENDED at its release;
// AUTOSCROLL_ENDED when a throw, a spring back or a scrollTo... has come to rest.
//
// Moving by touch goes through the virtual touch handlers, which subclasses may override; the move
// handler scrolls by the touch's step since its previous location. Touches that begin on a widget
// inside the view (a row button) reach these handlers too, after the widget's own (see Widget), so a
// list can be dragged from on top of its buttons.
namespace engine::ui {

class ScrollView : public Layout {
public:
    enum class Direction { NONE, VERTICAL, HORIZONTAL, BOTH };
    enum class EventType {
        SCROLL_TO_TOP,
        SCROLL_TO_BOTTOM,
        SCROLL_TO_LEFT,
        SCROLL_TO_RIGHT,
        SCROLLING,
        BOUNCE_TOP,
        BOUNCE_BOTTOM,
        BOUNCE_LEFT,
        BOUNCE_RIGHT,
        CONTAINER_MOVED,
        SCROLLING_BEGAN,
        SCROLLING_ENDED,
        AUTOSCROLL_ENDED,
    };
    using ccScrollViewCallback = std::function<void(Ref* sender, EventType type)>;

    static constexpr float kBounceBackTime = 0.3f;

    [[nodiscard]] static ScrollView* create() { return createAndInit<ScrollView>(); }
    [[nodiscard]] bool init() override;
    ~ScrollView() override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    Layout* getInnerContainer() const { return inner_; }
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    // Sets the container's position as it is (no clamping) and reports CONTAINER_MOVED.
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    virtual void setDirection(Direction direction) { direction_ = direction; }
    Direction getDirection() const { return direction_; }
    void setBounceEnabled(bool enabled) { bounce_ = enabled; }
    bool isBounceEnabled() const { return bounce_; }
    void setInertiaScrollEnabled(bool enabled) { inertia_ = enabled; }
    bool isInertiaScrollEnabled() const { return inertia_; }
    // The view's own scroll bar (a look only; nothing is drawn headless).
    void setScrollBarEnabled(bool enabled) { scrollBar_ = enabled; }
    bool isScrollBarEnabled() const { return scrollBar_; }

    // Replaces the previous listener.
    void addEventListener(ccScrollViewCallback callback) { eventCallback_ = std::move(callback); }

    void jumpToTop();
    void jumpToBottom();
    void jumpToLeft();
    void jumpToRight();
    // Scrolls there over `time` seconds (slowing down towards the end when attenuated).
    void scrollToTop(float time, bool attenuated);
    void scrollToBottom(float time, bool attenuated);
    void scrollToLeft(float time, bool attenuated);
    void scrollToRight(float time, bool attenuated);
    void stopAutoScroll();
    bool isAutoScrolling() const { return autoScrolling_ || throwing_; }
    bool isDragging() const { return dragging_; }

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void update(float dt) override;
    void onEnter() override;

protected:
    // Touches of the widgets inside the view move it too (see Widget).
    bool interceptsChildTouches() const override { return true; }
    void onSizeChanged() override;
    // The lowest and highest positions of the container.
    Vec2 minPosition() const;
    Vec2 maxPosition() const;
    // The position nearest to `p` inside the range.
    Vec2 clampToRange(const Vec2& p) const;
    // Moves the container by a step of a drag (limited to the direction, clamped without bounce).
    void scrollBy(const Vec2& delta);
    // Starts moving the container to `target` over `time` seconds.
    void startAutoScroll(const Vec2& target, float time, bool attenuated);
    // What the release of a drag does: spring back, throw, or nothing.
    virtual void handleRelease();
    // An auto scroll reached its target.
    virtual void onAutoScrollEnded() {}
    void fire(EventType type);
    // Reports SCROLL_TO_... for every end of the range the container is at or past.
    void reportEnds();

private:
    Vec2 restrict(const Vec2& delta) const;
    void moveTo(const Vec2& position);

    Layout* inner_ = nullptr;
    Direction direction_ = Direction::VERTICAL;
    bool bounce_ = false;
    bool inertia_ = true;
    bool scrollBar_ = true;
    ccScrollViewCallback eventCallback_;

    float viewHeight_ = 0;  // the view's height the container was placed for
    double time_ = 0;       // seconds of updates, for the speed of a drag
    bool dragging_ = false;
    bool dragMoved_ = false;
    struct Sample {
        double time;
        Vec2 delta;
    };
    std::vector<Sample> samples_;

    bool autoScrolling_ = false;
    bool bouncingBack_ = false;
    Vec2 autoStart_, autoTarget_;
    float autoTime_ = 0;
    double autoElapsed_ = 0;
    bool autoAttenuated_ = false;

    bool throwing_ = false;
    Vec2 velocity_;
};

}  // namespace engine::ui
