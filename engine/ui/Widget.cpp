/*
 * Delivers touches to a widget, passes them on to an enclosing widget that intercepts its
 * children's touches, and places children by their layout parameters. A touch comes in through the
 * widget's own listener or from a child through followChildTouch. On both routes the later phases
 * go through handlePhase, which runs the virtual handler and then sends the phase further up. The
 * child keeps touchFollower_ and passedTouch_, the follower keeps followedTouch_, and both hold
 * references until the touch ends or is dropped. Size changes end in onSizeChanged, which lays out
 * the children and so works its way down the tree.
 */
#include "engine/ui/Widget.h"

#include <algorithm>

#include "engine/base/Loop.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Touch.h"

namespace engine::ui {

Widget::Widget() = default;

Widget::~Widget() { unregisterTouchListener(); }

bool Widget::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

// --- touch handling ---------------------------------------------------------------------------

void Widget::setTouchEnabled(bool enabled) {
    if (enabled == touchEnabled_) return;
    touchEnabled_ = enabled;
    if (enabled) {
        registerTouchListener();
    } else {
        unregisterTouchListener();
        // No end of the touch will arrive here any more to take the pressed look away.
        setHighlighted(false);
    }
}

void Widget::registerTouchListener() {
    if (touchListener_) return;
    touchListener_ = EventListenerTouchOneByOne::create();
    touchListener_->retain();
    touchListener_->setSwallowTouches(swallowTouches_);
    EventListenerTouchOneByOne* listener = touchListener_;
    listener->onTouchBegan = [this, listener](Touch* t, Event* e) {
        // Copies: a handler that switches touch handling off destroys this closure.
        Widget* self = this;
        EventListenerTouchOneByOne* own = listener;
        // followedTouch_ is set when a child claimed the touch first and passed it up.
        // onTouchBegan has then already run here and must not run again for the same touch.
        if (t == self->followedTouch_) {
            // Already here through a child: claim it only so that this widget's swallowing applies.
            self->heldForChild_.push_back(t);
            return true;
        }
        if (!self->onTouchBegan(t, e)) return false;
        // A handler that switched touch handling off (or took the widget off the screen) dropped it.
        if (self->touchListener_ == own && own->isRegistered()) self->passTouchUp(TouchEventType::BEGAN, t);
        return true;
    };
    listener->onTouchMoved = [this](Touch* t, Event* e) {
        // The same move comes from the child through followChildPhase; handling it here as well
        // would run onTouchMoved twice for one step.
        if (std::find(heldForChild_.begin(), heldForChild_.end(), t) != heldForChild_.end()) return;
        handlePhase(TouchEventType::MOVED, t, e);
    };
    listener->onTouchEnded = [this](Touch* t, Event* e) {
        if (std::erase(heldForChild_, t) > 0) return;
        handlePhase(TouchEventType::ENDED, t, e);
    };
    listener->onTouchCancelled = [this](Touch* t, Event* e) {
        if (std::erase(heldForChild_, t) > 0) return;
        handlePhase(TouchEventType::CANCELED, t, e);
    };
    Loop::get()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
}

void Widget::unregisterTouchListener() {
    if (!touchListener_) return;
    // Removing the listener forgets the touches it claimed: the touch in progress is dropped.
    Loop::get()->getEventDispatcher()->removeEventListener(touchListener_);
    // The closures capture this widget. Once emptied, they cannot call into it even if something
    // else still holds the listener.
    touchListener_->onTouchBegan = nullptr;
    touchListener_->onTouchMoved = nullptr;
    touchListener_->onTouchEnded = nullptr;
    touchListener_->onTouchCancelled = nullptr;
    releaseAndClear(touchListener_);
    heldForChild_.clear();
    dropPassedTouch();
    // A child may still have this widget as its follower. Its later phases no longer match
    // followedTouch_ and are ignored.
    forgetFollowedTouch();
}

void Widget::onEnter() {
    Node::onEnter();
    // A clean-up (removal from a parent) removes the listeners of the node; a widget put back into
    // the scene takes touches again.
    if (touchEnabled_ && touchListener_ && !touchListener_->isRegistered()) {
        // registerTouchListener does nothing while touchListener_ is set, so the old listener has
        // to go first.
        unregisterTouchListener();
        registerTouchListener();
    }
}

void Widget::onExit() {
    // Off the screen the widget hears no more of its touch; the scroll view must not wait for it.
    dropPassedTouch();
    Node::onExit();
}

void Widget::cleanup() {
    // The dispatcher forgets this widget's listener (and with it the claimed touches).
    heldForChild_.clear();
    dropPassedTouch();
    forgetFollowedTouch();
    Node::cleanup();
}

// --- touches passed on to the enclosing scroll view -------------------------------------------------

void Widget::handlePhase(TouchEventType phase, Touch* touch, Event* event) {
    // Saved and restored because a handler may lead to another phase on the same widget before it
    // returns.
    Touch* outer = handlingTouch_;
    handlingTouch_ = touch;
    switch (phase) {
        case TouchEventType::BEGAN:
            break;
        case TouchEventType::MOVED:
            onTouchMoved(touch, event);
            break;
        case TouchEventType::ENDED:
            onTouchEnded(touch, event);
            break;
        case TouchEventType::CANCELED:
            onTouchCancelled(touch, event);
            break;
    }
    handlingTouch_ = outer;
    // The scroll view hears the phase after the widget, also when the widget's handler dropped the
    // touch (a row button whose handler rebuilds the list still ends the list's touch as ended).
    passTouchUp(phase, touch);
    // A drop requested inside a handler waits for the outermost phase to finish. After a move it
    // is carried out here; after an end passTouchUp has already cleared touchFollower_, so there
    // is nothing left to drop.
    if (dropPending_ && handlingTouch_ == nullptr) {
        dropPending_ = false;
        dropPassedTouch();
    }
}

void Widget::passTouchUp(TouchEventType phase, Touch* touch) {
    if (phase == TouchEventType::BEGAN) {
        dropPassedTouch();
        for (Node* n = getParent(); n; n = n->getParent()) {
            auto* w = dynamic_cast<Widget*>(n);
            if (!w || !w->interceptsChildTouches()) continue;
            w->retain();  // the scroll view may drop itself in its handler
            if (w->followChildTouch(touch)) {
                // The reference taken above now belongs to touchFollower_, and the one taken below
                // to passedTouch_. The last phase or dropPassedTouch gives both back.
                touchFollower_ = w;
                passedTouch_ = touch;
                touch->retain();
            } else {
                w->release();
            }
            return;  // only the nearest: it passes the touch further up itself
        }
        return;
    }
    if (!touchFollower_ || touch != passedTouch_) return;
    Widget* follower = touchFollower_;
    const bool last = phase == TouchEventType::ENDED || phase == TouchEventType::CANCELED;
    // On the last phase the members are cleared before the call and their references are the ones
    // released below. On a move an extra pair is taken instead, which keeps both objects alive
    // while the follower's handler runs.
    if (last) {
        touchFollower_ = nullptr;
        passedTouch_ = nullptr;
    } else {
        follower->retain();
        touch->retain();
    }
    follower->followChildPhase(phase, touch);
    follower->release();
    touch->release();
}

void Widget::dropPassedTouch() {
    if (!touchFollower_) return;
    if (handlingTouch_ != nullptr && handlingTouch_ == passedTouch_) {
        dropPending_ = true;  // after the phase in hand has been passed on
        return;
    }
    Widget* follower = touchFollower_;
    Touch* touch = passedTouch_;
    // Cleared before the call, so a drop that comes back in from the follower's handler finds
    // nothing to do.
    touchFollower_ = nullptr;
    passedTouch_ = nullptr;
    follower->childDroppedTouch(touch);
    follower->release();
    touch->release();
}

bool Widget::followChildTouch(Touch* touch) {
    if (followedTouch_) return false;  // one at a time
    Event event(Event::Type::Touch, this);
    retain();
    // The ordinary handler decides: a follower that refuses the touch here gets none of its later
    // phases from the child.
    const bool taken = onTouchBegan(touch, &event);
    if (taken) {
        followedTouch_ = touch;
        touch->retain();
        // The chain grows outwards one link at a time: with one scroll view inside another, the
        // inner one follows the button and the outer one follows the inner.
        passTouchUp(TouchEventType::BEGAN, touch);
    }
    release();
    return taken;
}

void Widget::followChildPhase(TouchEventType phase, Touch* touch) {
    if (touch != followedTouch_) return;  // dropped in the meantime
    if (phase == TouchEventType::BEGAN) return;
    Event event(Event::Type::Touch, this);
    retain();
    touch->retain();
    // Forgotten before the handler runs, so a drop during it cannot add a second, cancelled end.
    // The retain above keeps the touch alive meanwhile.
    if (phase == TouchEventType::ENDED || phase == TouchEventType::CANCELED) forgetFollowedTouch();
    handlePhase(phase, touch, &event);
    touch->release();
    release();
}

void Widget::childDroppedTouch(Touch* touch) {
    if (touch != followedTouch_) return;
    if (std::erase(heldForChild_, touch) > 0) {
        // The own listener holds the touch too: from now on it arrives there.
        forgetFollowedTouch();
        return;
    }
    // The touch has no other route to this widget, so it ends as cancelled. Without this a drag
    // would wait for an end that the child no longer sends.
    followChildPhase(TouchEventType::CANCELED, touch);
}

void Widget::forgetFollowedTouch() {
    if (!followedTouch_) return;
    Touch* touch = followedTouch_;
    followedTouch_ = nullptr;
    touch->release();
}

void Widget::setSwallowTouches(bool swallow) {
    swallowTouches_ = swallow;
    if (touchListener_) touchListener_->setSwallowTouches(swallow);
}

void Widget::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) highlighted_ = false;
    onPressStateChanged();
}

