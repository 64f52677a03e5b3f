/*
 * Turns transformed rectangles into blended pixels in two stages. forEachSpan bounds the quad,
 * inverts its transform and finds the run of columns to paint in each row; fillRect and
 * drawTexture supply the callback that paints a run. For a texture, drawTexture clamps the region
 * to the picture, turns the modulation into fixed-point factors, picks one drawRow instance for
 * the whole call and gives it a RowJob per row. drawRow tries its cheaper paths before general
 * bilinear sampling, and emit or emitPacked writes the result. Blending works on premultiplied
 * colour, so fillRect multiplies its colour by alpha first.
 */
#include "engine/render/Raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

namespace engine::render {

// Rectangles that do not meet give crossed bounds, such as x0 = 10 and x1 = 5, which empty()
// reports as empty; the bounds are not normalised.
ClipRect ClipRect::intersect(const ClipRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

namespace {

inline unsigned div255(unsigned v) {  // round(v / 255) for v up to 255 * 255
    // Replaces a division with shifts. For 255 * 255 = 65025: adding 128 gives 65153, whose high
    // part is 254, and (65153 + 254) >> 8 is 255.
    v += 128;
    return (v + (v >> 8)) >> 8;
}

// Expects r, g and b already multiplied by a. Additive adds and saturates; Alpha computes source +
// destination * (255 - a) / 255.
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
    // Zero alpha alone is not enough to skip: a premultiplied colour with alpha 0 still adds light
    // to the pixel.
    if (a == 0 && (r | g | b) == 0) return;
    const unsigned inv = 255 - a;
    // The cap matters when a colour channel exceeds its alpha, since the sum could then pass 255
    // and wrap in the byte.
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
    // With no change along the row every column has the value p0, so the span is kept whole or
    // emptied.
    if (dp == 0) {
        if (!(p0 >= lo && p0 < hi)) span.last = span.first - 1;
        return;
    }
    // Clamped so that a near-flat transform cannot push the bounds past what an int holds.
    const double a = std::clamp((lo - p0) / dp, -1e9, 1e9), b = std::clamp((hi - p0) / dp, -1e9, 1e9);
    long first, last;
    if (dp > 0) {
        // Solves for column centres, with lo included and hi excluded, so quads sharing an edge do
        // not both paint a centre on it. With p0 = 0, dp = 1, lo = 2, hi = 5 this gives first =
        // ceil(1.5) = 2 and last = ceil(4.5) - 1 = 4.
        first = static_cast<long>(std::ceil(a - 0.5));
        last = static_cast<long>(std::ceil(b - 0.5)) - 1;
    } else {
        // The value falls along the row, so hi bounds the first column and lo the last. With p0 =
        // 10, dp = -1, lo = 2, hi = 5, a is 8 and b is 5, giving columns 5 to 7.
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
    // Must come before the casts below, because converting an infinity or NaN to int is undefined.
    if (!std::isfinite(box.getMinX()) || !std::isfinite(box.getMaxX()) || !std::isfinite(box.getMinY()) ||
        !std::isfinite(box.getMaxY()))
        return false;
    if (box.getMaxX() < clip.x0 || box.getMinX() > clip.x1 || box.getMaxY() < clip.y0 || box.getMinY() > clip.y1)
        return false;
    x0 = std::max(clip.x0, static_cast<int>(std::floor(box.getMinX())));
    // The far bounds are a pixel generous; narrow() makes the exact decision for each column.
    x1 = std::min(clip.x1, static_cast<int>(std::ceil(box.getMaxX())) + 1);
    y0 = std::max(clip.y0, static_cast<int>(std::floor(box.getMinY())));
    y1 = std::min(clip.y1, static_cast<int>(std::ceil(box.getMaxY())) + 1);
    return x0 < x1 && y0 < y1;
}

// Calls row(y, span, imageToLocal) for every row with pixels inside the quad.
template <typename RowFn>
void forEachSpan(const AffineTransform& toImage, const Rect& local, const ClipRect& clip, RowFn&& row) {
    // Written as !(x > 0) so that NaN sizes are refused too. The invertibility test has to precede
    // inverted() below.
    if (!(local.size.width > 0) || !(local.size.height > 0) || clip.empty() || !toImage.isInvertible()) return;
    // The clip is the only limit on rows and columns, with no comparison against the frame's size,
    // so callers must pass a clip that lies inside the frame.
    int y0, y1, x0, x1;
    if (!rowRange(toImage, local, clip, y0, y1, x0, x1)) return;
    const AffineTransform inv = toImage.inverted();
    for (int y = y0; y < y1; ++y) {
        const double cy = y + 0.5;
        Span span{x0, x1 - 1};
        // Local x at a pixel centre is inv.a * cx + inv.c * cy + inv.tx, so within a row the last
        // two terms are constant and inv.a is the step per column. The next call does the same for
        // local y with inv.b; a pixel must pass both.
        narrow(span, inv.c * cy + inv.tx, inv.a, local.getMinX(), local.getMaxX());
        narrow(span, inv.d * cy + inv.ty, inv.b, local.getMinY(), local.getMaxY());
        // Callbacks can rely on a span of at least one pixel.
        if (span.first <= span.last) row(y, span, inv);
    }
}

// Whether a point lies in the sweep: its clockwise angle from straight up (seen from the centre)
// is below the sweep's, told by the side of the sweep's edge it lies on, without trigonometry.
bool insideCut(const RadialCut& cut, double u, double v) {
    // A reversed sweep is handled by mirroring x about the centre, so the rest of the test only
    // deals with clockwise turns.
    const double dx = cut.reverse ? cut.centre.x - u : u - cut.centre.x, dy = v - cut.centre.y;
    const bool rightHalf = dx > 0 || (dx == 0 && dy > 0);  // angles [0, pi)
    const double c = dy * cut.edgeX - dx * cut.edgeY;      // > 0: before the edge, turning clockwise
    // Up to half a turn the sweep is the overlap of the right half and the side before the edge;
    // beyond that it is their union. For three quarters of a turn the edge is (-1, 0) and c = -dy,
    // so (-1, -1) is inside by c = 1, while (-1, 1) fails both tests.
    return cut.sweep <= 3.14159265358979323846 ? rightHalf && c > 0 : rightHalf || c > 0;
}

}  // namespace

void Canvas::fillRect(const AffineTransform& toImage, const Rect& local, Color4B colour, Blend blend,
                      const ClipRect& clip) {
    if (colour.a == 0 && blend == Blend::Alpha) return;
    const unsigned a = colour.a;
    // Premultiplies the straight colour: 200 at alpha 128 becomes round(25600 / 255) = 100.
    const unsigned r = div255(colour.r * a), g = div255(colour.g * a), b = div255(colour.b * a);
    const std::uint8_t solid[4] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                   static_cast<std::uint8_t>(b), 255};
    forEachSpan(toImage, local, clip, [&](int y, const Span& span, const AffineTransform&) {
        std::uint8_t* d = frame_.pixel(span.first, y);
        // An opaque fill does not depend on what lies beneath, so the pixel is copied without
        // reading the frame.
        if (a == 255 && blend == Blend::Alpha) {
            for (int x = span.first; x <= span.last; ++x, d += 4) std::memcpy(d, solid, 4);
            return;
        }
        for (int x = span.first; x <= span.last; ++x, d += 4) blendPixel(d, r, g, b, a, blend);
    });
}

namespace {

// Modulation factors in 1/65536: premultiplied colour channels take colour x opacity, alpha opacity.
struct Factors {
    unsigned r, g, b, a;
};

// Stores one premultiplied source pixel, modulated unless Plain.
template <bool Plain, Blend B>
inline void emit(std::uint8_t* d, unsigned r, unsigned g, unsigned b, unsigned a, const Factors& f) {
    if constexpr (!Plain) {
        // A factor of 65536 is exactly 1, and adding 32768 rounds to nearest. The largest product,
        // 255 * 65536, fits in 32 bits with room for the rounding term.
        r = (r * f.r + 32768) >> 16;
        g = (g * f.g + 32768) >> 16;
        b = (b * f.b + 32768) >> 16;
        a = (a * f.a + 32768) >> 16;
    }
    if constexpr (B == Blend::Additive) {
        d[0] = static_cast<std::uint8_t>(std::min(255u, d[0] + r));
        d[1] = static_cast<std::uint8_t>(std::min(255u, d[1] + g));
        d[2] = static_cast<std::uint8_t>(std::min(255u, d[2] + b));
        d[3] = static_cast<std::uint8_t>(std::min(255u, d[3] + a));
    } else {
        if (a == 255) {
            d[0] = static_cast<std::uint8_t>(r), d[1] = static_cast<std::uint8_t>(g),
            d[2] = static_cast<std::uint8_t>(b);
            d[3] = 255;
        } else if (a != 0 || (r | g | b) != 0) {
            const unsigned inv = 255 - a;
            d[0] = static_cast<std::uint8_t>(std::min(255u, r + div255(d[0] * inv)));
            d[1] = static_cast<std::uint8_t>(std::min(255u, g + div255(d[1] * inv)));
            d[2] = static_cast<std::uint8_t>(std::min(255u, b + div255(d[2] * inv)));
            d[3] = static_cast<std::uint8_t>(std::min(255u, a + div255(d[3] * inv)));
        }
    }
}

static_assert(std::endian::native == std::endian::little, "packed texels keep R in the lowest byte");

// The same for a packed texel (R in the lowest byte, as the bytes lie in memory on our targets).
template <bool Plain, Blend B>
inline void emitPacked(std::uint8_t* d, std::uint32_t t, const Factors& f) {
    // Only an unmodulated alpha draw may decide from the raw texel; otherwise its alpha still has
    // to be scaled or its channels added.
    if constexpr (Plain && B == Blend::Alpha) {
        if ((t >> 24) == 255) {
            std::memcpy(d, &t, 4);
            return;
        }
        if (t == 0) return;
    }
    emit<Plain, B>(d, t & 0xFF, (t >> 8) & 0xFF, (t >> 16) & 0xFF, t >> 24, f);
}

// Bilinear sampling four channels at once: each channel in a 16-bit lane of a 64-bit word, two
// 8-bit-weighted steps (along x, then y) that never overflow a lane.
constexpr std::uint64_t kLanes = 0x00FF00FF00FF00FFull;
// Moves the four bytes of a pixel into separate lanes: 0xAABBCCDD becomes 0x0000AABB0000CCDD, then
// 0x00AA00BB00CC00DD.
inline std::uint64_t spread(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    std::uint64_t e = v;
    e = (e | (e << 16)) & 0x0000FFFF0000FFFFull;
    return (e | (e << 8)) & kLanes;
}
// w runs from 0 to 255 out of 256. A lane reaches at most 255 * 256 + 128 = 65408, below 65536, so
// nothing carries into the next one; the mask drops the bits shifted down from the lane above.
inline std::uint64_t lerpLanes(std::uint64_t a, std::uint64_t b, unsigned w) {
    return ((a * (256 - w) + b * w + 0x0080008000800080ull) >> 8) & kLanes;
}
inline std::uint32_t sampleBilinear(const std::uint8_t* rowA, const std::uint8_t* rowB, std::size_t xa, std::size_t xb,
                                    unsigned wx, unsigned wy) {
    // Inside a flat area the four texels agree: no weighing needed.
    std::uint32_t t00, t10, t01, t11;
    std::memcpy(&t00, rowA + xa, 4);
    std::memcpy(&t10, rowA + xb, 4);
    std::memcpy(&t01, rowB + xa, 4);
    std::memcpy(&t11, rowB + xb, 4);
    if (((t00 ^ t10) | (t00 ^ t01) | (t00 ^ t11)) == 0) return t00;
    std::uint64_t top = spread(rowA + xa);
    if (wx) top = lerpLanes(top, spread(rowA + xb), wx);
    if (wy) {
        std::uint64_t bottom = spread(rowB + xa);
        if (wx) bottom = lerpLanes(bottom, spread(rowB + xb), wx);
        top = lerpLanes(top, bottom, wy);
    }
    // Undoes spread(): the lanes close up to 0x0000AABB0000CCDD and then to the packed 0xAABBCCDD.
    top = (top | (top >> 8)) & 0x0000FFFF0000FFFFull;
    return static_cast<std::uint32_t>((top | (top >> 16)) & 0xFFFFFFFFull);
}

// One row's worth of work. fx and fy are measured from texel centres, so a value with no
// fractional bits lands exactly on a texel and needs no weighing.
struct RowJob {
    std::uint8_t* d;  // first pixel of the span
    int count;
    std::int64_t fx, fy, dfx, dfy;  // 16.16 texel coordinates from the texel centres
    double u, v, du, dv;            // local coordinates, for a radial cut
};

struct Source {
    const std::uint8_t* base;
    std::size_t stride;
    int sx0, sy0, sx1, sy1;  // inclusive texel bounds
    // Null, or one entry per texel of the whole picture, indexed by y * width + x rather than from
    // the region's corner.
    const std::int16_t* runs;
    int width;
};

// The flags are template parameters so the pixel loops carry no tests for them. A cut row goes
// straight to the general loop, because the shortcuts write whole spans.
template <bool Plain, Blend B, bool Cut>
void drawRow(const RowJob& job, const Source& src, const Factors& f, const RadialCut& cut) {
    std::uint8_t* d = job.d;
    std::int64_t fx = job.fx, fy = job.fy;
    const int n = job.count;
    // Texel for pixel, the commonest case: the span steps one texel a pixel along a texel row,
    // sampling at texel centres, inside the region.
    if constexpr (!Cut) {
        if (job.dfx == 65536 && job.dfy == 0 && (fx & 0xFFFF) == 0 && (fy & 0xFFFF) == 0) {
            const int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
            if (ix >= src.sx0 && ix + n - 1 <= src.sx1 && iy >= src.sy0 && iy <= src.sy1) {
                const std::size_t at =
                    static_cast<std::size_t>(iy) * static_cast<std::size_t>(src.width) + static_cast<std::size_t>(ix);
                const std::uint8_t* p = src.base + at * 4;
                if (src.runs) {
                    // Whole runs: opaque ones copied (when nothing modulates), transparent ones skipped.
                    const std::int16_t* run = src.runs + at;
                    for (int i = 0; i < n;) {
                        // An entry is read at whichever texel the span has reached: negative skips
                        // that many texels, positive is an opaque stretch, and zero is blended
                        // singly. Lengths are cut to n - i so a run does not go past the span.
                        const int r = run[i];
                        if (r < 0) {
                            i += std::min(-r, n - i);
                            continue;
                        }
                        if (r > 0 && Plain && B == Blend::Alpha) {
                            const int k = std::min(r, n - i);
                            std::memcpy(d + static_cast<std::size_t>(i) * 4, p + static_cast<std::size_t>(i) * 4,
                                        static_cast<std::size_t>(k) * 4);
                            i += k;
                            continue;
                        }
                        const std::uint8_t* q = p + static_cast<std::size_t>(i) * 4;
                        emit<Plain, B>(d + static_cast<std::size_t>(i) * 4, q[0], q[1], q[2], q[3], f);
                        ++i;
                    }
                    return;
                }
                for (int i = 0; i < n; ++i, d += 4, p += 4) {
                    if constexpr (Plain && B == Blend::Alpha) {
                        if (p[3] == 255) {
                            std::memcpy(d, p, 4);
                            continue;
                        }
                    }
                    emit<Plain, B>(d, p[0], p[1], p[2], p[3], f);
                }
                return;
            }
        }
        // Along a texel row (no turn): the rows and their weight stay for the whole span.
        if (job.dfy == 0) {
            const int iy = static_cast<int>(fy >> 16);
            // The top eight fraction bits become the weight: 2.75 is 0x2C000 in 16.16, giving row
            // 2 and weight 192 of 256.
            const unsigned wy = static_cast<unsigned>((fy >> 8) & 255);
            // Clamping both rows repeats the region's border texel instead of reading its
            // neighbour.
            const int ya = std::clamp(iy, src.sy0, src.sy1), yb = std::clamp(iy + 1, src.sy0, src.sy1);
            const std::uint8_t* rowA = src.base + static_cast<std::size_t>(ya) * src.stride;
            const std::uint8_t* rowB = src.base + static_cast<std::size_t>(yb) * src.stride;
            // A stretched flat picture (a placeholder, a panel's centre): when every texel the span
            // reads has one value, the span is that value throughout.
            if (job.dfx > 0 && job.dfx <= 65536) {
                const int first = std::clamp(static_cast<int>(fx >> 16), src.sx0, src.sx1);
                // The + 1 covers the right-hand neighbour of the last sample. From 0.5 with a step
                // of 0.25 over 8 pixels the last sample is at 2.25, so texels 0 to 3 are checked.
                const int last = std::clamp(static_cast<int>((fx + job.dfx * (n - 1)) >> 16) + 1, src.sx0, src.sx1);
                std::uint32_t value;
                std::memcpy(&value, rowA + static_cast<std::size_t>(first) * 4, 4);
                bool flat = true;
                for (int x = first; flat && x <= last; ++x) {
                    std::uint32_t a, b;
                    std::memcpy(&a, rowA + static_cast<std::size_t>(x) * 4, 4);
                    std::memcpy(&b, rowB + static_cast<std::size_t>(x) * 4, 4);
                    flat = a == value && b == value;
                }
                if (flat) {
                    for (int i = 0; i < n; ++i, d += 4) emitPacked<Plain, B>(d, value, f);
                    return;
                }
            }
            for (int i = 0; i < n; ++i, d += 4, fx += job.dfx) {
                const int ix = static_cast<int>(fx >> 16);
                const unsigned wx = static_cast<unsigned>((fx >> 8) & 255);
                const std::size_t xa = static_cast<std::size_t>(std::clamp(ix, src.sx0, src.sx1)) * 4;
                const std::size_t xb = static_cast<std::size_t>(std::clamp(ix + 1, src.sx0, src.sx1)) * 4;
                emitPacked<Plain, B>(d, sampleBilinear(rowA, rowB, xa, xb, wx, wy), f);
            }
            return;
        }
    }
    double u = job.u, v = job.v;
    for (int i = 0; i < n; ++i, d += 4, fx += job.dfx, fy += job.dfy) {
        if constexpr (Cut) {
            const bool in = insideCut(cut, u, v);
            // The local position must advance before the skip, or every later pixel in the row
            // would be tested at the wrong place.
            u += job.du;
            v += job.dv;
            if (!in) continue;
        }
        // The shift rounds down for negative coordinates too: -0.25 gives texel -1 with weight
        // 192, and clamping then takes both neighbours from the border.
        const int ix = static_cast<int>(fx >> 16), iy = static_cast<int>(fy >> 16);
        const unsigned wx = static_cast<unsigned>((fx >> 8) & 255), wy = static_cast<unsigned>((fy >> 8) & 255);
        const std::size_t xa = static_cast<std::size_t>(std::clamp(ix, src.sx0, src.sx1)) * 4;
        const std::size_t xb = static_cast<std::size_t>(std::clamp(ix + 1, src.sx0, src.sx1)) * 4;
        const std::uint8_t* rowA = src.base + static_cast<std::size_t>(std::clamp(iy, src.sy0, src.sy1)) * src.stride;
        const std::uint8_t* rowB =
            src.base + static_cast<std::size_t>(std::clamp(iy + 1, src.sy0, src.sy1)) * src.stride;
        emitPacked<Plain, B>(d, sampleBilinear(rowA, rowB, xa, xb, wx, wy), f);
    }
}

using RowFn = void (*)(const RowJob&, const Source&, const Factors&, const RadialCut&);

template <bool Plain, Blend B>
RowFn pickCut(bool cut) {
    return cut ? &drawRow<Plain, B, true> : &drawRow<Plain, B, false>;
}

// Turns the run-time choices into one of eight drawRow instances, so the choice is made once per
// draw instead of per pixel.
RowFn pickRow(bool plain, Blend blend, bool cut) {
    if (blend == Blend::Additive)
        return plain ? pickCut<true, Blend::Additive>(cut) : pickCut<false, Blend::Additive>(cut);
    return plain ? pickCut<true, Blend::Alpha>(cut) : pickCut<false, Blend::Alpha>(cut);
}

}  // namespace

void Canvas::drawTexture(const AffineTransform& toImage, const Rect& local, const AffineTransform& localToTexel,
                         const TextureRegion& texture, Modulate modulate, Blend blend, const ClipRect& clip,
                         const RadialCut& cut) {
    if (!texture.pixels || texture.pixels->rgba.empty()) return;
    if (modulate.a == 0 && blend == Blend::Alpha) return;
    const Image& tex = *texture.pixels;
    // Trims the requested region to the picture and changes its exclusive upper bounds to
    // inclusive ones, as the clamps in drawRow expect.
    Source src{tex.rgba.data(),
               static_cast<std::size_t>(tex.width) * 4,
               std::max(0, texture.sx0),
               std::max(0, texture.sy0),
               std::min(tex.width, texture.sx1) - 1,
               std::min(tex.height, texture.sy1) - 1,
               texture.runs,
               tex.width};
    if (src.sx0 > src.sx1 || src.sy0 > src.sy1) return;
    // Colour and opacity are folded into one factor. At 255 each the numerator is 65025 * 65536 +
    // 32512, which still fits in 32 unsigned bits and divides to exactly 65536.
    const Factors f{(modulate.r * modulate.a * 65536u + 32512) / 65025,
                    (modulate.g * modulate.a * 65536u + 32512) / 65025,
                    (modulate.b * modulate.a * 65536u + 32512) / 65025, (modulate.a * 65536u + 127) / 255};
    const RowFn row = pickRow(modulate.identity(), blend, cut.enabled);

    forEachSpan(toImage, local, clip, [&](int y, const Span& span, const AffineTransform& inv) {
        const double cy = y + 0.5, cx = span.first + 0.5;
        // Image point -> local -> texel, one affine map along the row.
        const double u0 = inv.a * cx + inv.c * cy + inv.tx, v0 = inv.b * cx + inv.d * cy + inv.ty;
        const double tx = localToTexel.a * u0 + localToTexel.c * v0 + localToTexel.tx;
        const double ty = localToTexel.b * u0 + localToTexel.d * v0 + localToTexel.ty;
        // The texel step for one pixel to the right, found by passing the inverse's x step through
        // localToTexel; it is the same for every row.
        const double dtx = localToTexel.a * inv.a + localToTexel.c * inv.b;
        const double dty = localToTexel.b * inv.a + localToTexel.d * inv.b;
        // The clamp keeps the scaled value near 6.6e13 at most, well within 64 bits.
        auto fixed = [](double v) { return std::llround(std::clamp(v, -1e9, 1e9) * 65536.0); };
        // Subtracting half a texel moves centres from i + 0.5 to whole numbers, so a sample at 3.5
        // becomes exactly 3.0 and can take the texel-for-pixel path.
        RowJob job{frame_.pixel(span.first, y),
                   span.last - span.first + 1,
                   fixed(tx - 0.5),
                   fixed(ty - 0.5),
                   fixed(dtx),
                   fixed(dty),
                   u0,
                   v0,
                   inv.a,
                   inv.b};
        row(job, src, f, cut);
    });
}

}  // namespace engine::render
