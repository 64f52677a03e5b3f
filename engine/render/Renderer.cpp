#include "engine/render/Renderer.h"

#include <algorithm>
#include <cstring>

#include "engine/render/Raster.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/Texture2D.h"

namespace engine::render {

struct Renderer::Impl {
    Image frame;

    void visit(Node* node, const AffineTransform& parent, const ClipRect& clip, Canvas& canvas);
    void drawNode(Node* node, const AffineTransform& toImage, const ClipRect& clip, Canvas& canvas);
};

namespace {

Modulate modulateOf(const Node* node) {
    const Color3B c = node->getDisplayedColor();
    return {c.r, c.g, c.b, node->getDisplayedOpacity()};
}

void drawSprite(const Sprite* sprite, const AffineTransform& toImage, const ClipRect& clip, Canvas& canvas,
                Modulate modulate, const RadialCut& cut = {}, const Rect* limit = nullptr) {
    Texture2D* texture = sprite->getTexture();
    if (!texture) return;
    const Rect& rect = sprite->getTextureRect();
    const Vec2& off = sprite->getOffsetPosition();
    Rect local(off, rect.size);
    if (limit) {
        const float x0 = std::max(local.getMinX(), limit->getMinX()), x1 = std::min(local.getMaxX(), limit->getMaxX());
        const float y0 = std::max(local.getMinY(), limit->getMinY()), y1 = std::min(local.getMaxY(), limit->getMaxY());
        if (x0 >= x1 || y0 >= y1) return;
        local = Rect(x0, y0, x1 - x0, y1 - y0);
    }
    AffineTransform toTexel;
    TextureRegion region{&texture->getPixels(), 0, 0, 0, 0};
    const int rx = static_cast<int>(rect.origin.x), ry = static_cast<int>(rect.origin.y);
    const int rw = static_cast<int>(rect.size.width + 0.5f), rh = static_cast<int>(rect.size.height + 0.5f);
    if (!sprite->isTextureRectRotated()) {
        // Texel x follows local x; texel rows run down while local y runs up.
        toTexel = {1, 0, 0, -1, rect.origin.x - off.x, rect.origin.y + rect.size.height + off.y};
        region.sx0 = rx, region.sy0 = ry, region.sx1 = rx + rw, region.sy1 = ry + rh;
    } else {
        // Stored turned a quarter clockwise: texel x follows local y, texel y follows local x.
        toTexel = {0, 1, 1, 0, rect.origin.x - off.y, rect.origin.y - off.x};
        region.sx0 = rx, region.sy0 = ry, region.sx1 = rx + rh, region.sy1 = ry + rw;
    }
    canvas.drawTexture(toImage, local, toTexel, region, modulate,
                       sprite->isAdditiveBlending() ? Blend::Additive : Blend::Alpha, clip, cut);
}

// The part of the sprite a progress timer uncovers: a bar grows from the midpoint, the radial sweep
// turns clockwise from twelve o'clock (counter-clockwise reversed) about it.
void drawProgressTimer(const ProgressTimer* timer, const AffineTransform& toImage, const ClipRect& clip,
                       Canvas& canvas) {
    const Sprite* sprite = timer->getSprite();
    if (!sprite || timer->getPercentage() <= 0) return;
    const Size size = timer->getContentSize();
    const Vec2 mid = timer->getMidpoint();
    const double alpha = timer->getPercentage() / 100.0;
    if (timer->getType() == ProgressTimer::Type::Radial) {
        RadialCut cut;
        cut.enabled = alpha < 1.0;
        cut.centre = Vec2(mid.x * size.width, mid.y * size.height);
        cut.sweep = alpha * 2 * 3.14159265358979323846;
        cut.reverse = timer->isReverseDirection();
        drawSprite(sprite, toImage, clip, canvas, modulateOf(timer), cut);
        return;
    }
    const Vec2 rate = timer->getBarChangeRate();
    double lo[2], hi[2];
    const double m[2] = {mid.x, mid.y}, r[2] = {rate.x, rate.y};
    for (int axis = 0; axis < 2; ++axis) {
        const double half = ((1.0 - r[axis]) + alpha * r[axis]) / 2;
        lo[axis] = m[axis] - half;
        hi[axis] = m[axis] + half;
        if (lo[axis] < 0) hi[axis] -= lo[axis], lo[axis] = 0;
        if (hi[axis] > 1) lo[axis] -= hi[axis] - 1, hi[axis] = 1;
    }
    const Rect limit(static_cast<float>(lo[0] * size.width), static_cast<float>(lo[1] * size.height),
                     static_cast<float>((hi[0] - lo[0]) * size.width), static_cast<float>((hi[1] - lo[1]) * size.height));
    drawSprite(sprite, toImage, clip, canvas, modulateOf(timer), {}, &limit);
}

}  // namespace

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

const Image& Renderer::lastFrame() const { return impl_->frame; }

const Image& Renderer::draw(Node* root, int width, int height) {
    Image& frame = impl_->frame;
    width = std::max(0, width);
    height = std::max(0, height);
    if (frame.width != width || frame.height != height) frame.resize(width, height);
    std::uint8_t* p = frame.rgba.data();
    for (std::size_t i = 0, n = frame.rgba.size(); i < n; i += 4) p[i] = 0, p[i + 1] = 0, p[i + 2] = 0, p[i + 3] = 255;
    if (root) {
        Canvas canvas(frame);
        // Design space (y up) to image rows (y down).
        const AffineTransform flip{1, 0, 0, -1, 0, static_cast<double>(height)};
        impl_->visit(root, flip, ClipRect{0, 0, width, height}, canvas);
    }
    return frame;
}

void Renderer::Impl::visit(Node* node, const AffineTransform& parent, const ClipRect& clip, Canvas& canvas) {
    if (!node->isVisible()) return;
    const AffineTransform toImage = parent.after(node->getNodeToParentTransform());
    const auto& children = node->getChildren();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) visit(children[i], toImage, clip, canvas);
    drawNode(node, toImage, clip, canvas);
    for (; i < children.size(); ++i) visit(children[i], toImage, clip, canvas);
}

