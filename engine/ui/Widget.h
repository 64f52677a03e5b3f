#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/ui/WidgetLayout.h"

// The base of every widget: a node that takes touches through its own one-by-one listener.
//
// A widget takes a touch that begins on it when it is visible, enabled and touch-enabled, every
// ancestor is visible, and every clipping ancestor (a scroll view, a clipping panel) contains the
// point. "On it" means inside its content box (the content size, so a scaled widget's area scales
// with it). The touch callback then hears every phase of that touch: BEGAN, MOVED (every move,
// on or off the widget), and at the end ENDED when the finger is lifted on the widget or CANCELED
// when it is lifted elsewhere (or the system cancels the touch). The widget looks pressed
// (highlighted) while the finger is on it.
//
// Touch handling switched off and on again drops the touch in progress: the widget hears nothing
// more of it. A widget swallows the touches it takes unless told otherwise, so nothing below it
// gets them.
//
// A widget inside a scroll view passes the touches it takes on to the nearest enclosing scroll view,
// which handles them as if they had begun on itself (so a list can be dragged from on top of its
// row buttons): each phase goes first to the widget's own handling and callback, then to the scroll
// view's touch handlers (which decide whether the list moves; a scroll view passes them on to a
// scroll view around it in turn). The scroll view follows one such touch at a time, and not when it
// would not take a touch at that point itself (hidden, disabled, touch handling off). The widget's
// swallowing still decides whether nodes below the list get the touch. When the widget drops the
// touch (touch handling off, removed from the screen) the scroll view keeps the touch through its own
// listener if it holds it there too (the widget did not swallow it), and is told it was cancelled
// otherwise.
//
// Subclasses may override onTouchBegan/Moved/Ended/Cancelled and call the base handling.
namespace engine {
class Event;
class EventListenerTouchOneByOne;
class Touch;
}  // namespace engine

namespace engine::ui {

class Widget : public Node {
public:
    enum class TouchEventType { BEGAN, MOVED, ENDED, CANCELED };
    using ccWidgetTouchCallback = std::function<void(Ref* sender, TouchEventType type)>;
    // NONE: dimmed (setBright(false)); NORMAL; HIGHLIGHT: pressed.
    enum class BrightStyle { NONE, NORMAL, HIGHLIGHT };
    // Where a widget's image comes from: a frame of the sprite-frame cache or an image file.
    enum class TextureResType { LOCAL, PLIST };

    [[nodiscard]] static Widget* create() { return createAndInit<Widget>(); }
    Widget();
    ~Widget() override;
    [[nodiscard]] bool init() override;

    // Replaces the previous callback (an empty function removes it).
    void addTouchEventListener(ccWidgetTouchCallback callback) { touchCallback_ = std::move(callback); }

    virtual void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return touchEnabled_; }
    void setSwallowTouches(bool swallow);
    bool isSwallowTouches() const { return swallowTouches_; }
    // A disabled widget takes no touches and shows its disabled look.
    virtual void setEnabled(bool enabled);
    bool isEnabled() const { return enabled_; }
    // Bright false dims the widget (its disabled look) without stopping its touches.
    void setBright(bool bright);
    bool isBright() const { return bright_; }
    void setBrightStyle(BrightStyle style);
    BrightStyle getBrightStyle() const { return brightStyle_; }
    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return highlighted_; }

    // Is the world point inside this widget's content box?
    virtual bool hitTest(const Vec2& worldPoint) const;
    // Does every clipping ancestor contain the world point?
    bool isClippingParentContainsPoint(const Vec2& worldPoint) const;
    // The whole test a touch that begins at the point must pass (see above).
    bool canTakeTouchAt(const Vec2& worldPoint) const;

    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    const Vec2& getTouchBeganPosition() const { return touchBeganPosition_; }
    const Vec2& getTouchMovePosition() const { return touchMovePosition_; }
    const Vec2& getTouchEndPosition() const { return touchEndPosition_; }

    // With "ignore" on (the default of image widgets, buttons and texts) the content size follows
    // the widget's own image or text and setContentSize only records the wish; off, the content
    // size is what is set.
    virtual void ignoreContentAdaptWithSize(bool ignore);
    bool isIgnoreContentAdaptWithSize() const { return ignoreSize_; }
    void setContentSize(const Size& size) override;
    // The size the caller asked for (what the content size is when "ignore" is off).
    const Size& getCustomSize() const { return customSize_; }

    // Where the layout pass puts this widget inside its parent when the parent widget's size changes.
    void setLayoutParameter(const LayoutParameterData& parameter);
    const std::optional<LayoutParameterData>& getLayoutParameter() const { return layoutParameter_; }
    // Places every child widget that has a layout parameter inside this widget's content size.
    void doLayout();

    // Is this a widget that clips its content (panels with clipping, scroll views)?
    virtual bool isClippingEnabled() const { return false; }

    // The listener of this widget while touch handling is on (for tests and the dispatcher).
    EventListenerTouchOneByOne* getTouchListener() const { return touchListener_; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    // True for widgets that follow the touches of the widgets inside them (scroll views).
    virtual bool interceptsChildTouches() const { return false; }

    // The size of the widget's own image or text; the content size while "ignore" is on.
    virtual Size getVirtualRendererSize() const { return Size(); }
    // Subclasses call this when their image or text changed size.
    void updateContentSizeFromRenderer();
    // The look changed (bright, enabled or highlighted).
    virtual void onPressStateChanged() {}
    // The content size changed.
    virtual void onSizeChanged();

    void fireTouchEvent(TouchEventType type);

private:
    void registerTouchListener();
    void unregisterTouchListener();
    void applyLayoutParameter(const Size& parentSize);

    // Passing touches to the enclosing scroll view. As the inner widget: offer a touch just taken
    // to the nearest intercepting ancestor, hand it each later phase, or drop it.
    void passTouchUp(TouchEventType phase, Touch* touch);
    // Runs the handler of one phase (not BEGAN), then passes the phase up.
    void handlePhase(TouchEventType phase, Touch* touch, Event* event);
    void dropPassedTouch();
    // As the scroll view: start following a child's touch (true when taken), handle one of its phases.
    bool followChildTouch(Touch* touch);
    void followChildPhase(TouchEventType phase, Touch* touch);
    // The child dropped the followed touch: keep it through the own listener, or cancel it.
    void childDroppedTouch(Touch* touch);
    void forgetFollowedTouch();

    ccWidgetTouchCallback touchCallback_;
    EventListenerTouchOneByOne* touchListener_ = nullptr;
    bool touchEnabled_ = false;
    bool swallowTouches_ = true;
    bool enabled_ = true;
    bool bright_ = true;
    bool highlighted_ = false;
    BrightStyle brightStyle_ = BrightStyle::NORMAL;
    bool ignoreSize_ = false;
    Size customSize_;
    std::optional<LayoutParameterData> layoutParameter_;
    Vec2 touchBeganPosition_;
    Vec2 touchMovePosition_;
    Vec2 touchEndPosition_;

    Widget* touchFollower_ = nullptr;  // the scroll view following this widget's touch (retained)
    Touch* passedTouch_ = nullptr;     // that touch (retained)
    Touch* followedTouch_ = nullptr;   // the touch of a child this widget follows (retained)
    Touch* handlingTouch_ = nullptr;   // the touch whose phase the handlers are running
    bool dropPending_ = false;         // the passed touch was dropped while its phase was in hand
    // Touches the own listener claimed while they came through a child: claimed so that this
    // widget's swallowing applies, otherwise handled through the child.
    std::vector<Touch*> heldForChild_;
};

}  // namespace engine::ui
