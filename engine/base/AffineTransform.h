#pragma once

#include "engine/base/Types.h"

// A 2D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty. Kept in double precision so that
// chains of node transforms do not lose accuracy; points go in and come out as floats.
namespace engine {

struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static AffineTransform identity() { return {}; }

    Vec2 apply(const Vec2& p) const {
        return {static_cast<float>(a * p.x + c * p.y + tx), static_cast<float>(b * p.x + d * p.y + ty)};
    }
    // this after `inner`: first `inner`, then this.
    AffineTransform after(const AffineTransform& inner) const {
        return {a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
                b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
    double determinant() const { return a * d - b * c; }
    // A transform that squashes the plane (a zero scale) has no inverse.
    bool isInvertible() const { return determinant() != 0.0; }
    // The inverse; only meaningful when isInvertible().
    AffineTransform inverted() const {
        const double det = determinant();
        return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
    }
    // The axis-aligned box holding the transformed rectangle.
    Rect applyToRect(const Rect& r) const;
};

}  // namespace engine
