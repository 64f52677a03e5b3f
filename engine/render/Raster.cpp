#include "engine/render/Raster.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::render {

ClipRect ClipRect::intersect(const ClipRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

namespace {

inline unsigned div255(unsigned v) {  // round(v / 255) for v up to 255 * 255
    v += 128;
    return (v + (v >> 8)) >> 8;
}

inline void blendPixel(std::uint8_t* d, unsigned r, unsigned g, unsigned b, unsigned a, Blend blend) {
    if (blend == Blend::Additive) {
        d[0] = static_cast<std::uint8_t>(std::min(255u, d[0] + r));
        d[1] = static_cast<std::uint8_t>(std::min(255u, d[1] + g));
        d[2] = static_cast<std::uint8_t>(std::min(255u, d[2] + b));
        d[3] = static_cast<std::uint8_t>(std::min(255u, d[3] + a));
        return;
    }
    if (a == 255) {
        d[0] = static_cast<std::uint8_t>(r);
        d[1] = static_cast<std::uint8_t>(g);
        d[2] = static_cast<std::uint8_t>(b);
        d[3] = 255;
        return;
    }
    if (a == 0 && (r | g | b) == 0) return;
    const unsigned inv = 255 - a;
    d[0] = static_cast<std::uint8_t>(std::min(255u, r + div255(d[0] * inv)));
    d[1] = static_cast<std::uint8_t>(std::min(255u, g + div255(d[1] * inv)));
    d[2] = static_cast<std::uint8_t>(std::min(255u, b + div255(d[2] * inv)));
    d[3] = static_cast<std::uint8_t>(std::min(255u, a + div255(d[3] * inv)));
}

// The pixel columns [first, last] of one row whose centres lie inside the quad.
struct Span {
    int first = 0, last = -1;
};

// Narrows `span` to the columns where lo <= p0 + dp * (i + 0.5) < hi.
void narrow(Span& span, double p0, double dp, double lo, double hi) {
    if (span.first > span.last) return;
    if (dp == 0) {
        if (!(p0 >= lo && p0 < hi)) span.last = span.first - 1;
        return;
    }
    double a = (lo - p0) / dp, b = (hi - p0) / dp;
    long first, last;
    if (dp > 0) {
        first = static_cast<long>(std::ceil(a - 0.5));
        last = static_cast<long>(std::ceil(b - 0.5)) - 1;
    } else {
        first = static_cast<long>(std::floor(b - 0.5)) + 1;
        last = static_cast<long>(std::floor(a - 0.5));
    }
    span.first = static_cast<int>(std::max<long>(span.first, first));
    span.last = static_cast<int>(std::min<long>(span.last, last));
}

// The pixel rows the quad may touch, inside the clip.
bool rowRange(const AffineTransform& toImage, const Rect& local, const ClipRect& clip, int& y0, int& y1, int& x0,
              int& x1) {
    const Rect box = toImage.applyToRect(local);
    x0 = std::max(clip.x0, static_cast<int>(std::floor(box.getMinX())));
    x1 = std::min(clip.x1, static_cast<int>(std::ceil(box.getMaxX())) + 1);
    y0 = std::max(clip.y0, static_cast<int>(std::floor(box.getMinY())));
    y1 = std::min(clip.y1, static_cast<int>(std::ceil(box.getMaxY())) + 1);
    return x0 < x1 && y0 < y1;
}

// Calls row(y, span, imageToLocal) for every row with pixels inside the quad.
template <typename RowFn>
void forEachSpan(const AffineTransform& toImage, const Rect& local, const ClipRect& clip, RowFn&& row) {
    if (!(local.size.width > 0) || !(local.size.height > 0) || clip.empty() || !toImage.isInvertible()) return;
    int y0, y1, x0, x1;
    if (!rowRange(toImage, local, clip, y0, y1, x0, x1)) return;
    const AffineTransform inv = toImage.inverted();
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        Span span{x0, x1 - 1};
        narrow(span, inv.c * cy + inv.tx, inv.a, local.getMinX(), local.getMaxX());
        narrow(span, inv.d * cy + inv.ty, inv.b, local.getMinY(), local.getMaxY());
        if (span.first <= span.last) row(y, span, inv);
    }
}

bool insideCut(const RadialCut& cut, double u, double v) {
    const double dx = u - cut.centre.x, dy = v - cut.centre.y;
    double angle = std::atan2(cut.reverse ? -dx : dx, dy);  // clockwise from straight up
    if (angle < 0) angle += 2 * std::numbers::pi;
    return angle < cut.sweep;
}

}  // namespace

