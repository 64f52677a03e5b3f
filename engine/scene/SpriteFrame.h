#pragma once

#include <string>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

// A sprite frame: a rectangle of a texture, as a sprite sheet describes it.
//   rect          where the frame lies in the texture, in pixels from the texture's top-left corner,
//                 with the frame's own (unrotated) size;
//   rotated       the frame is stored turned by 90 degrees clockwise, so it covers
//                 rect.size.height x rect.size.width pixels of the texture;
//   offset        the offset of the trimmed frame's centre from the centre of the original image;
//   originalSize  the image's size before trimming (the size a sprite showing the frame takes).
// The frame holds a reference to its texture. Frames are reference counted: the sprite-frame cache
// holds one per listed frame, every sprite and animation showing it holds its own, so removing a
// sheet from the cache does not disturb what is on screen.
namespace engine {

class Texture2D;

class SpriteFrame : public Ref {
public:
    // Autoreleased. A frame without a texture (nullptr) is allowed: it only carries a rectangle.
    [[nodiscard]] static SpriteFrame* create(Texture2D* texture, const Rect& rect);
    [[nodiscard]] static SpriteFrame* create(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                             const Size& originalSize);
    ~SpriteFrame() override;

    Texture2D* getTexture() const { return texture_; }
    const Rect& getRect() const { return rect_; }
    bool isRotated() const { return rotated_; }
    const Vec2& getOffset() const { return offset_; }
    const Size& getOriginalSize() const { return originalSize_; }

    // The name the frame is listed under in its sheet ("" for frames made by hand).
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }

private:
    SpriteFrame() = default;
    Texture2D* texture_ = nullptr;
    Rect rect_;
    bool rotated_ = false;
    Vec2 offset_;
    Size originalSize_;
    std::string name_;
};

}  // namespace engine
