#pragma once

#include "engine/scene/Layer.h"
#include "engine/ui/ScrollView.h"
#include "game/core/Define.h"

namespace marlotte {

// The container of a scrolling list: the caller adds the rows (anchored at their top centre) in
// display order, and the container stacks them from the top down, one directly below the other,
// sizing itself to them but never lower than minimumExtent - 5.
class ScrollViewInner : public engine::Layer {
public:
    [[nodiscard]] static ScrollViewInner* create();
    [[nodiscard]] static ScrollViewInner* create(float minimumExtent);

    ~ScrollViewInner() override;
    [[nodiscard]] bool init() override;
    [[nodiscard]] bool init(float minimumExtent);
    // Inside a scroll view's inner container: stacks again with its own minimum and gives the view's
    // inner container its size.
    void onEnter() override;

    // Stacks the children top-down (the direction is not used: always vertical) and resizes.
    void adjustLayerToChildren(engine::ui::ScrollView::Direction direction, float minimumExtent);
    // The content size of the last row; callers ask only when there is one.
    engine::Size getLastItemSize() const;

    float getMinimumExtent() const { return minimumExtent; }

private:
    void stackFrom(float top);

    float minimumExtent = Define::menu_contents_height;
};

}  // namespace marlotte
