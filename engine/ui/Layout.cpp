/*
 * Initialises a panel with its anchor at the bottom-left corner.
 */
#include "engine/ui/Layout.h"

namespace engine::ui {

bool Layout::init() {
    if (!Widget::init()) return false;
    setAnchorPoint(Vec2(0, 0));
    return true;
}

}  // namespace engine::ui
