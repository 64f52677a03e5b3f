/*
 * Loads or clears one image, refreshes the content size from it, and switches the widget between
 * the image's size and a set one.
 */
#include "engine/ui/ImageView.h"

namespace engine::ui {

bool ImageView::init(const std::string& name, TextureResType type) {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(true);
    if (!name.empty()) loadTexture(name, type);
    return true;
}

void ImageView::loadTexture(const std::string& name, TextureResType type) {
    if (name.empty())
        image_.clear();
    else
        image_.load(name, type);
    updateContentSizeFromRenderer();
}

void ImageView::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    const Size shown = getContentSize();
    ignoreContentAdaptWithSize(!enabled);
    // A custom size that is already set is kept; otherwise the size read before the switch is set.
    if (enabled && getCustomSize() == Size()) setContentSize(shown);
}

}  // namespace engine::ui
