/*
 * Loads the five images of a check box and toggles it on a tap. The content size is refreshed
 * once, after the images are in place. A touch end passes through the base widget first, then may
 * flip the state and call the listener.
 */
#include "engine/ui/CheckBox.h"

namespace engine::ui {
namespace {

void loadOrClear(WidgetImage& image, const std::string& name, Widget::TextureResType type) {
    if (name.empty())
        image.clear();
    else
        image.load(name, type);
}

}  // namespace

bool CheckBox::init(const std::string& background, const std::string& cross, TextureResType type) {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(true);
    setTouchEnabled(true);
    loadTextures(background, "", cross, "", "", type);
    return true;
}

void CheckBox::loadTextures(const std::string& background, const std::string& backgroundSelected,
                            const std::string& cross, const std::string& backgroundDisabled,
                            const std::string& crossDisabled, TextureResType type) {
    loadOrClear(background_, background, type);
    loadOrClear(backgroundSelected_, backgroundSelected, type);
    loadOrClear(cross_, cross, type);
    loadOrClear(backgroundDisabled_, backgroundDisabled, type);
    loadOrClear(crossDisabled_, crossDisabled, type);
    updateContentSizeFromRenderer();
}

void CheckBox::onTouchEnded(Touch* touch, Event* event) {
    // The touch event first (ENDED or CANCELED), then, for a tap, the toggle and its report.
    retain();
    Widget::onTouchEnded(touch, event);
    const Vec2& end = getTouchEndPosition();
    // Only the end point is tested here, so a finger that left the box and came back still toggles
    // it.
    if (hitTest(end) && isClippingParentContainsPoint(end)) {
        selected_ = !selected_;
        if (eventCallback_) {
            // Copied so that a listener may replace itself while it runs; the state has already
            // flipped, so isSelected agrees with the report.
            const ccCheckBoxCallback callback = eventCallback_;
            callback(this, selected_ ? EventType::SELECTED : EventType::UNSELECTED);
        }
    }
    release();
}

}  // namespace engine::ui
