/*
 * Stacks widgets in order inside a scroll view's inner container. items_ holds the order as plain
 * pointers beside the container's own children, so insertion and removal change both and then call
 * refreshView, which sizes the container and places the items again.
 */
#include "engine/ui/ListView.h"

#include <algorithm>

namespace engine::ui {

void ListView::insertCustomItem(Widget* item, int index) {
    // Refusing a widget that has a parent also keeps an item from being listed twice.
    if (!item || item->getParent()) return;
    index = std::clamp(index, 0, static_cast<int>(items_.size()));
    items_.insert(items_.begin() + index, item);
    addChild(item);
    refreshView();
}

Widget* ListView::getItem(int index) const {
    return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<std::size_t>(index)] : nullptr;
}

int ListView::getIndex(const Widget* item) const {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void ListView::removeItem(int index) {
    Widget* item = getItem(index);
    if (!item) return;
    items_.erase(items_.begin() + index);
    removeChild(item, true);
    refreshView();
}

void ListView::removeAllItems() {
    while (!items_.empty()) removeLastItem();
}

void ListView::setItemsMargin(float margin) {
    margin_ = margin;
    refreshView();
}

void ListView::refreshView() {
    const bool horizontal = getDirection() == Direction::HORIZONTAL;
    float extent = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Size s = items_[i]->getContentSize();
        extent += (horizontal ? s.width * items_[i]->getScaleX() : s.height * items_[i]->getScaleY());
        if (i + 1 < items_.size()) extent += margin_;
    }
    const Size view = getContentSize();
    setInnerContainerSize(horizontal ? Size(extent, view.height) : Size(view.width, extent));
    // Read back because the container is at least as large as the view: a short vertical list
    // still starts at the view's top.
    const Size inner = getInnerContainerSize();
    float along = horizontal ? 0 : inner.height;
    for (Widget* item : items_) {
        const Size s = item->getContentSize();
        const float w = s.width * item->getScaleX(), h = s.height * item->getScaleY();
        const Vec2 a = item->getAnchorPoint();
        if (horizontal) {
            item->setPosition(Vec2(along + a.x * w, a.y * h));
            along += w + margin_;
        } else {
            // Items 30 and 50 high with margin 10 need 90; in a container of that height, anchored
            // at 0.5, they land at y = 90 - 15 = 75 and y = 50 - 25 = 25.
            item->setPosition(Vec2(a.x * w, along - (1 - a.y) * h));
            along -= h + margin_;
        }
    }
}

}  // namespace engine::ui
