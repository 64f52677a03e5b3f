/*
 * Tracks a percentage and turns it into the filled part of the content box, worked out on request
 * from the current size.
 */
#include "engine/ui/LoadingBar.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

bool LoadingBar::init(const std::string& name, TextureResType type, float percent) {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(true);
    if (!name.empty()) loadTexture(name, type);
    setPercent(percent);
    return true;
}

void LoadingBar::loadTexture(const std::string& name, TextureResType type) {
    if (name.empty())
        image_.clear();
    else
        image_.load(name, type);
    updateContentSizeFromRenderer();
}

void LoadingBar::setPercent(float percent) {
    // NaN is caught first because std::clamp would let it through.
    percent_ = std::isnan(percent) ? 0.0f : std::clamp(percent, 0.0f, 100.0f);
}

Rect LoadingBar::getFilledRect() const {
    const Size& s = getContentSize();
    const float w = s.width * percent_ / 100.0f;
    // At 25 percent of a width of 200, LEFT fills x from 0 to 50 and RIGHT fills x from 150 to
    // 200.
    return direction_ == Direction::LEFT ? Rect(0, 0, w, s.height) : Rect(s.width - w, 0, w, s.height);
}

void LoadingBar::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    const Size shown = getContentSize();
    ignoreContentAdaptWithSize(!enabled);
    if (enabled && getCustomSize() == Size()) setContentSize(shown);
}

}  // namespace engine::ui
