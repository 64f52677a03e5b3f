#include "engine/ui/Widget.h"

#include "engine/base/Director.h"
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
        setHighlighted(false);
    }
}

void Widget::registerTouchListener() {
    if (touchListener_) return;
    touchListener_ = EventListenerTouchOneByOne::create();
    touchListener_->retain();
    touchListener_->setSwallowTouches(swallowTouches_);
    touchListener_->onTouchBegan = [this](Touch* t, Event* e) { return onTouchBegan(t, e); };
    touchListener_->onTouchMoved = [this](Touch* t, Event* e) { onTouchMoved(t, e); };
    touchListener_->onTouchEnded = [this](Touch* t, Event* e) { onTouchEnded(t, e); };
    touchListener_->onTouchCancelled = [this](Touch* t, Event* e) { onTouchCancelled(t, e); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touchListener_, this);
}

void Widget::unregisterTouchListener() {
    if (!touchListener_) return;
    // Removing the listener forgets the touches it claimed: the touch in progress is dropped.
    Director::getInstance()->getEventDispatcher()->removeEventListener(touchListener_);
    touchListener_->onTouchBegan = nullptr;
    touchListener_->onTouchMoved = nullptr;
    touchListener_->onTouchEnded = nullptr;
    touchListener_->onTouchCancelled = nullptr;
    releaseAndClear(touchListener_);
}

void Widget::onEnter() {
    Node::onEnter();
    // A clean-up (removal from a parent) removes the listeners of the node; a widget put back into
    // the scene takes touches again.
    if (touchEnabled_ && touchListener_ && !touchListener_->isRegistered()) {
        unregisterTouchListener();
        registerTouchListener();
    }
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
        if (w && w->isClippingEnabled() && !w->hitTest(worldPoint)) return false;
    }
    return true;
}

bool Widget::canTakeTouchAt(const Vec2& worldPoint) const {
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

void Widget::setLayoutParameter(const LayoutParameterData& parameter) { layoutParameter_ = parameter; }

void Widget::doLayout() {
    const Size size = getContentSize();
    std::vector<Node*> children = getChildren();
    for (Node* child : children)
        if (auto* w = dynamic_cast<Widget*>(child); w && w->layoutParameter_) w->applyLayoutParameter(size);
}

void Widget::applyLayoutParameter(const Size& parent) {
    const LayoutParameterData& p = *layoutParameter_;
    if (p.percentSize) setContentSize(Size(parent.width * p.percentSize->width, parent.height * p.percentSize->height));
    Vec2 pos = getPosition();
    if (p.percentPosition) pos = Vec2(parent.width * p.percentPosition->x, parent.height * p.percentPosition->y);

    // The widget's box, as it sits in the parent, measured from its anchor.
    const Size& s = getContentSize();
    const float w = s.width * getScaleX(), h = s.height * getScaleY();
    const Vec2 a = getAnchorPoint();
    const float left = p.margin.left + a.x * w;
    const float right = parent.width - p.margin.right - (1 - a.x) * w;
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
