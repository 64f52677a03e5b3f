/*
 * Finds the upright box around a transformed rectangle by mapping its four corners and keeping the
 * smallest and largest coordinates.
 */
#include "engine/base/AffineTransform.h"

#include <algorithm>

namespace engine {

Rect AffineTransform::applyToRect(const Rect& r) const {
    const Vec2 corners[4] = {apply({r.getMinX(), r.getMinY()}), apply({r.getMaxX(), r.getMinY()}),
                             apply({r.getMinX(), r.getMaxY()}), apply({r.getMaxX(), r.getMaxY()})};
    // Starting from a corner rather than zero keeps the origin out of the box.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

}  // namespace engine
