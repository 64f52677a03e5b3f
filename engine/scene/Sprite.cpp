/*
 * Keeps the parts of a sprite's picture consistent by writing texture, rectangle, rotation,
 * content size and offset together in show, where the setters and init forms end up. The sprite
 * holds its texture and, when the picture came from one, its sprite frame. Paths that start from a
 * texture or a bare rectangle drop the frame first, so a non-null frame describes what is shown.
 * Null input makes an init form return false, which the create functions turn into nullptr.
 */
#include "engine/scene/Sprite.h"

#include "engine/base/Log.h"
#include "engine/base/Loop.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/scene/TextureCache.h"

namespace engine {

namespace {

// new + init + the given init form, autoreleased; nullptr when either fails.
template <typename InitForm>
Sprite* createSprite(InitForm&& initForm) {
    auto* sprite = new Sprite;
    // init runs first because it sets up the node and the anchor; the init form is skipped if it
    // fails. Until autorelease the sprite belongs to this function, so failure deletes it
    // directly.
    if (sprite->init() && initForm(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

}  // namespace

Sprite* Sprite::create() { return createAndInit<Sprite>(); }

Sprite* Sprite::create(const std::string& imageFile) {
    return createSprite([&](Sprite* s) { return s->initWithFile(imageFile); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return createSprite([&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return createSprite([&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return createSprite([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("Sprite: no sprite frame \"%s\" in the cache", frameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::~Sprite() {
    releaseAndClear(spriteFrame_);
    releaseAndClear(texture_);
}

bool Sprite::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture) {
    // Null is refused here, while setTexture accepts it and empties the sprite.
    if (!texture) return false;
    setTexture(texture);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    if (!texture) return false;
    releaseAndClear(spriteFrame_);
    // The untrimmed size equals the rectangle's size, so the offset position comes out as zero.
    show(texture, rect, rotated, rect.size, Vec2::zero());
    return true;
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) return false;
    setSpriteFrame(frame);
    return true;
}

bool Sprite::initWithFile(const std::string& imageFile) {
    Texture2D* texture = Loop::get()->getTextureCache()->addImage(imageFile);
    // A null texture from the cache fails in initWithTexture, leaving the sprite as it was.
    return initWithTexture(texture);
}

void Sprite::show(Texture2D* texture, const Rect& rect, bool rotated, const Size& untrimmedSize, const Vec2& offset) {
    retainInto(texture_, texture);
    rect_ = rect;
    rectRotated_ = rotated;
    setContentSize(untrimmedSize);
    // The offset runs from the centre of the untrimmed box to the centre of the trimmed picture;
    // adding half the size difference turns it into a lower-left corner. With a 100x80 box, a
    // 60x40 picture and offset (5, -10), the result is (25, 10).
    offsetPosition_ = Vec2(offset.x + (untrimmedSize.width - rect.size.width) / 2,
                           offset.y + (untrimmedSize.height - rect.size.height) / 2);
}

void Sprite::setSpriteFrame(SpriteFrame* frame) {
    if (!frame) return;
    retainInto(spriteFrame_, frame);
    show(frame->getTexture(), frame->getRect(), frame->isRotated(), frame->getOriginalSize(), frame->getOffset());
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(frameName);
    if (!frame) {
        log("Sprite: no sprite frame \"%s\" in the cache", frameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setTexture(Texture2D* texture) {
    releaseAndClear(spriteFrame_);
    // A null texture yields a zero size, so the rectangle and content box collapse with it.
    const Size size = texture ? texture->getContentSize() : Size();
    show(texture, Rect(Vec2::zero(), size), false, size, Vec2::zero());
}

void Sprite::setTexture(const std::string& imageFile) {
    if (Texture2D* texture = Loop::get()->getTextureCache()->addImage(imageFile)) setTexture(texture);
}

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    releaseAndClear(spriteFrame_);
    // The texture stays the same and the zero offset centres the rectangle: 40 wide in an
    // untrimmed width of 100 starts at x 30.
    show(texture_, rect, rotated, untrimmedSize, Vec2::zero());
}

}  // namespace engine
