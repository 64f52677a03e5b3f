#pragma once

#include <cmath>
#include <cstdint>

#include "engine/base/AffineTransform.h"
#include "engine/base/Image.h"
#include "engine/base/Types.h"

// The renderer's rasteriser: fills the pixels whose centres fall inside a transformed rectangle,
// with a constant colour or a bilinear sample of a premultiplied texture, blended over the frame.
// Coordinates given to it are image pixels (x right, y down, row 0 at the top).
namespace engine::render {

enum class Blend { Alpha, Additive };

// A pixel rectangle [x0, x1) x [y0, y1) the drawing stays inside.
struct ClipRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    ClipRect intersect(const ClipRect& o) const;
};

// What multiplies every source pixel: the node's displayed colour and opacity (0-255 each).
struct Modulate {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    bool identity() const { return r == 255 && g == 255 && b == 255 && a == 255; }
};

// A texture region: `pixels` premultiplied RGBA; the sample rectangle [sx0, sx1) x [sy0, sy1) in
// texel units (reads never leave it, so neighbouring frames of a sheet do not bleed in).
// `runs`, when given, are the picture's coverage runs (see Texture2D::getCoverageRuns).
struct TextureRegion {
    const Image* pixels = nullptr;
    int sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
    const std::int16_t* runs = nullptr;
};

// A cut of the quad in its own space: only points inside the sweep are drawn.
struct RadialCut {
    bool enabled = false;
    Vec2 centre;                  // in the quad's local space
    double sweep = 0;             // radians, 0 to 2 pi, clockwise from twelve o'clock
    bool reverse = false;         // counter-clockwise instead
    double edgeX = 0, edgeY = 1;  // the sweep's end direction: (sin sweep, cos sweep)

    void setSweep(double radians) {
        sweep = radians;
        edgeX = std::sin(radians);
        edgeY = std::cos(radians);
    }
};

class Canvas {
public:
    explicit Canvas(Image& frame) : frame_(frame) {}
    Image& image() { return frame_; }

    // Fills the local rectangle `local` mapped by `toImage` (local space to image pixels).
    void fillRect(const AffineTransform& toImage, const Rect& local, Color4B colour, Blend blend, const ClipRect& clip);
    // Draws a texture region onto the local rectangle `local`; `localToTexel` maps local points to
    // texel coordinates (texel centres at i + 0.5).
    void drawTexture(const AffineTransform& toImage, const Rect& local, const AffineTransform& localToTexel,
                     const TextureRegion& texture, Modulate modulate, Blend blend, const ClipRect& clip,
                     const RadialCut& cut = {});

private:
    Image& frame_;
};

}  // namespace engine::render
