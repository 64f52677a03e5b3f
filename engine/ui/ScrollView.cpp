/*
 * Scrolls content by moving one inner container inside a clipping view; children added to the view
 * go into that container, which init must have created first. Drags, timed scrolls and throws all
 * end in setInnerContainerPosition. When a drag ends, handleRelease chooses between a spring back
 * and a throw, and update then advances it frame by frame. Positions have y growing upwards, so
 * the container's lowest y shows its top and y = 0 shows its bottom.
 */
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Touch.h"

namespace engine::ui {
namespace {

constexpr float kEpsilon = 1e-3f;
constexpr double kSpeedWindow = 0.1;        // a release's speed is that of the last 0.1 s of the drag
constexpr double kShortestSpan = 1.0 / 30;  // moves that came within one frame count as one frame
constexpr float kSlowestThrow = 10.0f;      // px/s: a slower throw stops
constexpr float kThrowHalfLife = 0.5f;      // the speed falls to a tenth every 0.5 s

bool hasVertical(ScrollView::Direction d) {
    return d == ScrollView::Direction::VERTICAL || d == ScrollView::Direction::BOTH;
}
bool hasHorizontal(ScrollView::Direction d) {
    return d == ScrollView::Direction::HORIZONTAL || d == ScrollView::Direction::BOTH;
}

}  // namespace

ScrollView::~ScrollView() = default;

bool ScrollView::init() {
    if (!Layout::init()) return false;
    setClippingEnabled(true);
    setTouchEnabled(true);
    inner_ = Layout::create();
    inner_->setAnchorPoint(Vec2(0, 0));
    // Added through Node, because this class's own addChild would by now put the container inside
    // itself.
    Node::addChild(inner_, 0);
    scheduleUpdate();
    return true;
}

void ScrollView::onEnter() {
    Layout::onEnter();
    if (!isUpdateScheduled()) scheduleUpdate();
}

// --- children go into the inner container ----------------------------------------------------

void ScrollView::addChild(Node* child, int localZOrder) {
    if (inner_)
        inner_->addChild(child, localZOrder);
    else
        Node::addChild(child, localZOrder);
}

void ScrollView::removeChild(Node* child, bool cleanup) {
    // The container itself cannot be removed this way, as the scrolling code reads it without a
    // check.
    if (!child || child == inner_) return;
    if (child->getParent() == inner_)
        inner_->removeChild(child, cleanup);
    else
        Node::removeChild(child, cleanup);
}

void ScrollView::removeAllChildrenWithCleanup(bool cleanup) {
    if (inner_) inner_->removeAllChildrenWithCleanup(cleanup);
}

// --- the inner container ----------------------------------------------------------------------

const Size& ScrollView::getInnerContainerSize() const { return inner_->getContentSize(); }
const Vec2& ScrollView::getInnerContainerPosition() const { return inner_->getPosition(); }

void ScrollView::setInnerContainerPosition(const Vec2& position) {
    if (position == inner_->getPosition()) return;
    inner_->setPosition(position);
    fire(EventType::CONTAINER_MOVED);
}

void ScrollView::moveTo(const Vec2& position) { setInnerContainerPosition(position); }

void ScrollView::setInnerContainerSize(const Size& size) {
    const Size view = getContentSize();
    const Vec2 pos = inner_->getPosition();
    // The gap between the two top edges is kept across the resize. A view 100 high with a
    // container 300 high at y = -200 has a gap of 0; growing the container to 400 gives y = 100 -
    // 0 - 400 = -300, so the top still shows.
    const float fromTop = view.height - (pos.y + inner_->getContentSize().height);
    const Size fitted(std::max(size.width, view.width), std::max(size.height, view.height));
    inner_->setContentSize(fitted);
    moveTo(clampToRange(Vec2(pos.x, view.height - fromTop - fitted.height)));
}

void ScrollView::onSizeChanged() {
    Layout::onSizeChanged();
    if (!inner_) return;
    // The view changed size: the container's top keeps its distance from the view's top.
    const Size view = getContentSize();
    const Size old = inner_->getContentSize();
    const Vec2 pos = inner_->getPosition();
    // viewHeight_ still holds the old height here, while getContentSize gives the new one, so it
    // must be read before it is updated.
    const float fromTop = viewHeight_ - (pos.y + old.height);
    viewHeight_ = view.height;
    const Size fitted(std::max(old.width, view.width), std::max(old.height, view.height));
    inner_->setContentSize(fitted);
    moveTo(clampToRange(Vec2(pos.x, view.height - fromTop - fitted.height)));
}

// The position that shows the container's right and top edges. The cap at 0 keeps the lower bound
// from passing the upper one, which std::clamp in clampToRange requires.
Vec2 ScrollView::minPosition() const {
    const Size view = getContentSize();
    const Size inner = inner_->getContentSize();
    return {std::min(0.0f, view.width - inner.width), std::min(0.0f, view.height - inner.height)};
}

Vec2 ScrollView::maxPosition() const { return {0, 0}; }

Vec2 ScrollView::clampToRange(const Vec2& p) const {
    const Vec2 lo = minPosition(), hi = maxPosition();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y)};
}

