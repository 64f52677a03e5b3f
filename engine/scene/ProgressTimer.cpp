/*
 * Keeps the settings of a progress display and the sprite it applies to. Values are brought into
 * range as they are set, so the getters return usable numbers without further checks.
 */
#include "engine/scene/ProgressTimer.h"

#include <algorithm>

#include "engine/scene/Sprite.h"

namespace engine {

namespace {

Vec2 clamp01(const Vec2& v) { return Vec2(std::clamp(v.x, 0.0f, 1.0f), std::clamp(v.y, 0.0f, 1.0f)); }

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sprite) {
    auto* timer = new ProgressTimer;
    // The sprite is attached only after init succeeds; a null sprite fails here too, and the timer
    // is deleted before it reaches the autorelease pool.
    if (timer->init() && timer->initWithSprite(sprite)) {
        timer->autorelease();
        return timer;
    }
    delete timer;
    return nullptr;
}

ProgressTimer::~ProgressTimer() { releaseAndClear(sprite_); }

bool ProgressTimer::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool ProgressTimer::initWithSprite(Sprite* sprite) {
    if (!sprite) return false;
    setSprite(sprite);
    return true;
}

void ProgressTimer::setSprite(Sprite* sprite) {
    retainInto(sprite_, sprite);
    setContentSize(sprite_ ? sprite_->getContentSize() : Size());
}

void ProgressTimer::setPercentage(float percentage) {
    // NaN needs its own test, since clamp would return it unchanged; 130 is stored as 100.
    percentage_ = percentage == percentage ? std::clamp(percentage, 0.0f, 100.0f) : 0.0f;  // NaN: empty
}

void ProgressTimer::setMidpoint(const Vec2& midpoint) { midpoint_ = clamp01(midpoint); }

void ProgressTimer::setBarChangeRate(const Vec2& rate) { barChangeRate_ = clamp01(rate); }

void ProgressTimer::setColor(const Color3B& color) {
    Node::setColor(color);
    // The sprite is not a child, so cascading cannot reach it.
    if (sprite_) sprite_->setColor(color);
}

void ProgressTimer::setOpacity(std::uint8_t opacity) {
    Node::setOpacity(opacity);
    if (sprite_) sprite_->setOpacity(opacity);
}

}  // namespace engine
