/*
 * Interval actions that move, scale, rotate, fade, tint or blink a node over time. The factories
 * store the wanted change, startWithTarget records the node's current state, and update(t)
 * computes the new state from that record and the progress t. Because values are not accumulated
 * from frame to frame, startWithTarget must run before update. The "To" forms of move, jump and
 * bezier work out their offset at start and then reuse the "By" form's update until t reaches 1.
 */
#include "engine/action/IntervalActions.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {
namespace {

template <typename T>
T* started(T* action, float duration) {
    action->setDuration(duration);
    action->autorelease();
    return action;
}

// Works in float so that a falling channel can have a negative difference, and clamps because an
// easing curve may push t outside 0..1. The fraction is cut off: 0 to 255 at t = 0.5 gives 127.
// Callers therefore set the final value directly at t = 1.
std::uint8_t lerpByte(std::uint8_t from, std::uint8_t to, float t) {
    const float v = static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * t;
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
}

Vec2 cubicBezier(const Vec2& c1, const Vec2& c2, const Vec2& end, float t) {
    // From (0, 0): 3t(1-t)^2 c1 + 3t^2(1-t) c2 + t^3 end.
    const float u = 1.0f - t;
    // The start point is the origin, so its weight is left out. At t = 0.5 the weights are 0.375,
    // 0.375 and 0.125.
    const float b1 = 3.0f * t * u * u, b2 = 3.0f * t * t * u, b3 = t * t * t;
    return {b1 * c1.x + b2 * c2.x + b3 * end.x, b1 * c1.y + b2 * c2.y + b3 * end.y};
}

}  // namespace

DelayTime* DelayTime::create(float duration) { return started(new DelayTime, duration); }

// --- move -------------------------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) {
    auto* action = new MoveBy;
    action->delta_ = delta;
    return started(action, duration);
}

void MoveBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Always computed from start_, so rounding does not build up, but position changes made by others
// during the run are overwritten. From (10, 0) with delta (100, 0), t = 0.25 gives (35, 0).
void MoveBy::update(float t) {
    if (target_) target_->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
    auto* action = new MoveTo;
    action->end_ = position;
    return started(action, duration);
}

// The base call must come first, since it fills start_. The offset is recomputed at each start, so
// the action can run again from another place.
void MoveTo::startWithTarget(Node* target) {
    MoveBy::startWithTarget(target);
    delta_ = end_ - start_;
}

void MoveTo::update(float t) {
    if (!target_) return;
    // Sets the exact end, because start_ + (end_ - start_) can be off by a float rounding error.
    if (t >= 1.0f)
        target_->setPosition(end_);
    else
        MoveBy::update(t);
}

// --- scale ------------------------------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
    auto* action = new ScaleTo;
    action->endX_ = scaleX;
    action->endY_ = scaleY;
    return started(action, duration);
}

void ScaleTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startX_ = target->getScaleX();
    startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
    if (!target_) return;
    if (t >= 1.0f)
        target_->setScale(endX_, endY_);
    else
        target_->setScale(startX_ + (endX_ - startX_) * t, startY_ + (endY_ - startY_) * t);
}

ScaleBy* ScaleBy::create(float duration, float factorX, float factorY) {
    auto* action = new ScaleBy;
    action->factorX_ = factorX;
    action->factorY_ = factorY;
    return started(action, duration);
}

// ScaleTo's start must fill startX_ and startY_ before the end is derived from them. A factor of 2
// on a scale of 1.5 ends at 3, and a second run on the same node would end at 6.
void ScaleBy::startWithTarget(Node* target) {
    ScaleTo::startWithTarget(target);
    endX_ = startX_ * factorX_;
    endY_ = startY_ * factorY_;
}

// --- rotate -----------------------------------------------------------------------------------

RotateTo* RotateTo::create(float duration, float degrees) {
    auto* action = new RotateTo;
    action->end_ = degrees;
    return started(action, duration);
}