void Canvas::fillRect(const AffineTransform& toImage, const Rect& local, Color4B colour, Blend blend,
                      const ClipRect& clip) {
    if (colour.a == 0 && blend == Blend::Alpha) return;
    const unsigned a = colour.a;
    const unsigned r = div255(colour.r * a), g = div255(colour.g * a), b = div255(colour.b * a);
    forEachSpan(toImage, local, clip, [&](int y, const Span& span, const AffineTransform&) {
        std::uint8_t* d = frame_.pixel(span.first, y);
        for (int x = span.first; x <= span.last; ++x, d += 4) blendPixel(d, r, g, b, a, blend);
    });
}

void Canvas::drawTexture(const AffineTransform& toImage, const Rect& local, const AffineTransform& localToTexel,
                         const TextureRegion& texture, Modulate modulate, Blend blend, const ClipRect& clip,
                         const RadialCut& cut) {
    if (!texture.pixels || texture.pixels->rgba.empty()) return;
    if (modulate.a == 0 && blend == Blend::Alpha) return;
    const Image& tex = *texture.pixels;
    const int sx0 = std::max(0, texture.sx0), sy0 = std::max(0, texture.sy0);
    const int sx1 = std::min(tex.width, texture.sx1) - 1, sy1 = std::min(tex.height, texture.sy1) - 1;
    if (sx0 > sx1 || sy0 > sy1) return;
    const std::size_t stride = static_cast<std::size_t>(tex.width) * 4;
    const std::uint8_t* base = tex.rgba.data();

    // Factors in 1/65536: premultiplied colour channels take colour x opacity, alpha takes opacity.
    const bool plain = modulate.identity();
    const unsigned ma = (modulate.a * 65536u + 127) / 255;
    const unsigned mr = (modulate.r * modulate.a * 65536u + 32512) / 65025;
    const unsigned mg = (modulate.g * modulate.a * 65536u + 32512) / 65025;
    const unsigned mb = (modulate.b * modulate.a * 65536u + 32512) / 65025;

    forEachSpan(toImage, local, clip, [&](int y, const Span& span, const AffineTransform& inv) {
        const double cy = y + 0.5, cx = span.first + 0.5;
        // Image point -> local -> texel, as one affine map along the row.
        const double u0 = inv.a * cx + inv.c * cy + inv.tx, v0 = inv.b * cx + inv.d * cy + inv.ty;
        const double tx = localToTexel.a * u0 + localToTexel.c * v0 + localToTexel.tx;
        const double ty = localToTexel.b * u0 + localToTexel.d * v0 + localToTexel.ty;
        const double dtx = localToTexel.a * inv.a + localToTexel.c * inv.b;
        const double dty = localToTexel.b * inv.a + localToTexel.d * inv.b;
        // 16.16 fixed point, measured from the texel centres.
        std::int64_t fx = std::llround((tx - 0.5) * 65536.0), fy = std::llround((ty - 0.5) * 65536.0);
        const std::int64_t dfx = std::llround(dtx * 65536.0), dfy = std::llround(dty * 65536.0);
        std::uint8_t* d = frame_.pixel(span.first, y);
        double u = u0, v = v0;
        for (int x = span.first; x <= span.last; ++x, d += 4, fx += dfx, fy += dfy) {
            if (cut.enabled) {
                const bool in = insideCut(cut, u, v);
                u += inv.a;
                v += inv.b;
                if (!in) continue;
            }
            const int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
            const unsigned wx = static_cast<unsigned>((fx >> 8) & 255), wy = static_cast<unsigned>((fy >> 8) & 255);
            const int xa = std::clamp(ix, sx0, sx1), xb = std::clamp(ix + 1, sx0, sx1);
            const int ya = std::clamp(iy, sy0, sy1), yb = std::clamp(iy + 1, sy0, sy1);
            const std::uint8_t* p00 = base + static_cast<std::size_t>(ya) * stride + static_cast<std::size_t>(xa) * 4;
            unsigned c[4];
            if (wx == 0 && wy == 0) {
                c[0] = p00[0], c[1] = p00[1], c[2] = p00[2], c[3] = p00[3];
            } else {
                const std::uint8_t* p10 = base + static_cast<std::size_t>(ya) * stride + static_cast<std::size_t>(xb) * 4;
                const std::uint8_t* p01 = base + static_cast<std::size_t>(yb) * stride + static_cast<std::size_t>(xa) * 4;
                const std::uint8_t* p11 = base + static_cast<std::size_t>(yb) * stride + static_cast<std::size_t>(xb) * 4;
                const unsigned w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
                for (int k = 0; k < 4; ++k)
                    c[k] = (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 32768) >> 16;
            }
            if (!plain) {
                c[0] = (c[0] * mr + 32768) >> 16;
                c[1] = (c[1] * mg + 32768) >> 16;
                c[2] = (c[2] * mb + 32768) >> 16;
                c[3] = (c[3] * ma + 32768) >> 16;
            }
            blendPixel(d, c[0], c[1], c[2], c[3], blend);
        }
    });
}

}  // namespace engine::render
