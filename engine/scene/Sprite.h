#pragma once

#include <string>

#include "engine/scene/Node.h"

// A sprite: a node that shows a rectangle of a texture, centred on its position (anchor (0.5, 0.5)).
//
// What it shows is its texture, its texture rectangle (pixels from the texture's top-left corner,
// with the shown picture's own size), whether that rectangle is stored rotated, and the sprite frame
// it came from when it came from one. Its content size is the untrimmed size of the picture: the
// frame's original size, or the rectangle's size for a texture and rectangle. The trimmed picture
// lies inside the content box at getOffsetPosition() (its lower-left corner). An empty sprite shows
// nothing and has size zero.
//
// Every init form may also be called on a sprite that already exists to make it show something
// else (the other node state stays as it is).
namespace engine {

class SpriteFrame;
class Texture2D;

class Sprite : public Node {
public:
    // An empty sprite of size zero.
    [[nodiscard]] static Sprite* create();
    // The whole image file (found through the search paths, loaded into the texture cache);
    // nullptr (and a log line) when it cannot be loaded.
    [[nodiscard]] static Sprite* create(const std::string& imageFile);
    [[nodiscard]] static Sprite* createWithTexture(Texture2D* texture);
    [[nodiscard]] static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    // nullptr for a null frame.
    [[nodiscard]] static Sprite* createWithSpriteFrame(SpriteFrame* frame);
    // The frame of that name in the sprite-frame cache; nullptr (and a log line) when it is not there.
    [[nodiscard]] static Sprite* createWithSpriteFrameName(const std::string& frameName);

    ~Sprite() override;
    [[nodiscard]] bool init() override;
    [[nodiscard]] bool initWithTexture(Texture2D* texture);
    [[nodiscard]] bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    [[nodiscard]] bool initWithSpriteFrame(SpriteFrame* frame);
    [[nodiscard]] bool initWithFile(const std::string& imageFile);

    // Shows the frame: its texture, rectangle and rotation, content size = its original size. The
    // sprite holds a reference to the frame. A null frame changes nothing.
    virtual void setSpriteFrame(SpriteFrame* frame);
    // The frame of that name in the sprite-frame cache; a name that is not there changes nothing
    // (and is logged).
    void setSpriteFrame(const std::string& frameName);
    // The frame shown now; nullptr when the sprite shows a texture it was given directly, or nothing.
    SpriteFrame* getSpriteFrame() const { return spriteFrame_; }
    bool isFrameDisplayed(const SpriteFrame* frame) const { return frame && frame == spriteFrame_; }

    // Shows the whole texture: the rectangle and the content size follow it. nullptr empties the sprite.
    virtual void setTexture(Texture2D* texture);
    // The same with an image file loaded through the texture cache; a file that cannot be loaded
    // changes nothing (the cache logs it).
    void setTexture(const std::string& imageFile);
    Texture2D* getTexture() const { return texture_; }

    // Shows another rectangle of the same texture; the content size becomes its size.
    void setTextureRect(const Rect& rect);
    void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    const Rect& getTextureRect() const { return rect_; }
    bool isTextureRectRotated() const { return rectRotated_; }
    const Vec2& getOffsetPosition() const { return offsetPosition_; }

    // Additive blending: the sprite's colour adds to what lies below it instead of covering it
    // (glows, flashes). Off by default.
    void setAdditiveBlending(bool additive) { additive_ = additive; }
    bool isAdditiveBlending() const { return additive_; }

private:
    void show(Texture2D* texture, const Rect& rect, bool rotated, const Size& untrimmedSize, const Vec2& offset);

    SpriteFrame* spriteFrame_ = nullptr;
    Texture2D* texture_ = nullptr;
    Rect rect_;
    bool rectRotated_ = false;
    Vec2 offsetPosition_;
    bool additive_ = false;
};

}  // namespace engine