void Widget::setBright(bool bright) {
    bright_ = bright;
    // While the widget is dimmed, setHighlighted records the flag but leaves the style at NONE.
    // Brightening it again picks the style from that flag.
    brightStyle_ = bright ? (highlighted_ ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL) : BrightStyle::NONE;
    onPressStateChanged();
}

void Widget::setBrightStyle(BrightStyle style) {
    if (!bright_ && style != BrightStyle::NONE) return;  // a dimmed widget stays dimmed
    brightStyle_ = style;
    highlighted_ = style == BrightStyle::HIGHLIGHT;
    onPressStateChanged();
}

void Widget::setHighlighted(bool highlighted) {
    // onTouchMoved calls this on each move; without the check onPressStateChanged would run each
    // time, even with nothing changed.
    if (highlighted == highlighted_) return;
    highlighted_ = highlighted;
    if (bright_) brightStyle_ = highlighted ? BrightStyle::HIGHLIGHT : BrightStyle::NORMAL;
    onPressStateChanged();
}

bool Widget::hitTest(const Vec2& worldPoint) const {
    const Vec2 p = convertToNodeSpace(worldPoint);
    const Size& s = getContentSize();
    return Rect(0, 0, s.width, s.height).containsPoint(p);
}

bool Widget::isClippingParentContainsPoint(const Vec2& worldPoint) const {
    for (const Node* n = getParent(); n; n = n->getParent()) {
        const auto* w = dynamic_cast<const Widget*>(n);
        // A row scrolled out of its list can still have the point inside its own box. Each
        // clipping ancestor has to contain the point too, or a hidden row would take the touch.
        if (w && w->isClippingEnabled() && !w->hitTest(worldPoint)) return false;
    }
    return true;
}

