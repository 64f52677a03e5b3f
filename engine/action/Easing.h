#pragma once

#include "engine/action/Action.h"

// Easing: an interval action whose inner action runs on a reshaped time curve. Every curve starts
// at exactly 0 and ends at exactly 1; "back" and "elastic" curves overshoot in between.
//   EaseIn(rate) t^rate, EaseOut(rate) t^(1/rate), EaseInOut(rate) (t^rate on each half);
//   EaseSine*, EaseExponential*, EaseBack* (overshoot 1.70158), EaseElastic*(period, 0.3 by
//   default), EaseBounce*, each in In, Out and InOut forms.
namespace engine {

enum class EaseCurve {
    In,
    Out,
    InOut,
    SineIn,
    SineOut,
    SineInOut,
    ExponentialIn,
    ExponentialOut,
    ExponentialInOut,
    BackIn,
    BackOut,
    BackInOut,
    ElasticIn,
    ElasticOut,
    ElasticInOut,
    BounceIn,
    BounceOut,
    BounceInOut,
};

// The curve at t (0..1); `parameter` is the rate of In/Out/InOut and the period of the elastic
// curves (0 picks the default).
float easeValue(EaseCurve curve, float t, float parameter);

class ActionEase : public ActionInterval {
public:
    ~ActionEase() override;

    ActionEase* clone() const override;
    ActionEase* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

    ActionInterval* getInnerAction() const { return inner_; }
    EaseCurve getCurve() const { return curve_; }
    float getParameter() const { return parameter_; }

    [[nodiscard]] static ActionEase* create(EaseCurve curve, ActionInterval* action, float parameter = 0.0f);

protected:
    ActionEase() = default;
    [[nodiscard]] bool initWithAction(EaseCurve curve, ActionInterval* action, float parameter);

private:
    ActionInterval* inner_ = nullptr;
    EaseCurve curve_ = EaseCurve::In;
    float parameter_ = 0.0f;
};

// One class per curve, so that the game writes EaseIn::create(action, rate),
// EaseSineOut::create(action), EaseElasticOut::create(action, period) ...
template <EaseCurve Curve>
class Ease : public ActionEase {
public:
    [[nodiscard]] static Ease* create(ActionInterval* action, float parameter = 0.0f) {
        auto* ease = new Ease;
        if (!ease->initWithAction(Curve, action, parameter)) {
            delete ease;
            return nullptr;
        }
        ease->autorelease();
        return ease;
    }
};

using EaseIn = Ease<EaseCurve::In>;
using EaseOut = Ease<EaseCurve::Out>;
using EaseInOut = Ease<EaseCurve::InOut>;
using EaseSineIn = Ease<EaseCurve::SineIn>;
using EaseSineOut = Ease<EaseCurve::SineOut>;
using EaseSineInOut = Ease<EaseCurve::SineInOut>;
using EaseExponentialIn = Ease<EaseCurve::ExponentialIn>;
using EaseExponentialOut = Ease<EaseCurve::ExponentialOut>;
using EaseExponentialInOut = Ease<EaseCurve::ExponentialInOut>;
using EaseBackIn = Ease<EaseCurve::BackIn>;
using EaseBackOut = Ease<EaseCurve::BackOut>;
using EaseBackInOut = Ease<EaseCurve::BackInOut>;
using EaseElasticIn = Ease<EaseCurve::ElasticIn>;
using EaseElasticOut = Ease<EaseCurve::ElasticOut>;
using EaseElasticInOut = Ease<EaseCurve::ElasticInOut>;
using EaseBounceIn = Ease<EaseCurve::BounceIn>;
using EaseBounceOut = Ease<EaseCurve::BounceOut>;
using EaseBounceInOut = Ease<EaseCurve::BounceInOut>;

}  // namespace engine
