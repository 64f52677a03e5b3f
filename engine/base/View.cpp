/*
 * Holds the design and frame sizes and derives the scale between them; a frame with a side of zero
 * or less counts as unset, which gives scale 1.
 */
#include "engine/base/View.h"

#include <algorithm>

namespace engine {

View* View::create(const std::string& name) {
    auto* view = new View(name);
    view->autorelease();
    return view;
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // Refusing such sizes keeps getScale from dividing by zero.
    if (width <= 0.0f || height <= 0.0f) return;
    designSize_ = Size(width, height);
    policy_ = policy;
}

void View::setFrameSize(float width, float height) {
    frameSize_ = Size(width, height);
    frameSizeSet_ = width > 0.0f && height > 0.0f;
}

Size View::getFrameSize() const { return frameSizeSet_ ? frameSize_ : designSize_; }

float View::getScale() const {
    const Size frame = getFrameSize();
    // The smaller ratio fits both sides: a 1080 x 1440 frame over 540 x 960 gives min(2, 1.5) =
    // 1.5.
    return std::min(frame.width / designSize_.width, frame.height / designSize_.height);
}

}  // namespace engine