// Picks the shorter way round. From 350 to 10 the difference is -340, which becomes +20, so the
// node ends at 370, the same angle as 10. From 10 to 350 it turns by -20 and ends at -10. The
// final number can thus differ from end_ by whole turns.
void RotateTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    // fmod keeps the sign and drops whole turns: 730 becomes 10, so the first update may change
    // the stored number but not the visible angle.
    start_ = std::fmod(target->getRotation(), 360.0f);
    diff_ = std::fmod(end_ - start_, 360.0f);
    if (diff_ > 180.0f) diff_ -= 360.0f;
    if (diff_ < -180.0f) diff_ += 360.0f;
}

void RotateTo::update(float t) {
    if (target_) target_->setRotation(start_ + diff_ * t);
}

RotateBy* RotateBy::create(float duration, float degrees) {
    auto* action = new RotateBy;
    action->delta_ = degrees;
    return started(action, duration);
}

// Unlike RotateTo, neither the start nor the delta is reduced, so 720 degrees makes two full
// turns.
void RotateBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getRotation();
}

void RotateBy::update(float t) {
    if (target_) target_->setRotation(start_ + delta_ * t);
}

// --- fade and tint ------------------------------------------------------------------------------

FadeTo* FadeTo::create(float duration, std::uint8_t opacity) {
    auto* action = new FadeTo;
    action->to_ = opacity;
    return started(action, duration);
}

void FadeTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getOpacity();
}

void FadeTo::update(float t) {
    // The exact target at the end avoids the value lost when lerpByte cuts off the fraction.
    if (target_) target_->setOpacity(t >= 1.0f ? to_ : lerpByte(from_, to_, t));
}

FadeIn* FadeIn::create(float duration) {
    auto* action = new FadeIn;
    action->to_ = 255;
    return started(action, duration);
}

// Fades to 0 over the same duration, whatever opacity this action began from.
FadeTo* FadeIn::reverse() const { return FadeOut::create(duration_); }

FadeOut* FadeOut::create(float duration) {
    auto* action = new FadeOut;
    action->to_ = 0;
    return started(action, duration);
}

// Fades to 255, even if the node was only partly opaque before the fade out.
FadeTo* FadeOut::reverse() const { return FadeIn::create(duration_); }

TintTo* TintTo::create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    auto* action = new TintTo;
    action->to_ = Color3B(red, green, blue);
    return started(action, duration);
}

void TintTo::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintTo::update(float t) {
    if (!target_) return;
    if (t >= 1.0f)
        target_->setColor(to_);
    else
        target_->setColor(
            Color3B(lerpByte(from_.r, to_.r, t), lerpByte(from_.g, to_.g, t), lerpByte(from_.b, to_.b, t)));
}

TintBy* TintBy::create(float duration, int deltaRed, int deltaGreen, int deltaBlue) {
    auto* action = new TintBy;
    action->dr_ = deltaRed;
    action->dg_ = deltaGreen;
    action->db_ = deltaBlue;
    return started(action, duration);
}

void TintBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    from_ = target->getColor();
}

void TintBy::update(float t) {
    if (!target_) return;
    // Deltas are signed and the sum may leave the byte range, so it is clamped rather than
    // wrapped. From 200 with a delta of 100, the channel reaches 255 at t = 0.55 and stays there.
    auto channel = [t](std::uint8_t from, int delta) {
        const float v = static_cast<float>(from) + static_cast<float>(delta) * t;
        return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
    };
    target_->setColor(Color3B(channel(from_.r, dr_), channel(from_.g, dg_), channel(from_.b, db_)));
}

// --- jump and bezier ----------------------------------------------------------------------------

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
    auto* action = new JumpBy;
    action->delta_ = delta;
    action->height_ = height;
    action->jumps_ = jumps;
    return started(action, duration);
}

void JumpBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
}

