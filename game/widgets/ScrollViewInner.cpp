/*
 * Stacks the rows of a scrolling list from the top down and sizes the container to them. The
 * layout runs when the layer enters a scene, and the resulting size goes on to the enclosing
 * scroll view; rows added later need another adjustLayerToChildren call.
 */
#include "game/widgets/ScrollViewInner.h"

#include <algorithm>

namespace marlotte {

ScrollViewInner* ScrollViewInner::create() { return create(Define::menu_contents_height); }

ScrollViewInner* ScrollViewInner::create(float extent) { return engine::createAndInit<ScrollViewInner>(extent); }

ScrollViewInner::~ScrollViewInner() = default;

bool ScrollViewInner::init() { return engine::Layer::init(); }

bool ScrollViewInner::init(float extent) {
    if (!init()) return false;
    minimumExtent = extent;
    return true;
}

void ScrollViewInner::onEnter() {
    engine::Layer::onEnter();
    engine::Node* parent = getParent();
    // The view is the grandparent, since its inner container sits in between; under any other
    // parent no layout happens here.
    auto* view = parent != nullptr ? dynamic_cast<engine::ui::ScrollView*>(parent->getParent()) : nullptr;
    if (view != nullptr) {
        adjustLayerToChildren(view->getDirection(), minimumExtent);
        view->setInnerContainerSize(getContentSize());
    }
}

void ScrollViewInner::stackFrom(float top) {
    const float x = getContentSize().width / 2;
    float y = top;
    for (engine::Node* child : getChildren()) {
        child->setPosition(x, y);
        y = child->getBoundingBox().getMinY();
    }
}

void ScrollViewInner::adjustLayerToChildren(engine::ui::ScrollView::Direction, float extentAtLeast) {
    const float width = getContentSize().width;
    // This first pass only measures: three unscaled rows 100 high end at -300, so extent is 300.
    // With a minimum of 200 the height becomes 295, and the second pass stacks from 295 down to
    // -5.
    stackFrom(0);
    const auto& children = getChildren();
    const float extent =
        children.empty() ? 0.0f
                         : children.front()->getBoundingBox().getMaxY() - children.back()->getBoundingBox().getMinY();
    // The last 5 px of the rows hang below the bottom edge.
    const float height = std::max(std::max(extent - 5.0f, extentAtLeast - 5.0f), 1.0f);
    setContentSize(engine::Size(width, height));
    stackFrom(height);
    setContentSize(engine::Size(width, height));
}

engine::Size ScrollViewInner::getLastItemSize() const {
    const auto& children = getChildren();
    return children.empty() ? engine::Size() : children.back()->getContentSize();
}

}  // namespace marlotte
