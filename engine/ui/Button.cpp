/*
 * Keeps a button's three images and works out from the widget's enabled, bright and highlight
 * state which one is current. Both init paths lead to loadTextures, which hands each name to its
 * own loader. Only the normal loader refreshes the content size, because getVirtualRendererSize
 * reads that image alone.
 */
#include "engine/ui/Button.h"

namespace engine::ui {

bool Button::init() { return init("", "", "", TextureResType::LOCAL); }

bool Button::init(const std::string& normal, const std::string& pressed, const std::string& disabled,
                  TextureResType type) {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(true);
    setTouchEnabled(true);
    loadTextures(normal, pressed, disabled, type);
    return true;
}

void Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type) {
    loadTextureNormal(normal, type);
    loadTexturePressed(pressed, type);
    loadTextureDisabled(disabled, type);
}

void Button::loadTextureNormal(const std::string& name, TextureResType type) {
    if (name.empty())
        normal_.clear();
    else
        normal_.load(name, type);
    updateContentSizeFromRenderer();
}

void Button::loadTexturePressed(const std::string& name, TextureResType type) {
    if (name.empty())
        pressed_.clear();
    else
        pressed_.load(name, type);
}

void Button::loadTextureDisabled(const std::string& name, TextureResType type) {
    if (name.empty())
        disabled_.clear();
    else
        disabled_.load(name, type);
}

Button::State Button::getState() const {
    // Disabled and dimmed are tested first, so a dimmed button that is held down reports DISABLED,
    // not PRESSED.
    if (!isEnabled() || !isBright()) return State::DISABLED;
    return getBrightStyle() == BrightStyle::HIGHLIGHT ? State::PRESSED : State::NORMAL;
}

// The name comes from the current state's own image, with no fallback to the normal one when that
// image was cleared.
const std::string& Button::getCurrentImageName() const {
    switch (getState()) {
        case State::PRESSED:
            return pressed_.name();
        case State::DISABLED:
            return disabled_.name();
        case State::NORMAL:
            break;
    }
    return normal_.name();
}

void Button::setScale9Enabled(bool enabled) {
    scale9_ = enabled;
    // Read before the adapt flag changes, since that call may already alter the content size.
    const Size shown = getContentSize();
    ignoreContentAdaptWithSize(!enabled);
    // A nine-slice button keeps the size it showed until another is set.
    if (enabled && getCustomSize() == Size()) setContentSize(shown);
}

}  // namespace engine::ui