// --- events ---------------------------------------------------------------------------------------

void ScrollView::fire(EventType type) {
    if (!eventCallback_) return;
    // A copy runs, so the listener may replace itself meanwhile.
    const ccScrollViewCallback callback = eventCallback_;
    retain();
    callback(this, type);
    release();
}

// Positions past an end count as being at it. When the container is no larger than the view, both
// ends match and both events are sent.
void ScrollView::reportEnds() {
    const Vec2 pos = inner_->getPosition();
    const Vec2 lo = minPosition(), hi = maxPosition();
    if (hasVertical(direction_)) {
        if (pos.y <= lo.y + kEpsilon) fire(EventType::SCROLL_TO_TOP);
        if (pos.y >= hi.y - kEpsilon) fire(EventType::SCROLL_TO_BOTTOM);
    }
    if (hasHorizontal(direction_)) {
        if (pos.x >= hi.x - kEpsilon) fire(EventType::SCROLL_TO_LEFT);
        if (pos.x <= lo.x + kEpsilon) fire(EventType::SCROLL_TO_RIGHT);
    }
}

// --- jumps and auto scrolls --------------------------------------------------------------------

void ScrollView::jumpToTop() { moveTo(Vec2(getInnerContainerPosition().x, minPosition().y)); }
void ScrollView::jumpToBottom() { moveTo(Vec2(getInnerContainerPosition().x, maxPosition().y)); }
void ScrollView::jumpToLeft() { moveTo(Vec2(maxPosition().x, getInnerContainerPosition().y)); }
void ScrollView::jumpToRight() { moveTo(Vec2(minPosition().x, getInnerContainerPosition().y)); }

void ScrollView::scrollToTop(float time, bool attenuated) {
    startAutoScroll(Vec2(getInnerContainerPosition().x, minPosition().y), time, attenuated);
}
void ScrollView::scrollToBottom(float time, bool attenuated) {
    startAutoScroll(Vec2(getInnerContainerPosition().x, maxPosition().y), time, attenuated);
}
void ScrollView::scrollToLeft(float time, bool attenuated) {
    startAutoScroll(Vec2(maxPosition().x, getInnerContainerPosition().y), time, attenuated);
}
void ScrollView::scrollToRight(float time, bool attenuated) {
    startAutoScroll(Vec2(minPosition().x, getInnerContainerPosition().y), time, attenuated);
}

// Only records the scroll; update moves the container, so even a time of 0 lands on the next
// update. A throw left set would resume once the scroll was over.
void ScrollView::startAutoScroll(const Vec2& target, float time, bool attenuated) {
    throwing_ = false;
    autoScrolling_ = true;
    autoStart_ = getInnerContainerPosition();
    autoTarget_ = target;
    autoTime_ = std::max(0.0f, time);
    autoElapsed_ = 0;
    autoAttenuated_ = attenuated;
}

// Stops in place and silently: neither AUTOSCROLL_ENDED nor onAutoScrollEnded follows.
void ScrollView::stopAutoScroll() {
    autoScrolling_ = false;
    bouncingBack_ = false;
    throwing_ = false;
}

// Advances one motion at a time, a timed scroll before a throw. time_ is the clock that stamps the
// drag samples.
void ScrollView::update(float dt) {
    Layout::update(dt);
    time_ += dt;
    if (autoScrolling_) {
        autoElapsed_ += dt;
        const double t = autoTime_ > 0 ? std::min(1.0, autoElapsed_ / autoTime_) : 1.0;
        if (t >= 1.0) {
            // The flags drop before the events, so a scroll started by a listener is not cancelled
            // here.
            autoScrolling_ = false;
            bouncingBack_ = false;
            moveTo(autoTarget_);
            fire(EventType::SCROLLING);
            reportEnds();
            fire(EventType::AUTOSCROLL_ENDED);
            onAutoScrollEnded();
            return;
        }
        // Eases out: t = 0.5 gives 1 - 0.125 = 0.875 of the way.
        const double e = autoAttenuated_ ? 1.0 - std::pow(1.0 - t, 3.0) : t;
        moveTo(autoStart_ + (autoTarget_ - autoStart_) * static_cast<float>(e));
        fire(EventType::SCROLLING);
    } else if (throwing_) {
        const Vec2 next = getInnerContainerPosition() + velocity_ * dt;
        // Decay follows elapsed time, not the number of frames: two steps of 0.25 s scale by about
        // 0.316 each, the same tenth as one step of 0.5 s.
        velocity_ = velocity_ * static_cast<float>(std::pow(0.1, dt / kThrowHalfLife));
        const Vec2 inRange = clampToRange(next);
        if (next != inRange) {
            throwing_ = false;
            // With bounce, the container is left past the end for handleRelease to find, and
            // AUTOSCROLL_ENDED waits until the spring back finishes.
            if (bounce_) {
                moveTo(next);
                fire(EventType::SCROLLING);
                handleRelease();  // springs back from past the end
            } else {
                moveTo(inRange);
                fire(EventType::SCROLLING);
                reportEnds();
                fire(EventType::AUTOSCROLL_ENDED);
            }
            return;
        }
        moveTo(next);
        fire(EventType::SCROLLING);
        if (velocity_.length() < kSlowestThrow) {
            throwing_ = false;
            reportEnds();
            fire(EventType::AUTOSCROLL_ENDED);
        }
    }
}

