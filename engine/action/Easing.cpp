/*
 * Bends the progress of an inner interval action. ActionEase retains one inner action and takes
 * over its duration; on each update it turns t into easeValue(curve, t, parameter) and hands the
 * result to the inner action's update. easeValue pins both ends and leaves the shape between them
 * to curveAt. Start and stop are forwarded as well, so the inner action's running state follows
 * that of the ease.
 */
#include "engine/action/Easing.h"

#include <cmath>
#include <numbers>

#include "engine/base/Invariant.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBackOvershoot = 1.70158;
constexpr double kDefaultPeriod = 0.3;

// Four parabolas of equal steepness; 7.5625 is 2.75 squared, so the first reaches 1 at t = 1/2.75.
// The later ones dip to 0.75, 0.9375 and 0.984375 and return to 1 where they join, so the curve
// has no jumps.
double bounceOut(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

double curveAt(EaseCurve curve, double t, double p) {
    switch (curve) {
        case EaseCurve::In:
            return std::pow(t, p);
        case EaseCurve::Out:
            return std::pow(t, 1.0 / p);
        case EaseCurve::InOut: {
            const double u = t * 2;
            return u < 1 ? 0.5 * std::pow(u, p) : 1.0 - 0.5 * std::pow(2 - u, p);
        }
        case EaseCurve::SineIn:
            return 1.0 - std::cos(t * kPi / 2);
        case EaseCurve::SineOut:
            return std::sin(t * kPi / 2);
        case EaseCurve::SineInOut:
            return -0.5 * (std::cos(kPi * t) - 1);
        // At t = 0 this gives 2^-10, about 0.001 rather than 0. easeValue answers the two ends
        // itself, so the gap does not reach the action.
        case EaseCurve::ExponentialIn:
            return std::pow(2.0, 10 * (t - 1));
        case EaseCurve::ExponentialOut:
            return 1.0 - std::pow(2.0, -10 * t);
        case EaseCurve::ExponentialInOut:
            return t < 0.5 ? 0.5 * std::pow(2.0, 10 * (2 * t - 1)) : 0.5 * (2 - std::pow(2.0, -10 * (2 * t - 1)));
        // Dips below 0 before rising: t = 0.5 gives 0.25 * (1.35079 - 1.70158), about -0.088.
        case EaseCurve::BackIn: {
            const double s = kBackOvershoot;
            return t * t * ((s + 1) * t - s);
        }
        case EaseCurve::BackOut: {
            const double s = kBackOvershoot, u = t - 1;
            return u * u * ((s + 1) * u + s) + 1;
        }
        case EaseCurve::BackInOut: {
            const double s = kBackOvershoot * 1.525;
            double u = t * 2;
            if (u < 1) return 0.5 * u * u * ((s + 1) * u - s);
            u -= 2;
            return 0.5 * (u * u * ((s + 1) * u + s) + 2);
        }
        // The quarter-period shift makes the sine -1 at u = 0, so the curve arrives at exactly 1
        // when t = 1. A period of 0 or less picks the default.
        case EaseCurve::ElasticIn: {
            const double period = p > 0 ? p : kDefaultPeriod, s = period / 4, u = t - 1;
            return -std::pow(2.0, 10 * u) * std::sin((u - s) * 2 * kPi / period);
        }
        case EaseCurve::ElasticOut: {
            const double period = p > 0 ? p : kDefaultPeriod, s = period / 4;
            return std::pow(2.0, -10 * t) * std::sin((t - s) * 2 * kPi / period) + 1;
        }
        // Both halves give 0.5 at u = 0, so they join without a step.
        case EaseCurve::ElasticInOut: {
            const double period = p > 0 ? p : kDefaultPeriod * 1.5, s = period / 4, u = t * 2 - 1;
            if (u < 0) return -0.5 * std::pow(2.0, 10 * u) * std::sin((u - s) * 2 * kPi / period);
            return 0.5 * std::pow(2.0, -10 * u) * std::sin((u - s) * 2 * kPi / period) + 1;
        }
        case EaseCurve::BounceIn:
            return 1.0 - bounceOut(1 - t);
        case EaseCurve::BounceOut:
            return bounceOut(t);
        case EaseCurve::BounceInOut:
            return t < 0.5 ? 0.5 * (1.0 - bounceOut(1 - 2 * t)) : 0.5 * bounceOut(2 * t - 1) + 0.5;
    }
    // Linear for a value that is not one of the enumerators.
    return t;
}

// The curve that plays this one backwards in time (with the parameter it takes).
EaseCurve reversedCurve(EaseCurve curve) {
    switch (curve) {
        case EaseCurve::SineIn:
            return EaseCurve::SineOut;
        case EaseCurve::SineOut:
            return EaseCurve::SineIn;
        case EaseCurve::ExponentialIn:
            return EaseCurve::ExponentialOut;
        case EaseCurve::ExponentialOut:
            return EaseCurve::ExponentialIn;
        case EaseCurve::BackIn:
            return EaseCurve::BackOut;
        case EaseCurve::BackOut:
            return EaseCurve::BackIn;
        case EaseCurve::ElasticIn:
            return EaseCurve::ElasticOut;
        case EaseCurve::ElasticOut:
            return EaseCurve::ElasticIn;
        case EaseCurve::BounceIn:
            return EaseCurve::BounceOut;
        case EaseCurve::BounceOut:
            return EaseCurve::BounceIn;
        // The InOut forms map to themselves. In and Out also stay as they are, because
        // ActionEase::reverse inverts their rate instead.
        default:
            return curve;
    }
}

bool usesRate(EaseCurve curve) {
    return curve == EaseCurve::In || curve == EaseCurve::Out || curve == EaseCurve::InOut;
}

}  // namespace