bool Widget::canTakeTouchAt(const Vec2& worldPoint) const {
    // enabled_ and touchEnabled_ count for this widget alone, while visibility is also checked on
    // its ancestors below.
    if (!isVisible() || !enabled_ || !touchEnabled_) return false;
    for (const Node* n = getParent(); n; n = n->getParent())
        if (!n->isVisible()) return false;
    return hitTest(worldPoint) && isClippingParentContainsPoint(worldPoint);
}

bool Widget::onTouchBegan(Touch* touch, Event*) {
    touchBeganPosition_ = touch->getLocation();
    if (!canTakeTouchAt(touchBeganPosition_)) return false;
    setHighlighted(true);
    fireTouchEvent(TouchEventType::BEGAN);
    return true;
}

void Widget::onTouchMoved(Touch* touch, Event*) {
    touchMovePosition_ = touch->getLocation();
    setHighlighted(hitTest(touchMovePosition_) && isClippingParentContainsPoint(touchMovePosition_));
    fireTouchEvent(TouchEventType::MOVED);
}

void Widget::onTouchEnded(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    // The callback hears ENDED only for a release inside the widget, so it can treat that as a
    // tap. A release outside reaches it as CANCELED, but handlePhase still passes ENDED to the
    // follower.
    const bool inside = hitTest(touchEndPosition_) && isClippingParentContainsPoint(touchEndPosition_);
    setHighlighted(false);
    fireTouchEvent(inside ? TouchEventType::ENDED : TouchEventType::CANCELED);
}

