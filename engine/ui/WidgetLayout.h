#pragma once

#include <optional>

#include "engine/base/Types.h"

// The widget types that layout files name too: text alignment and the parameters of the widget
// layout pass. The layout loader fills them from a file; the widgets own them.
namespace engine {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };
enum class LayoutAlign { None, TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

struct Margin {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margin&) const = default;
};

// How the widget layout pass places a node inside its parent when the parent's size changes.
struct LayoutParameterData {
    std::optional<Vec2> percentPosition;    // position as a fraction of the parent's size
    std::optional<Size> percentSize;        // content size as a fraction of the parent's size
    LayoutAlign align = LayoutAlign::None;  // stick to an edge or corner of the parent
    Margin margin;                          // distance kept from the edges it sticks to
};

}  // namespace engine
