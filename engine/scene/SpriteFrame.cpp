/*
 * Builds reference-counted frames that share a texture: create takes a reference on the texture
 * and the destructor gives it back.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/scene/Texture2D.h"

namespace engine {

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect) {
    // No trimming is assumed, so a 32x16 rectangle also gives an original size of 32x16.
    return create(texture, rect, false, Vec2::zero(), rect.size);
}

SpriteFrame* SpriteFrame::create(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize) {
    auto* frame = new SpriteFrame;
    retainInto(frame->texture_, texture);
    frame->rect_ = rect;
    frame->rotated_ = rotated;
    frame->offset_ = offset;
    frame->originalSize_ = originalSize;
    frame->autorelease();
    return frame;
}

SpriteFrame::~SpriteFrame() { releaseAndClear(texture_); }

}  // namespace engine
