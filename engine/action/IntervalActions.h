/*
 * Declares timed actions that wait, move, scale, turn, fade, tint or blink a node. Each create()
 * stores the parameters of one run; startWithTarget() then ties the action to a node, and
 * update(t) sets the property for the progress t. The clone() and reverse() bodies given here
 * build a new action from the stored parameters alone, so state taken from a target does not leak
 * into the copy. Where reverse() returns nullptr, the end value is known but the way back is not,
 * so callers must check for null.
 */
#pragma once

#include <cstdint>

#include "engine/action/Action.h"
#include "engine/base/Types.h"

// Interval actions that change one property of the target over their duration. The "To" actions
// read the start value when they start and end exactly on the value given; the "By" actions add
// to the start value.
namespace engine {

// Declares no startWithTarget() or update() of its own, so its duration is all that matters, and
// reversing it gives a wait of the same length.
class DelayTime : public ActionInterval {
public:
    [[nodiscard]] static DelayTime* create(float duration);
    DelayTime* clone() const override { return create(duration_); }
    DelayTime* reverse() const override { return create(duration_); }
};

class MoveBy : public ActionInterval {
public:
    [[nodiscard]] static MoveBy* create(float duration, const Vec2& delta);
    MoveBy* clone() const override { return create(duration_, delta_); }
    MoveBy* reverse() const override { return create(duration_, -delta_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // Protected because MoveTo builds on this class and adds its own end point.
    Vec2 delta_;
    Vec2 start_;
};

class MoveTo : public MoveBy {
public:
    // Hides MoveBy::create(), which has the same parameters but takes an offset where this one
    // takes a destination. The unqualified create() in clone() therefore makes a MoveTo.
    [[nodiscard]] static MoveTo* create(float duration, const Vec2& position);
    MoveTo* clone() const override { return create(duration_, end_); }
    MoveTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // Kept besides the inherited delta_ because clone() needs the absolute point, and because
    // start plus difference can miss it by a float rounding error.
    Vec2 end_;
};

class ScaleTo : public ActionInterval {
public:
    [[nodiscard]] static ScaleTo* create(float duration, float scale) { return create(duration, scale, scale); }
    [[nodiscard]] static ScaleTo* create(float duration, float scaleX, float scaleY);
    ScaleTo* clone() const override { return create(duration_, endX_, endY_); }
    ScaleTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    float startX_ = 1, startY_ = 1, endX_ = 1, endY_ = 1;
};

// Has no update() of its own, so ScaleTo::update() drives it. The factors must therefore become
// end scales in startWithTarget(), when the target is known.
class ScaleBy : public ScaleTo {
public:
    // Has to be declared again here: the three-argument create() below hides both of ScaleTo's
    // overloads.
    [[nodiscard]] static ScaleBy* create(float duration, float factor) { return create(duration, factor, factor); }
    [[nodiscard]] static ScaleBy* create(float duration, float factorX, float factorY);
    ScaleBy* clone() const override { return create(duration_, factorX_, factorY_); }
    // A multiplication is undone by its reciprocal: a factor of 2 is reversed by 0.5, since 2 *
    // 0.5 = 1.
    ScaleBy* reverse() const override { return create(duration_, 1.0f / factorX_, 1.0f / factorY_); }
    void startWithTarget(Node* target) override;

private:
    // Stored apart from the inherited end scales, so that clone() hands on the factors and not a
    // result that fits one target.
    float factorX_ = 1, factorY_ = 1;
};

// Turns the shorter way to the angle (degrees, clockwise).
class RotateTo : public ActionInterval {
public:
    [[nodiscard]] static RotateTo* create(float duration, float degrees);
    RotateTo* clone() const override { return create(duration_, end_); }
    RotateTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // On the shorter way a turn from 350 to 10 degrees covers +20, not -340. That depends on the
    // angle at the start, so clone() passes on only end_.
    float end_ = 0, start_ = 0, diff_ = 0;
};

class RotateBy : public ActionInterval {
public:
    [[nodiscard]] static RotateBy* create(float duration, float degrees);
    RotateBy* clone() const override { return create(duration_, delta_); }
    RotateBy* reverse() const override { return create(duration_, -delta_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    float delta_ = 0, start_ = 0;
};

class FadeTo : public ActionInterval {
public:
    [[nodiscard]] static FadeTo* create(float duration, std::uint8_t opacity);
    FadeTo* clone() const override { return create(duration_, to_); }
    FadeTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    std::uint8_t to_ = 255, from_ = 255;
};

class FadeIn : public FadeTo {
public:
    // Hides FadeTo's two-argument create(), so an opacity cannot be passed to a FadeIn.
    [[nodiscard]] static FadeIn* create(float duration);
    FadeIn* clone() const override { return create(duration_); }
    // Typed as the common base FadeTo, which leaves room to return another kind of fade than
    // FadeIn.
    FadeTo* reverse() const override;
};

class FadeOut : public FadeTo {
public:
    [[nodiscard]] static FadeOut* create(float duration);
    FadeOut* clone() const override { return create(duration_); }
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    [[nodiscard]] static TintTo* create(float duration, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    // clone() relies on this overload, as to_ is stored as one colour.
    [[nodiscard]] static TintTo* create(float duration, const Color3B& color) {
        return create(duration, color.r, color.g, color.b);
    }
    TintTo* clone() const override { return create(duration_, to_); }
    TintTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Color3B to_, from_;
};

// Adds to each channel (clamped to 0..255).
class TintBy : public ActionInterval {
public:
    [[nodiscard]] static TintBy* create(float duration, int deltaRed, int deltaGreen, int deltaBlue);
    TintBy* clone() const override { return create(duration_, dr_, dg_, db_); }
    TintBy* reverse() const override { return create(duration_, -dr_, -dg_, -db_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    // Signed and wider than a colour byte, so that a channel can be lowered as well as raised and
    // reverse() can negate it.
    int dr_ = 0, dg_ = 0, db_ = 0;
    Color3B from_;
};

// Moves by `delta` in `jumps` hops: y also gets height * 4 * f * (1 - f), f = frac(t * jumps).
class JumpBy : public ActionInterval {
public:
    [[nodiscard]] static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
    JumpBy* clone() const override { return create(duration_, delta_, height_, jumps_); }
    // Only the offset is negated. The height keeps its sign, so the hops of the way back still go
    // upwards.
    JumpBy* reverse() const override { return create(duration_, -delta_, height_, jumps_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    Vec2 delta_, start_;
    // The peak of each hop: with height 40 and 2 jumps, t = 0.25 gives f = 0.5 and 40 * 4 * 0.5 *
    // 0.5 = 40. At t = 0.5 f is 0 and nothing is added.
    float height_ = 0;
    int jumps_ = 1;
};

class JumpTo : public JumpBy {
public:
    [[nodiscard]] static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
    JumpTo* clone() const override { return create(duration_, end_, height_, jumps_); }
    JumpTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;

private:
    Vec2 end_;
};

struct BezierConfig {
    Vec2 controlPoint1;
    Vec2 controlPoint2;
    Vec2 endPosition;
};

// A cubic Bezier curve from the position at the start; the points are relative to that start.
class BezierBy : public ActionInterval {
public:
    [[nodiscard]] static BezierBy* create(float duration, const BezierConfig& config);
    BezierBy* clone() const override { return create(duration_, config_); }
    BezierBy* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float t) override;

protected:
    // clone() reads this copy here and in BezierTo, so it must stay as given, even after relative_
    // has been worked out for a target.
    BezierConfig config_;    // as given
    BezierConfig relative_;  // relative to start_
    Vec2 start_;
};

// The same with absolute points; ends exactly on the end position.
class BezierTo : public BezierBy {
public:
    [[nodiscard]] static BezierTo* create(float duration, const BezierConfig& config);
    BezierTo* clone() const override { return create(duration_, config_); }
    BezierTo* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    void update(float t) override;
};

// Hides and shows the target `blinks` times; its visibility is restored at the end.
class Blink : public ActionInterval {
public:
    [[nodiscard]] static Blink* create(float duration, int blinks);
    Blink* clone() const override { return create(duration_, blinks_); }
    Blink* reverse() const override { return create(duration_, blinks_); }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;

private:
    int blinks_ = 1;
    // Belongs to one run on one target, so clone() and reverse() do not pass it on.
    bool originalVisible_ = true;
};

}  // namespace engine
