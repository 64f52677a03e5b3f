/*
 * Scrolls a list vertically, keeps a thumb in step with it and tells taps from drags. create()
 * runs setting() first, which attaches the view to its background, because createScrollBar() draws
 * into the view's parent. From then on scroll events lead to refreshScrollBar(), while the touch
 * handlers record the start and current points that isButtonAvailable() compares.
 */
#include "game/widgets/MyScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/input/Touch.h"
#include "engine/ui/ImageView.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/widgets/ScrollViewInner.h"

engine::Vec2 MyScrollView::none() {
    // lowest() is the most negative float, whereas min() would be the smallest positive one.
    // Between touches both points hold this value, so their difference is 0 and
    // isButtonAvailable() answers true.
    const float lowest = std::numeric_limits<float>::lowest();
    return {lowest, lowest};
}

MyScrollView* MyScrollView::create(engine::Node* background, engine::Node* inner, const engine::Size& viewSize,
                                   engine::Node* thumb, const engine::Vec2& position) {
    auto* view = engine::createAndInit<MyScrollView>();
    if (view == nullptr) return nullptr;
    view->setting(background, inner, viewSize, position);
    view->setUpScrollBar(thumb);
    return view;
}

MyScrollView* MyScrollView::create(engine::Node* background, engine::Node* inner, const engine::Size& viewSize,
                                   const engine::Vec2& position) {
    auto* view = engine::createAndInit<MyScrollView>();
    if (view == nullptr) return nullptr;
    view->setting(background, inner, viewSize, position);
    view->setUpScrollBar(view->createScrollBar());
    return view;
}

MyScrollView::~MyScrollView() = default;

void MyScrollView::setting(engine::Node* background, engine::Node* inner, const engine::Size& viewSize,
                           const engine::Vec2& position) {
    setAnchorPoint(engine::Vec2(0, 0));
    setBounceEnabled(false);
    setPosition(position);
    setInertiaScrollEnabled(true);
    setScrollBarEnabled(false);
    setDirection(Direction::VERTICAL);
    setInnerContainerSize(inner->getContentSize());
    setContentSize(viewSize);
    background->addChild(this);
    addChild(inner);
    if (auto* list = dynamic_cast<marlotte::ScrollViewInner*>(inner))
        list->adjustLayerToChildren(Direction::VERTICAL, viewSize.height);
}

engine::Node* MyScrollView::createScrollBar() {
    engine::ui::ImageView* frame = Util::createImageWithFrame(Plist::PARTS, "frame.png");
    frame->setScale9Enabled(true);
    frame->setCapInsets(engine::Rect(3, 3, 2, 2));
    // Without this the widget would keep its texture's size and ignore the size set next.
    frame->ignoreContentAdaptWithSize(false);
    frame->setContentSize(engine::Size(16, 266));
    frame->setAnchorPoint(engine::Vec2(0, 0));
    frame->setPosition(507, 11);
    frame->setColor(engine::Color3B(78, 241, 48));
    frame->setCascadeColorEnabled(true);
    frame->setCascadeOpacityEnabled(true);
    if (getParent() != nullptr) getParent()->addChild(frame);

    engine::ui::ImageView* thumb = Util::createImageWithFrame(Plist::PARTS, "white.png");
    thumb->setScale9Enabled(true);
    thumb->setCapInsets(engine::Rect(1, 1, 6, 6));
    thumb->ignoreContentAdaptWithSize(false);
    thumb->setContentSize(engine::Size(8, 258));
    thumb->setAnchorPoint(engine::Vec2(0.5f, 1));
    thumb->setPosition(8, frame->getContentSize().height);
    frame->addChild(thumb);
    return thumb;
}