void Widget::onTouchCancelled(Touch* touch, Event*) {
    touchEndPosition_ = touch->getLocation();
    setHighlighted(false);
    fireTouchEvent(TouchEventType::CANCELED);
}

void Widget::fireTouchEvent(TouchEventType type) {
    if (!touchCallback_) return;
    // The callback may replace itself or remove this widget: call a copy, keep the widget alive.
    const ccWidgetTouchCallback callback = touchCallback_;
    retain();
    callback(this, type);
    release();
}

// --- size and layout --------------------------------------------------------------------------

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    ignoreSize_ = ignore;
    Node::setContentSize(ignore ? getVirtualRendererSize() : customSize_);
    onSizeChanged();
}

void Widget::setContentSize(const Size& size) {
    // Remembered even while the renderer decides the size; ignoreContentAdaptWithSize(false)
    // brings it back.
    customSize_ = size;
    Node::setContentSize(ignoreSize_ ? getVirtualRendererSize() : size);
    onSizeChanged();
}

void Widget::updateContentSizeFromRenderer() {
    if (!ignoreSize_) return;
    Node::setContentSize(getVirtualRendererSize());
    onSizeChanged();
}

void Widget::onSizeChanged() { doLayout(); }

// Only stored here: it takes effect at the parent's next doLayout.
void Widget::setLayoutParameter(const LayoutParameterData& parameter) { layoutParameter_ = parameter; }

void Widget::doLayout() {
    const Size size = getContentSize();
    // A copy, so that a child's resize handler that adds or removes siblings does not upset the
    // loop.
    std::vector<Node*> children = getChildren();
    for (Node* child : children)
        if (auto* w = dynamic_cast<Widget*>(child); w && w->layoutParameter_) w->applyLayoutParameter(size);
}

void Widget::applyLayoutParameter(const Size& parent) {
    const LayoutParameterData& p = *layoutParameter_;
    // The size comes first because the positions below are worked out from it. setContentSize also
    // lays out this widget's own children, which carries a resize down the tree.
    if (p.percentSize) setContentSize(Size(parent.width * p.percentSize->width, parent.height * p.percentSize->height));
    Vec2 pos = getPosition();
    // This position lasts only with A::None; the other alignments replace both coordinates.
    if (p.percentPosition) pos = Vec2(parent.width * p.percentPosition->x, parent.height * p.percentPosition->y);

    // The widget's box, as it sits in the parent, measured from its anchor.
    const Size& s = getContentSize();
    const float w = s.width * getScaleX(), h = s.height * getScaleY();
    const Vec2 a = getAnchorPoint();
    const float left = p.margin.left + a.x * w;
    // The anchor is moved in from the edge by the part of the box beyond it. With a parent 200
    // wide, a margin of 10, a width of 40 and anchor x 0.5, this is 200 - 10 - 20 = 170, so the
    // box spans 150 to 190.
    const float right = parent.width - p.margin.right - (1 - a.x) * w;
    // Margins play no part on a centred axis. With anchor x 0 and a width of 40 in a parent 200
    // wide, this is 100 - 20 = 80, so the box spans 80 to 120.
    const float centreX = parent.width / 2 + (a.x - 0.5f) * w;
    const float bottom = p.margin.bottom + a.y * h;
    const float top = parent.height - p.margin.top - (1 - a.y) * h;
    const float centreY = parent.height / 2 + (a.y - 0.5f) * h;
    using A = LayoutAlign;
    switch (p.align) {
        case A::None:
            break;
        case A::TopLeft:
            pos = Vec2(left, top);
            break;
        case A::Top:
            pos = Vec2(centreX, top);
            break;
        case A::TopRight:
            pos = Vec2(right, top);
            break;
        case A::Left:
            pos = Vec2(left, centreY);
            break;
        case A::Center:
            pos = Vec2(centreX, centreY);
            break;
        case A::Right:
            pos = Vec2(right, centreY);
            break;
        case A::BottomLeft:
            pos = Vec2(left, bottom);
            break;
        case A::Bottom:
            pos = Vec2(centreX, bottom);
            break;
        case A::BottomRight:
            pos = Vec2(right, bottom);
            break;
    }
    setPosition(pos);
}

}  // namespace engine::ui