float easeValue(EaseCurve curve, float t, float parameter) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    return static_cast<float>(curveAt(curve, static_cast<double>(t), static_cast<double>(parameter)));
}

ActionEase* ActionEase::create(EaseCurve curve, ActionInterval* action, float parameter) {
    auto* ease = new ActionEase;
    if (!ease->initWithAction(curve, action, parameter)) {
        delete ease;
        return nullptr;
    }
    ease->autorelease();
    return ease;
}

// Refuses a null action and one that never ends, since progress from 0 to 1 needs a finite
// duration. Nothing is retained before the checks pass, so create can simply delete the object on
// failure.
bool ActionEase::initWithAction(EaseCurve curve, ActionInterval* action, float parameter) {
    if (!action || action->isForever()) {
        if (action)
            invariantBroken("Ease: needs an interval action that ends");
        else
            log("Ease: needs an interval action that ends");
        return false;
    }
    // A rate of 0, the default parameter, would flatten In and divide by zero in Out; 1 makes the
    // curve linear. ActionEase::reverse also relies on a non-zero rate.
    if (usesRate(curve) && parameter <= 0.0f) parameter = 1.0f;
    action->retain();
    inner_ = action;
    curve_ = curve;
    parameter_ = parameter;
    setDuration(action->getDuration());
    return true;
}

ActionEase::~ActionEase() { releaseAndClear(inner_); }

// The inner action is cloned too, because it holds running state that two eases must not share.
ActionEase* ActionEase::clone() const { return create(curve_, inner_->clone(), parameter_); }

ActionEase* ActionEase::reverse() const {
    ActionInterval* r = inner_->reverse();
    if (!r) return nullptr;
    // In at rate 2 becomes In at rate 0.5, which is the same curve as Out at rate 2. InOut keeps
    // its rate, and the elastic curves keep their period.
    const float parameter = usesRate(curve_) && curve_ != EaseCurve::InOut ? 1.0f / parameter_ : parameter_;
    return create(reversedCurve(curve_), r, parameter);
}

void ActionEase::startWithTarget(Node* target) {
    ActionInterval::startWithTarget(target);
    startChild(inner_);
}

void ActionEase::stop() {
    inner_->stop();
    ActionInterval::stop();
}

// Back and elastic curves can pass values below 0 or above 1 here, so the inner update must cope
// with them.
void ActionEase::update(float t) { inner_->update(easeValue(curve_, t, parameter_)); }

}  // namespace engine