void MyScrollView::setUpScrollBar(engine::Node* thumb) {
    if (thumb == nullptr) return;
    // With the anchor on the top edge, the position sets the thumb's top and scaling shortens it
    // from below.
    thumb->setAnchorPoint(engine::Vec2(0.5f, 1));
    // The listener keeps a plain pointer, so the thumb must live as long as scroll events can
    // arrive.
    addEventListener([this, thumb](engine::Ref*, EventType) { refreshScrollBar(thumb); });
    refreshScrollBar(thumb);
}

void MyScrollView::refreshScrollBar(engine::Node* thumb) {
    const engine::Node* frame = thumb->getParent();
    if (frame == nullptr) return;
    const float a = frame->getContentSize().height;
    const float b = getInnerContainerSize().height;
    const float h = thumb->getContentSize().height;
    if (b - a <= 0) {
        // Everything fits (this also keeps the divisions below away from a zero or negative span).
        setBounceEnabled(false);
        // An earlier refresh may have shortened the thumb, so a list that now fits needs the full
        // scale back.
        thumb->setScaleY(1);
        thumb->setPositionY(a - 4);
        return;
    }
    setBounceEnabled(true);
    const float visible = std::min(a / b, 1.0f);
    // 0 at the top of the list and 1 at the bottom, for a view as tall as the frame: with a = 266
    // and b = 532, a container y of -266 gives 0 and a y of 0 gives 1.
    const float c = getInnerContainerPosition().y / (b - a) + 1;
    float scale = visible;
    if (c < 0) {
        thumb->setPositionY(a - 4);
        // Pulled past the top, the thumb stays at the upper end and shrinks by the overshoot:
        // visible 0.5 and c -0.1 give 0.4.
        scale = visible + c;
    } else if (c <= 1) {
        // Keeps a margin of 4 at both ends. With a = 266, h = 258 and visible = 0.5, the top edge
        // runs from 262 at c = 0 to 133 at c = 1, where the thumb, 129 long, ends at 4.
        thumb->setPositionY(a - c * (a - 8 - visible * h) - 4);
    } else {
        thumb->setPositionY(4 + h * thumb->getScaleY());
        scale = visible - (c - 1);
    }
    // A long overshoot can take the scale below zero, which would flip the thumb.
    thumb->setScaleY(std::max(scale, 0.0f));
}

bool MyScrollView::isButtonAvailable() {
    // Only vertical distance counts. A refusal sticks: asked at 25 px and again after moving back
    // to 5 px, it answers false both times, until resetTouch().
    if (std::fabs(touchCurrent.y - touchStart.y) < TAP_THRESHOLD) return !touchMovedAway;
    touchMovedAway = true;
    return false;
}

void MyScrollView::resetTouch() {
    touchStart = none();
    touchCurrent = none();
    touchMovedAway = false;
}

bool MyScrollView::onTouchBegan(engine::Touch* touch, engine::Event* event) {
    touchStart = touch->getLocation();
    touchCurrent = touchStart;
    return ScrollView::onTouchBegan(touch, event);
}

void MyScrollView::onTouchMoved(engine::Touch* touch, engine::Event* event) {
    // Recorded even when the move is held back below, so isButtonAvailable() compares the latest
    // point.
    touchCurrent = touch->getLocation();
    // Within the threshold of the touch's start on both axes the list holds still.
    if (std::fabs(touchCurrent.x - touchStart.x) < TAP_THRESHOLD &&
        std::fabs(touchCurrent.y - touchStart.y) < TAP_THRESHOLD)
        return;
    ScrollView::onTouchMoved(touch, event);
}

void MyScrollView::onTouchEnded(engine::Touch* touch, engine::Event* event) {
    // Clears the refusal along with the points, so from here on isButtonAvailable() answers true;
    // a button has to ask before this runs.
    resetTouch();
    ScrollView::onTouchEnded(touch, event);
}

void MyScrollView::onTouchCancelled(engine::Touch* touch, engine::Event* event) {
    // A cancelled touch ends the same way, so the next tap is not refused.
    resetTouch();
    ScrollView::onTouchCancelled(touch, event);
}