void Renderer::Impl::drawNode(Node* node, const AffineTransform& toImage, const ClipRect& clip, Canvas& canvas) {
    if (auto* sprite = dynamic_cast<Sprite*>(node)) {
        drawSprite(sprite, toImage, clip, canvas, modulateOf(node));
    } else if (auto* timer = dynamic_cast<ProgressTimer*>(node)) {
        drawProgressTimer(timer, toImage, clip, canvas);
    } else if (dynamic_cast<LayerColor*>(node)) {
        const Color3B c = node->getDisplayedColor();
        const Size& size = node->getContentSize();
        canvas.fillRect(toImage, Rect(0, 0, size.width, size.height), Color4B(c.r, c.g, c.b, node->getDisplayedOpacity()),
                        Blend::Alpha, clip);
    }
}

void Renderer::presentShowAll(const Image& design, Image& frame) {
    if (frame.width <= 0 || frame.height <= 0) frame.resize(design.width, design.height);
    std::uint8_t* p = frame.rgba.data();
    for (std::size_t i = 0, n = frame.rgba.size(); i < n; i += 4) p[i] = 0, p[i + 1] = 0, p[i + 2] = 0, p[i + 3] = 255;
    if (design.width <= 0 || design.height <= 0) return;
    const double scale = std::min(static_cast<double>(frame.width) / design.width,
                                  static_cast<double>(frame.height) / design.height);
    const double ox = (frame.width - design.width * scale) / 2, oy = (frame.height - design.height * scale) / 2;
    Canvas canvas(frame);
    const AffineTransform toImage{scale, 0, 0, scale, ox, oy};
    canvas.drawTexture(toImage, Rect(0, 0, static_cast<float>(design.width), static_cast<float>(design.height)),
                       AffineTransform::identity(), TextureRegion{&design, 0, 0, design.width, design.height}, Modulate{},
                       Blend::Alpha, ClipRect{0, 0, frame.width, frame.height});
}

}  // namespace engine::render
