/*
 * Renders a node tree into an image in two passes. collect() walks the visible nodes and flattens
 * them into items holding their image transform, clip and kind; Renderer::draw sorts those by
 * global z when needed and passes each to drawNode. Sprites, widgets, timers and animation parts
 * are all reduced to a Picture and go through drawPicture, which works out the texel mapping,
 * while text arrives as a ready image and plain colours as filled rectangles. Everything ends in
 * Canvas. Node and picture space have y up, image rows run down, and the flip is carried in the
 * transforms.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "engine/anim/Player.h"
#include "engine/base/Loop.h"
#include "engine/render/Raster.h"
#include "engine/render/Text.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProgressTimer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "engine/ui/WidgetImage.h"

namespace engine::render {

namespace {

// A picture as a sprite sheet keeps it: `rect` of the texture (the picture's own size, turned a
// quarter clockwise in the texture when `rotated`), trimmed out of a picture of `original` size
// where it lies at `trimOrigin` (its lower-left corner, y up).
struct Picture {
    // Null means there is nothing to draw: lookups that fail return an empty Picture, and
    // drawPicture returns at once for it.
    Texture2D* texture = nullptr;
    Rect rect;
    bool rotated = false;
    Vec2 trimOrigin;
    Size original;
};

Picture pictureOf(const Sprite* sprite) {
    return {sprite->getTexture(), sprite->getTextureRect(), sprite->isTextureRectRotated(), sprite->getOffsetPosition(),
            sprite->getContentSize()};
}

// The frame's offset is taken between the centres of the trimmed and the untrimmed picture, so it
// is converted to a corner. A 60 x 40 cut of a 100 x 80 picture with offset (5, -10) starts at (5
// + 20, -10 + 20) = (25, 10).
Picture pictureOf(const SpriteFrame* frame) {
    const Rect& r = frame->getRect();
    const Size& o = frame->getOriginalSize();
    return {frame->getTexture(), r, frame->isRotated(),
            Vec2(frame->getOffset().x + (o.width - r.size.width) / 2,
                 frame->getOffset().y + (o.height - r.size.height) / 2),
            o};
}

Picture pictureOf(const ui::WidgetImage& image) {
    if (!image.isLoaded()) return {};
    // A sprite frame takes precedence; only without one is the name looked up as a texture key and
    // the whole texture used.
    if (SpriteFrame* frame = image.frame()) return pictureOf(frame);
    Texture2D* texture = Loop::get()->getTextureCache()->getTextureForKey(image.name());
    if (!texture) return {};
    const Size size = texture->getContentSize();
    return {texture, Rect(Vec2(), size), false, Vec2(), size};
}

// Combines the displayed opacity with an extra one, rounding to nearest: 128 with 128 gives (16384
// + 127) / 255 = 64.
Modulate modulateOf(const Node* node, std::uint8_t extraOpacity = 255) {
    const Color3B c = node->getDisplayedColor();
    const unsigned a = (node->getDisplayedOpacity() * extraOpacity + 127u) / 255u;
    return {c.r, c.g, c.b, static_cast<std::uint8_t>(a)};
}

// Rectangles that merely touch do not count as overlapping. `out` is written last and only on
// success, so it may be the same object as an input, as drawPicture does when applying its limit.
bool intersect(const Rect& a, const Rect& b, Rect& out) {
    const float x0 = std::max(a.getMinX(), b.getMinX()), x1 = std::min(a.getMaxX(), b.getMaxX());
    const float y0 = std::max(a.getMinY(), b.getMinY()), y1 = std::min(a.getMaxY(), b.getMaxY());
    if (!(x0 < x1) || !(y0 < y1)) return false;
    out = Rect(x0, y0, x1 - x0, y1 - y0);
    return true;
}

// What one draw needs besides the shape.
struct Target {
    Canvas& canvas;
    const AffineTransform& toImage;
    const ClipRect& clip;
    Modulate modulate;
    Blend blend = Blend::Alpha;
};

// Draws the part `src` of the picture (picture space: y up, the untrimmed picture at (0, 0))
// stretched over `dst` in the node's space, only inside `limit` when given.
void drawPicture(const Picture& pic, const Rect& src, const Rect& dst, const Target& target,
                 const Rect* limit = nullptr, const RadialCut& cut = {}) {
    if (!pic.texture || !(src.size.width > 0) || !(src.size.height > 0) || !(dst.size.width > 0) ||
        !(dst.size.height > 0))
        return;
    const Rect trimmed(pic.trimOrigin, pic.rect.size);
    Rect shown;
    // Only the trimmed part has texels, so the transparent margin around it is left out of the
    // quad.
    if (!intersect(src, trimmed, shown)) return;
    // Picture pixels per node unit. With 100 pixels stretched over 200 units sx is 0.5, and a
    // trimmed part spanning 25 to 85 lands on 50 to 170.
    const double sx = src.size.width / dst.size.width, sy = src.size.height / dst.size.height;
    const AffineTransform localToPicture{
        sx, 0, 0, sy, src.origin.x - dst.origin.x * sx, src.origin.y - dst.origin.y * sy};
    Rect local(static_cast<float>(dst.origin.x + (shown.origin.x - src.origin.x) / sx),
               static_cast<float>(dst.origin.y + (shown.origin.y - src.origin.y) / sy),
               static_cast<float>(shown.size.width / sx), static_cast<float>(shown.size.height / sy));
    // The limit cuts the quad but leaves localToPicture as it is, so the picture is uncovered in
    // place rather than squeezed.
    if (limit && !intersect(local, *limit, local)) return;

    const Rect& r = pic.rect;
    const int rx = static_cast<int>(std::lround(r.origin.x)), ry = static_cast<int>(std::lround(r.origin.y));
    const int rw = static_cast<int>(std::lround(r.size.width)), rh = static_cast<int>(std::lround(r.size.height));
    AffineTransform pictureToTexel;
    TextureRegion region{&pic.texture->getPixels(), rx, ry, 0, 0, pic.texture->getCoverageRuns().data()};
    // In the upright case the trimmed picture's top edge maps to texel row r.origin.y and its
    // bottom edge to r.origin.y + height.
    if (!pic.rotated) {
        // Texel x follows picture x; texel rows run down while picture y runs up.
        pictureToTexel = {1, 0, 0, -1, r.origin.x - trimmed.origin.x, r.origin.y + trimmed.origin.y + r.size.height};
        region.sx1 = rx + rw, region.sy1 = ry + rh;
    } else {
        // Stored turned a quarter clockwise: texel x follows picture y, texel y picture x.
        pictureToTexel = {0, 1, 1, 0, r.origin.x - trimmed.origin.y, r.origin.y - trimmed.origin.x};
        // The rectangle keeps the picture's own width and height, so they swap here: a 60 x 40
        // picture stored turned covers 40 columns and 60 rows.
        region.sx1 = rx + rh, region.sy1 = ry + rw;
    }
    target.canvas.drawTexture(target.toImage, local, pictureToTexel.after(localToPicture), region, target.modulate,
                              target.blend, target.clip, cut);
}

// Maps the untrimmed picture onto the full size, which keeps a trimmed sprite where it would sit
// with its margins.
void drawWhole(const Picture& pic, const Size& size, const Target& target, const Rect* limit = nullptr) {
    drawPicture(pic, Rect(Vec2(), pic.original), Rect(Vec2(), size), target, limit);
}

// Nine-slice: the corners keep their size, the edges stretch along, the centre both ways. `insets`
// is the centre rectangle in the picture's pixels from its top-left corner; none given takes the
// middle third.
void drawNineSlice(const Picture& pic, Rect insets, const Size& size, const Target& target,
                   const Rect* limit = nullptr) {
    const float ow = pic.original.width, oh = pic.original.height;
    if (!(ow > 0) || !(oh > 0)) return;
    if (!(insets.size.width > 0) || !(insets.size.height > 0)) insets = Rect(ow / 3, oh / 3, ow / 3, oh / 3);
    // Each border is clamped to what the opposite one leaves, so the two together cannot exceed
    // the picture and the centre cannot get a negative size.
    const float left = std::clamp(insets.origin.x, 0.0f, ow);
    const float right = std::clamp(ow - insets.getMaxX(), 0.0f, ow - left);
    const float top = std::clamp(insets.origin.y, 0.0f, oh);
    const float bottom = std::clamp(oh - insets.getMaxY(), 0.0f, oh - top);
    // When the corners do not fit they shrink in proportion. Borders of 20 and 20 in a width of 30
    // give kx = 0.75, so 15 each, and the centre column gets no width.
    const float kx = left + right > size.width && left + right > 0 ? size.width / (left + right) : 1.0f;
    const float ky = top + bottom > size.height && top + bottom > 0 ? size.height / (top + bottom) : 1.0f;
    // Cuts along the source and, below, the destination. The y lists begin with the bottom border
    // because picture space has y up, although the insets are measured from the top.
    const float sxs[4] = {0, left, ow - right, ow};
    const float sys[4] = {0, bottom, oh - top, oh};
    const float dxs[4] = {0, left * kx, size.width - right * kx, size.width};
    const float dys[4] = {0, bottom * ky, size.height - top * ky, size.height};
    // Cells without area need no test here, since drawPicture refuses empty source and destination
    // rectangles.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            drawPicture(pic, Rect(sxs[i], sys[j], sxs[i + 1] - sxs[i], sys[j + 1] - sys[j]),
                        Rect(dxs[i], dys[j], dxs[i + 1] - dxs[i], dys[j + 1] - dys[j]), target, limit);
}

void drawImage(const ui::WidgetImage& image, bool nineSlice, const Rect& insets, const Size& size, const Target& target,
               const Rect* limit = nullptr) {
    const Picture pic = pictureOf(image);
    if (nineSlice)
        drawNineSlice(pic, insets, size, target, limit);
    else
        drawWhole(pic, size, target, limit);
}

// The part of a progress timer's sprite its percentage uncovers: a bar grows from the midpoint,
// the radial sweep turns clockwise from twelve o'clock (counter-clockwise reversed) about it.
void drawProgressTimer(const ProgressTimer* timer, const Target& target) {
    const Sprite* sprite = timer->getSprite();
    if (!sprite || timer->getPercentage() <= 0) return;
    const Size size = timer->getContentSize();
    const Vec2 mid = timer->getMidpoint();
    const double alpha = timer->getPercentage() / 100.0;
    const Picture pic = pictureOf(sprite);
    const Rect whole(Vec2(), pic.original);
    if (timer->getType() == ProgressTimer::Type::Radial) {
        RadialCut cut;
        // At 100 percent the cut is off, because the sweep test would leave out centres lying
        // exactly on the line straight down. It also lets the row drawer use its faster paths.
        cut.enabled = alpha < 1.0;
        cut.centre = Vec2(mid.x * size.width, mid.y * size.height);
        // At 25 percent the sweep is pi / 2, which uncovers the upper right quarter around the
        // centre.
        cut.setSweep(alpha * 2 * 3.14159265358979323846);
        cut.reverse = timer->isReverseDirection();
        drawPicture(pic, whole, Rect(Vec2(), size), target, nullptr, cut);
        return;
    }
    const Vec2 rate = timer->getBarChangeRate();
    double lo[2], hi[2];
    const double m[2] = {mid.x, mid.y}, r[2] = {rate.x, rate.y};
    for (int axis = 0; axis < 2; ++axis) {
        // Half the visible length as a fraction of the axis. Rate 0 gives 0.5, so that axis stays
        // fully shown; rate 1 gives alpha / 2.
        const double half = ((1.0 - r[axis]) + alpha * r[axis]) / 2;
        lo[axis] = m[axis] - half;
        hi[axis] = m[axis] + half;
        // A range past an end is moved back, not cut, so its length is kept: midpoint 0 at 30
        // percent gives -0.15 to 0.15, moved to 0 to 0.30.
        if (lo[axis] < 0) hi[axis] -= lo[axis], lo[axis] = 0;
        // lo has to be adjusted before hi is overwritten. Midpoint 1 at 30 percent gives 0.85 to
        // 1.15, which becomes 0.70 to 1.
        if (hi[axis] > 1) lo[axis] -= hi[axis] - 1, hi[axis] = 1;
    }
    const Rect limit(static_cast<float>(lo[0] * size.width), static_cast<float>(lo[1] * size.height),
                     static_cast<float>((hi[0] - lo[0]) * size.width),
                     static_cast<float>((hi[1] - lo[1]) * size.height));
    // The sprite is laid out at full size and only its visible range limited, so its picture stays
    // still as the percentage changes.
    drawPicture(pic, whole, Rect(Vec2(), size), target, &limit);
}

// Label and the text widgets use different alignment enums, so each has its own overload. Values
// other than those tested fall back to left, or to top for the vertical ones.
HAlign hAlignOf(TextHAlignment a) {
    return a == TextHAlignment::Center ? HAlign::Center : a == TextHAlignment::Right ? HAlign::Right : HAlign::Left;
}
VAlign vAlignOf(TextVAlignment a) {
    return a == TextVAlignment::Center ? VAlign::Center : a == TextVAlignment::Bottom ? VAlign::Bottom : VAlign::Top;
}
HAlign hAlignOf(engine::TextHAlign a) {
    return a == engine::TextHAlign::Center  ? HAlign::Center
           : a == engine::TextHAlign::Right ? HAlign::Right
                                            : HAlign::Left;
}
VAlign vAlignOf(engine::TextVAlign a) {
    return a == engine::TextVAlign::Center   ? VAlign::Center
           : a == engine::TextVAlign::Bottom ? VAlign::Bottom
                                             : VAlign::Top;
}

// Blank lines are kept: "a\n\nb" gives "a", "" and "b", and a trailing newline adds an empty last
// line. Empty text gives no lines at all.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    if (text.empty()) return lines;
    std::size_t start = 0;
    // The loop runs one step past the text so that the last line is closed too; the size test
    // comes first, so text[i] is not read there.
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return lines;
}

void clearToBlack(Image& frame) {
    static constexpr std::uint8_t kBlack[4] = {0, 0, 0, 255};
    std::uint8_t* p = frame.rgba.data();
    const std::size_t n = frame.rgba.size();
    if (n == 0) return;
    std::memcpy(p, kBlack, 4);
    // Each pass copies the part already filled, doubling it from 4 to 8 to 16 bytes and so on. The
    // min shortens the last copy to what is left, and source and destination do not overlap.
    for (std::size_t done = 4; done < n; done *= 2) std::memcpy(p + done, p, std::min(done, n - done));
}

// The pixel rectangle whose centres lie inside a node's content box (its bounding box when turned).
ClipRect clipOf(const AffineTransform& toImage, const Size& size) {
    const Rect box = toImage.applyToRect(Rect(0, 0, size.width, size.height));
    // Rounds to the first pixel whose centre is at or past v. A box from 10.2 to 20.7 gives 10 and
    // 21, that is pixels 10 to 20. Values that are not finite become 0, and the clamp keeps the
    // cast within an int.
    auto edge = [](float v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(std::ceil(v - 0.5f), -1e9f, 1e9f)) : 0;
    };
    return {edge(box.getMinX()), edge(box.getMinY()), edge(box.getMaxX()), edge(box.getMaxY())};
}

}  // namespace

// What a node class draws as, worked out once per class instead of trying every cast per node.
enum class Kind {
    Nothing,
    Player,
    Sprite,
    ProgressTimer,
    LayerColor,
    Label,
    TextField,
    Text,
    Button,
    ImageView,
    LoadingBar,
    CheckBox,
    Layout
};
// The widget flag is kept apart from the kind so that collect() can ask any widget about clipping,
// even one that draws nothing itself.
struct KindInfo {
    Kind kind = Kind::Nothing;
    bool widget = false;
};

// The first cast that matches decides, so a class derived from another one listed here has to be
// tested before its base.
KindInfo classify(Node* node) {
    KindInfo info;
    info.widget = dynamic_cast<ui::Widget*>(node) != nullptr;
    if (dynamic_cast<ss::Player*>(node))
        info.kind = Kind::Player;
    else if (dynamic_cast<Sprite*>(node))
        info.kind = Kind::Sprite;
    else if (dynamic_cast<ProgressTimer*>(node))
        info.kind = Kind::ProgressTimer;
    else if (dynamic_cast<LayerColor*>(node))
        info.kind = Kind::LayerColor;
    else if (dynamic_cast<Label*>(node))
        info.kind = Kind::Label;
    else if (dynamic_cast<ui::TextField*>(node))
        info.kind = Kind::TextField;
    else if (dynamic_cast<ui::Text*>(node))
        info.kind = Kind::Text;
    else if (dynamic_cast<ui::Button*>(node))
        info.kind = Kind::Button;
    else if (dynamic_cast<ui::ImageView*>(node))
        info.kind = Kind::ImageView;
    else if (dynamic_cast<ui::LoadingBar*>(node))
        info.kind = Kind::LoadingBar;
    else if (dynamic_cast<ui::CheckBox*>(node))
        info.kind = Kind::CheckBox;
    else if (dynamic_cast<ui::Layout*>(node))
        info.kind = Kind::Layout;
    return info;
}

struct Renderer::Impl {
    Image frame;
    TextRenderer text;
    // Keyed by the node's dynamic type, so the chain of casts in classify() runs once per class
    // for this renderer's lifetime.
    std::unordered_map<std::type_index, KindInfo> kinds;
    // The PNGs animation cells name, loaded on first draw; null for a file that does not load, so
    // it is tried (and logged) once.
    std::unordered_map<std::string, Texture2D*> cellTextures;

    // Gives back the reference cellTexture took on each texture; failed loads are stored as null
    // and have none to give back.
    ~Impl() {
        for (auto& [path, texture] : cellTextures)
            if (texture) texture->release();
    }

    Texture2D* cellTexture(const std::string& path) {
        auto it = cellTextures.find(path);
        if (it == cellTextures.end()) {
            Texture2D* texture = Loop::get()->getTextureCache()->addImage(path);
            // The map stores plain pointers, so this reference keeps the texture alive between
            // draws.
            if (texture) texture->retain();
            it = cellTextures.emplace(path, texture).first;
        }
        return it->second;
    }

    // Finds a cell's picture either as a named frame of a sprite sheet or, when no sheet is named,
    // as part of a single image. A missing frame or image gives an empty Picture, and the part is
    // skipped.
    Picture cellPicture(const ss::CellData& cell) {
        if (!cell.sheet.empty()) {
            auto* frames = SpriteFrameCache::getInstance();
            if (!frames->isSpriteFramesWithFileLoaded(cell.sheet) && !loadedSheets.count(cell.sheet)) {
                // Recorded before loading, so a sheet that fails is not requested again on every
                // draw.
                loadedSheets.insert(cell.sheet);
                frames->addSpriteFramesWithFile(cell.sheet);
            }
            SpriteFrame* frame = frames->getSpriteFrameByName(cell.frame);
            return frame ? pictureOf(frame) : Picture{};
        }
        Texture2D* texture = cellTexture(cell.image);
        if (!texture) return {};
        Rect rect = cell.hasRect ? cell.rect : Rect(Vec2(), texture->getContentSize());
        // A rectangle reaching past the picture keeps to it.
        const Size whole = texture->getContentSize();
        Rect inside;
        if (!intersect(rect, Rect(Vec2(), whole), inside)) return {};
        // The cut rectangle also becomes the original size, so the pivot applies to what remains:
        // 40 pixels starting at 40 in a 64-pixel picture leave a width of 24.
        return {texture, inside, false, Vec2(), inside.size};
    }
    std::set<std::string> loadedSheets;  // sheets asked for once, loaded or not

    void drawPlayer(ss::Player* player, const Target& base);

    KindInfo kindOf(Node* node) {
        const std::type_index type(typeid(*node));
        auto it = kinds.find(type);
        if (it == kinds.end()) it = kinds.emplace(type, classify(node)).first;
        return it->second;
    }

    // A node to draw, in tree order; drawn sorted by global z (stable, so tree order within one).
    struct Item {
        Node* node;
        AffineTransform toImage;
        ClipRect clip;
        float globalZ;
        Kind kind;
    };
    std::vector<Item> items;

    // Appends a node and its subtree in painting order. An invisible node drops its whole subtree.
    void collect(Node* node, const AffineTransform& parent, const ClipRect& clip) {
        if (!node->isVisible()) return;
        // Composes from the inside out: node space to parent space first, then the parent's map to
        // the image.
        const AffineTransform toImage = parent.after(node->getNodeToParentTransform());
        const KindInfo info = kindOf(node);
        items.push_back({node, toImage, clip, node->getGlobalZOrder(), info.kind});
        const auto& children = node->getChildren();
        if (children.empty()) return;
        // Clipping applies to the children only; the node's own item was stored with the clip it
        // was given. Nested clips intersect, so a child cannot widen its parent's.
        ClipRect inner = clip;
        if (info.widget && static_cast<ui::Widget*>(node)->isClippingEnabled())
            inner = clip.intersect(clipOf(toImage, node->getContentSize()));
        // Children below zero go under the node: move its item after them.
        std::size_t i = 0;
        // An index rather than a reference, because the recursive calls push into the same vector
        // and may reallocate it.
        const std::size_t self = items.size() - 1;
        // Relies on the children being in ascending local z order: the loop stops at the first one
        // that is not negative, and the rest are painted over the node.
        for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) collect(children[i], toImage, inner);
        // Turns [node, a, b] into [a, b, node], so everything collected so far from the negative
        // children is painted first.
        if (i > 0)
            std::rotate(items.begin() + static_cast<std::ptrdiff_t>(self),
                        items.begin() + static_cast<std::ptrdiff_t>(self) + 1, items.end());
        for (; i < children.size(); ++i) collect(children[i], toImage, inner);
    }

    void drawText(const std::vector<std::string>& lines, const Size& box, const TextStyle& style,
                  const Target& target) {
        const TextBlock* block = text.block(lines, box, style);
        if (!block) return;
        const Image& image = block->image;
        const Rect local(block->origin, Size(static_cast<float>(image.width), static_cast<float>(image.height)));
        // One text pixel covers one node unit. The top edge, at origin.y + height, maps to texel
        // row 0, and the bottom edge to the image height.
        const AffineTransform toTexel{1, 0, 0, -1, -block->origin.x, block->origin.y + image.height};
        target.canvas.drawTexture(target.toImage, local, toTexel,
                                  TextureRegion{&image, 0, 0, image.width, image.height}, target.modulate, Blend::Alpha,
                                  target.clip);
    }

    // Draws one item without its children, which have items of their own.
    void drawNode(Node* node, Kind kind, const AffineTransform& toImage, const ClipRect& clip, Canvas& canvas);
};

void Renderer::Impl::drawNode(Node* node, Kind kind, const AffineTransform& toImage, const ClipRect& clip,
                              Canvas& canvas) {
    // Nodes that draw nothing still get an item, since the kind is only examined here.
    if (kind == Kind::Nothing || clip.empty()) return;
    Target target{canvas, toImage, clip, modulateOf(node)};
    const Size& size = node->getContentSize();
    if (kind == Kind::Player) {
        drawPlayer(static_cast<ss::Player*>(node), target);
    } else if (kind == Kind::Sprite) {
        auto* sprite = static_cast<Sprite*>(node);
        if (sprite->isAdditiveBlending()) target.blend = Blend::Additive;
        drawWhole(pictureOf(sprite), size, target);
    } else if (kind == Kind::ProgressTimer) {
        auto* timer = static_cast<ProgressTimer*>(node);
        drawProgressTimer(timer, target);
    } else if (kind == Kind::LayerColor) {
        const Color3B c = node->getDisplayedColor();
        // The colour goes in straight, because fillRect does the multiplication by alpha.
        canvas.fillRect(toImage, Rect(0, 0, size.width, size.height),
                        Color4B(c.r, c.g, c.b, node->getDisplayedOpacity()), Blend::Alpha, clip);
    } else if (kind == Kind::Label) {
        auto* label = static_cast<Label*>(node);
        TextStyle style;
        style.fontFile = label->getFontFile();
        style.fontSize = label->getFontSize();
        style.lineHeight = label->getLineHeight();
        style.colour = label->getTextColor();
        if (label->isOutlineEnabled()) {
            style.outline = label->getOutlineSize();
            style.outlineColour = label->getOutlineColor();
        }
        style.hAlign = hAlignOf(label->getHorizontalAlignment());
        style.vAlign = vAlignOf(label->getVerticalAlignment());
        drawText(label->getLines(), size, style, target);
    } else if (kind == Kind::TextField) {
        auto* field = static_cast<ui::TextField*>(node);
        TextStyle style;
        style.fontFile = field->getFontName();
        style.fontSize = field->getFontSize();
        // The colour follows the entered string, not the displayed one, so an empty field uses its
        // placeholder colour.
        style.colour = field->getString().empty() ? field->getPlaceHolderColor() : field->getTextColor();
        style.hAlign = hAlignOf(field->getTextHorizontalAlignment());
        style.vAlign = vAlignOf(field->getTextVerticalAlignment());
        drawText(splitLines(field->getDisplayedString()), size, style, target);
    } else if (kind == Kind::Text) {
        auto* textWidget = static_cast<ui::Text*>(node);
        TextStyle style;
        style.fontFile = textWidget->getFontName();
        style.fontSize = textWidget->getFontSize();
        style.colour = textWidget->getTextColor();
        style.hAlign = hAlignOf(textWidget->getTextHorizontalAlignment());
        style.vAlign = vAlignOf(textWidget->getTextVerticalAlignment());
        drawText(splitLines(textWidget->getString()), size, style, target);
    } else if (kind == Kind::Button) {
        auto* button = static_cast<ui::Button*>(node);
        // The normal image is the fallback: the pressed and disabled ones replace it only when the
        // state matches and they are loaded.
        const ui::WidgetImage* image = &button->getNormalImage();
        if (button->getState() == ui::Button::State::PRESSED && button->getPressedImage().isLoaded())
            image = &button->getPressedImage();
        if (button->getState() == ui::Button::State::DISABLED && button->getDisabledImage().isLoaded())
            image = &button->getDisabledImage();
        drawImage(*image, button->isScale9Enabled(), button->getCapInsets(), size, target);
        // Drawn after the image so the title lies on top, centred in the button's content box.
        if (!button->getTitleText().empty()) {
            TextStyle style;
            style.fontFile = button->getTitleFontName();
            style.fontSize = button->getTitleFontSize();
            style.colour = button->getTitleColor();
            style.hAlign = HAlign::Center;
            style.vAlign = VAlign::Center;
            drawText(splitLines(button->getTitleText()), size, style, target);
        }
    } else if (kind == Kind::ImageView) {
        auto* imageView = static_cast<ui::ImageView*>(node);
        drawImage(imageView->getImage(), imageView->isScale9Enabled(), imageView->getCapInsets(), size, target);
    } else if (kind == Kind::LoadingBar) {
        auto* bar = static_cast<ui::LoadingBar*>(node);
        // Passed as a limit over the full-size image, so the bar's picture is uncovered rather
        // than compressed, with nine-slice as well.
        const Rect filled = bar->getFilledRect();
        drawImage(bar->getImage(), bar->isScale9Enabled(), bar->getCapInsets(), size, target, &filled);
    } else if (kind == Kind::CheckBox) {
        auto* box = static_cast<ui::CheckBox*>(node);
        const bool enabled = box->isEnabled();
        // A disabled box falls back to its ordinary pictures when no disabled ones are loaded;
        // background and cross decide this separately.
        const ui::WidgetImage& back = !enabled && box->getBackgroundDisabledImage().isLoaded()
                                          ? box->getBackgroundDisabledImage()
                                          : box->getBackgroundImage();
        drawWhole(pictureOf(back), size, target);
        if (box->isSelected()) {
            const ui::WidgetImage& cross = !enabled && box->getCrossDisabledImage().isLoaded()
                                               ? box->getCrossDisabledImage()
                                               : box->getCrossImage();
            drawWhole(pictureOf(cross), size, target);
        }
    } else if (kind == Kind::Layout) {
        auto* panel = static_cast<ui::Layout*>(node);
        if (panel->getBackGroundColorType() == ui::Layout::BackGroundColorType::SOLID) {
            const Color3B c = panel->getBackGroundColor();
            // The panel's own background opacity is multiplied into the displayed one; the
            // background colour is then tinted by the displayed colour below.
            const Modulate m = modulateOf(node, panel->getBackGroundColorOpacity());
            canvas.fillRect(
                toImage, Rect(0, 0, size.width, size.height),
                Color4B(static_cast<std::uint8_t>(c.r * m.r / 255), static_cast<std::uint8_t>(c.g * m.g / 255),
                        static_cast<std::uint8_t>(c.b * m.b / 255), m.a),
                Blend::Alpha, clip);
        }
    }
}

// The parts in drawing order, each with its cell, at its state's position, scale and rotation in
// the player's space (the pivot on the position), its opacity and colour times the player's own
// alpha and its displayed opacity and colour. Effect parts draw only as many as were built.
void Renderer::Impl::drawPlayer(ss::Player* player, const Target& base) {
    const ss::AnimationPackData* pack = player->getPlayPack();
    const auto& states = player->getPartStates();
    // Parts and states are paired by index, so a state list of another length means nothing can be
    // drawn.
    if (!pack || states.size() != pack->parts.size() || player->getAlpha() == 0) return;
    int effectsLeft = player->getBuiltEffectPartCount();
    for (std::size_t i = 0; i < pack->parts.size(); ++i) {
        const ss::PartData& part = pack->parts[i];
        // The counter drops only for effect parts, because && stops early for the others. With 2
        // built and 3 in the pack, the first two pass and the third is skipped. An effect part
        // without a cell still uses up one of the count.
        if (part.type == ss::PartType::Effect && effectsLeft-- <= 0) continue;
        if (part.cell < 0 || static_cast<std::size_t>(part.cell) >= pack->cells.size()) continue;
        const ss::PartState& state = states[i];
        if (!(state.opacity > 0)) continue;
        const ss::CellData& cell = pack->cells[static_cast<std::size_t>(part.cell)];
        const Picture pic = cellPicture(cell);
        if (!pic.texture) continue;
        // Rotation turns clockwise, as node rotation does.
        const double radians = -static_cast<double>(state.rotation) * M_PI / 180.0;
        const double cs = std::cos(radians), sn = std::sin(radians);
        // Scales first, then rotates, then moves. At 90 degrees cs is 0 and sn is -1, so (1, 0)
        // goes to (0, -1), a clockwise turn with y up.
        const AffineTransform partToPlayer{cs * state.scaleX, sn * state.scaleX, -sn * state.scaleY,
                                           cs * state.scaleY, state.position.x,  state.position.y};
        const AffineTransform toImage = base.toImage.after(partToPlayer);
        const Modulate& m = base.modulate;
        // Clamped before rounding, so the product in mul() stays within a byte.
        const unsigned partAlpha = static_cast<unsigned>(std::lround(std::clamp(state.opacity, 0.0f, 255.0f)));
        // Opacities multiply in two steps: displayed 255 with player alpha 128 gives 128, and a
        // part at 128 then brings it to 64.
        const unsigned alpha = (m.a * static_cast<unsigned>(player->getAlpha()) + 127u) / 255u;
        auto mul = [](unsigned a, unsigned b) { return static_cast<std::uint8_t>((a * b + 127u) / 255u); };
        Target target{
            base.canvas, toImage, base.clip,
            Modulate{mul(m.r, state.color.r), mul(m.g, state.color.g), mul(m.b, state.color.b), mul(alpha, partAlpha)},
            base.blend};
        const Size size = pic.original;
        // Shifts the rectangle so the pivot falls on the part's origin: a 40 x 20 cell with pivot
        // (0.5, 0.5) starts at (-20, -10).
        drawPicture(pic, Rect(Vec2(), size),
                    Rect(-cell.pivot.x * size.width, -cell.pivot.y * size.height, size.width, size.height), target);
    }
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here, where Impl is complete, because destroying the unique_ptr needs its full type.
Renderer::~Renderer() = default;

const Image& Renderer::lastFrame() const { return impl_->frame; }

// Returns the renderer's own image, which the next call overwrites. Negative sizes count as zero,
// and without a root the result is a plain black frame.
const Image& Renderer::draw(Node* root, int width, int height) {
    Image& frame = impl_->frame;
    width = std::max(0, width);
    height = std::max(0, height);
    if (frame.width != width || frame.height != height) frame.resize(width, height);
    clearToBlack(frame);
    if (root && width > 0 && height > 0) {
        Canvas canvas(frame);
        // Design space (y up) to image rows (y down).
        const AffineTransform flip{1, 0, 0, -1, 0, static_cast<double>(height)};
        // The vector is kept between draws so its storage can be reused.
        auto& items = impl_->items;
        items.clear();
        impl_->collect(root, flip, ClipRect{0, 0, width, height});
        // Sorting is skipped when every global z is 0, since the collected order is then already
        // the painting order.
        const bool layered =
            std::any_of(items.begin(), items.end(), [](const Impl::Item& i) { return i.globalZ != 0; });
        if (layered)
            std::stable_sort(items.begin(), items.end(),
                             [](const Impl::Item& a, const Impl::Item& b) { return a.globalZ < b.globalZ; });
        for (const Impl::Item& item : items) impl_->drawNode(item.node, item.kind, item.toImage, item.clip, canvas);
        // Leaves no node pointers behind, as the nodes may be gone before the next draw.
        items.clear();
    }
    // Runs once per draw, even when there was no scene to paint.
    impl_->text.endFrame();
    return frame;
}

void Renderer::presentShowAll(const Image& design, Image& frame) {
    // A frame without a size takes the design's, which makes the scale 1 and the bars vanish.
    if (frame.width <= 0 || frame.height <= 0) frame.resize(design.width, design.height);
    clearToBlack(frame);
    if (design.width <= 0 || design.height <= 0 || frame.width <= 0) return;
    const double scale =
        std::min(static_cast<double>(frame.width) / design.width, static_cast<double>(frame.height) / design.height);
    // Centres the picture. A 540 x 960 design in a 1080 x 1440 frame has scale 1.5 and measures
    // 810 x 1440, so ox = 135 and oy = 0.
    const double ox = (frame.width - design.width * scale) / 2, oy = (frame.height - design.height * scale) / 2;
    Canvas canvas(frame);
    const AffineTransform toImage{scale, 0, 0, scale, ox, oy};
    // Both images have rows running down, so no flip is needed and local coordinates already are
    // texel coordinates.
    canvas.drawTexture(toImage, Rect(0, 0, static_cast<float>(design.width), static_cast<float>(design.height)),
                       AffineTransform::identity(), TextureRegion{&design, 0, 0, design.width, design.height},
                       Modulate{}, Blend::Alpha, ClipRect{0, 0, frame.width, frame.height});
}

}  // namespace engine::render