// Each jump is a parabola 4h * f * (1 - f) that peaks at h when f = 0.5, added to the straight
// path along delta_. With height 50, two jumps and delta_.y 20, t = 0.25 gives f = 0.5 and y = 50
// + 5 = 55. At t = 1 f is 0, so only the delta remains.
void JumpBy::update(float t) {
    if (!target_) return;
    const float frac = std::fmod(t * static_cast<float>(jumps_), 1.0f);
    const float y = height_ * 4.0f * frac * (1.0f - frac) + delta_.y * t;
    const float x = delta_.x * t;
    target_->setPosition(start_ + Vec2(x, y));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
    auto* action = new JumpTo;
    action->end_ = position;
    action->height_ = height;
    action->jumps_ = jumps;
    return started(action, duration);
}

// JumpBy's start records start_, which the offset needs. The end is absolute, so the offset
// depends on where the node is now.
void JumpTo::startWithTarget(Node* target) {
    JumpBy::startWithTarget(target);
    delta_ = end_ - start_;
}

void JumpTo::update(float t) {
    if (!target_) return;
    if (t >= 1.0f)
        target_->setPosition(end_);
    else
        JumpBy::update(t);
}

BezierBy* BezierBy::create(float duration, const BezierConfig& config) {
    auto* action = new BezierBy;
    action->config_ = config;
    return started(action, duration);
}

BezierBy* BezierBy::reverse() const {
    // Back along the same curve: from the end through the control points in reverse order.
    const BezierConfig& c = config_;
    // The points become relative to the old end. Controls (0, 100) and (100, 100) with end (100,
    // 0) turn into (0, 100) and (-100, 100) with end (-100, 0).
    return create(duration_,
                  BezierConfig{c.controlPoint2 - c.endPosition, c.controlPoint1 - c.endPosition, -c.endPosition});
}

void BezierBy::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    start_ = target->getPosition();
    // update reads relative_, not config_, so that BezierTo can put its own offsets there and keep
    // config_ unchanged for later starts.
    relative_ = config_;
}

void BezierBy::update(float t) {
    if (target_)
        target_->setPosition(start_ +
                             cubicBezier(relative_.controlPoint1, relative_.controlPoint2, relative_.endPosition, t));
}

BezierTo* BezierTo::create(float duration, const BezierConfig& config) {
    auto* action = new BezierTo;
    action->config_ = config;
    return started(action, duration);
}

// config_ holds absolute points here. They are turned into offsets from start_, which the base
// call has just set; this also replaces the plain copy the base made in relative_.
void BezierTo::startWithTarget(Node* target) {
    BezierBy::startWithTarget(target);
    relative_ =
        BezierConfig{config_.controlPoint1 - start_, config_.controlPoint2 - start_, config_.endPosition - start_};
}

void BezierTo::update(float t) {
    if (!target_) return;
    if (t >= 1.0f)
        target_->setPosition(config_.endPosition);
    else
        BezierBy::update(t);
}

// --- blink --------------------------------------------------------------------------------------

Blink* Blink::create(float duration, int blinks) {
    auto* action = new Blink;
    // At least one blink, since update divides by this count.
    action->blinks_ = std::max(1, blinks);
    return started(action, duration);
}

void Blink::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    originalVisible_ = target->isVisible();
}

// Splits the time into one slice per blink, hidden in the first half and visible in the second.
// With two blinks a slice is 0.5, so the node is hidden at t = 0.1, shown at 0.3 and hidden again
// at 0.6. The end restores the visibility found at start, so a node that was hidden ends hidden.
void Blink::update(float t) {
    if (!target_) return;
    if (t >= 1.0f) {
        target_->setVisible(originalVisible_);
        return;
    }
    const float slice = 1.0f / static_cast<float>(blinks_);
    const float m = std::fmod(t, slice);
    target_->setVisible(m > slice / 2.0f);
}

// Stopping in a hidden half would otherwise leave the node invisible. The visibility is restored
// before the base stop, while target_ is still at hand.
void Blink::stop() {
    if (target_) target_->setVisible(originalVisible_);
    ActionInterval::stop();
}

}  // namespace engine