// --- dragging --------------------------------------------------------------------------------------

Vec2 ScrollView::restrict(const Vec2& delta) const {
    return {hasHorizontal(direction_) ? delta.x : 0.0f, hasVertical(direction_) ? delta.y : 0.0f};
}

void ScrollView::scrollBy(const Vec2& delta) {
    const Vec2 d = restrict(delta);
    if (d == Vec2()) return;
    const Vec2 pos = getInnerContainerPosition();
    Vec2 target = pos + d;
    if (bounce_) {
        // Past the range by at most one view's extent.
        const Size view = getContentSize();
        // With a range of -200 to 0 and a view of 100, the container can reach -300 to 100.
        const Vec2 lo = minPosition(), hi = maxPosition();
        target.x = std::clamp(target.x, lo.x - view.width, hi.x + view.width);
        target.y = std::clamp(target.y, lo.y - view.height, hi.y + view.height);
    } else {
        target = clampToRange(target);
    }
    if (target == pos) return;
    // SCROLLING_BEGAN waits for the first step that moves the container, so a plain tap sends
    // neither it nor SCROLLING_ENDED.
    if (dragging_ && !dragMoved_) {
        dragMoved_ = true;
        fire(EventType::SCROLLING_BEGAN);
    }
    moveTo(target);
    fire(EventType::SCROLLING);
    reportEnds();
}

bool ScrollView::onTouchBegan(Touch* touch, Event* event) {
    if (!Layout::onTouchBegan(touch, event)) return false;
    stopAutoScroll();
    dragging_ = true;
    dragMoved_ = false;
    samples_.clear();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event* event) {
    // Held for the whole handler, because members are read after listeners have run and one of
    // them may release the view.
    retain();
    Layout::onTouchMoved(touch, event);
    if (dragging_) {
        const Vec2 step = restrict(touch->getLocation() - touch->getPreviousLocation());
        // time_ moves on only in update, so steps between two frames share one time. The step
        // counts in full even when scrollBy is held at the edge.
        samples_.push_back({time_, step});
        scrollBy(step);
    }
    release();
}

void ScrollView::onTouchEnded(Touch* touch, Event* event) {
    retain();
    Layout::onTouchEnded(touch, event);
    if (dragging_) {
        dragging_ = false;
        if (dragMoved_) fire(EventType::SCROLLING_ENDED);
        dragMoved_ = false;
        // Runs before the samples are cleared, since it takes the throw's speed from them.
        handleRelease();
        samples_.clear();
    }
    release();
}

void ScrollView::onTouchCancelled(Touch* touch, Event* event) {
    retain();
    Layout::onTouchCancelled(touch, event);
    if (dragging_) {
        dragging_ = false;
        if (dragMoved_) fire(EventType::SCROLLING_ENDED);
        dragMoved_ = false;
        // Cleared first, so a cancelled drag can spring back but not throw.
        samples_.clear();
        handleRelease();
    }
    release();
}

// Serves both the end of a drag and a throw that ran past an end. Out of range it springs back;
// otherwise a quick enough drag becomes a throw.
void ScrollView::handleRelease() {
    const Vec2 pos = getInnerContainerPosition();
    const Vec2 inRange = clampToRange(pos);
    if (pos != inRange) {
        const Vec2 lo = minPosition(), hi = maxPosition();
        if (pos.y < lo.y) fire(EventType::BOUNCE_TOP);
        if (pos.y > hi.y) fire(EventType::BOUNCE_BOTTOM);
        if (pos.x > hi.x) fire(EventType::BOUNCE_LEFT);
        if (pos.x < lo.x) fire(EventType::BOUNCE_RIGHT);
        bouncingBack_ = true;
        startAutoScroll(inRange, kBounceBackTime, true);
        return;
    }
    if (!inertia_ || samples_.empty()) return;
    Vec2 sum;
    double oldest = time_;
    for (const Sample& s : samples_) {
        // A finger that rests longer than the window before lifting leaves no step to count, so
        // the speed is 0.
        if (s.time + kSpeedWindow < time_) continue;
        sum += s.delta;
        oldest = std::min(oldest, s.time);
    }
    // 30 px over the last 0.05 s gives 600 px/s. When the steps share the current time the span is
    // 0, and the floor avoids dividing by it: 10 px then gives 300 px/s.
    const double span = std::max(time_ - oldest, kShortestSpan);
    velocity_ = sum / static_cast<float>(span);
    if (velocity_.length() >= kSlowestThrow) throwing_ = true;
}

}  // namespace engine::ui
