#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/ui/WidgetLayout.h"

// Our layout files (they keep the names the game asks for, "lumaform/setting.csb" and the like; the
// content is JSON, described in docs/layout-format.md), parsed into a plain tree that the layout
// loader turns into nodes and widgets, with the optional timeline that moves named nodes.
namespace engine {

enum class LayoutNodeType {
    Node,
    Sprite,
    Button,
    Text,
    TextField,
    Image,
    LoadingBar,
    Panel,
    ScrollView,
    PageView,
    ListView,
    CheckBox,
};

// The name a layout file uses for a type ("node", "sprite", "textField", ...).
const char* layoutNodeTypeName(LayoutNodeType type);

enum class LayoutDirection { None, Vertical, Horizontal, Both };
enum class LoadingBarDirection { Left, Right };  // the side the bar grows from
// Properties of the widget types. Each type reads the members its docs list; the others keep
// their defaults.
struct LayoutWidgetData {
    // every widget
    bool touchEnabled = false;
    bool swallowTouches = true;
    bool enabled = true;
    bool bright = true;

    // images of sprites, image views and loading bars: a frame of the sprite-frame cache or an
    // image file found through the search paths
    std::string frame;
    std::string file;
    bool scale9 = false;
    Rect capInsets;

    // button states (frame names)
    std::string normal;
    std::string pressed;
    std::string disabled;

    // text, text-field string and button title
    std::string text;
    std::string font;
    float fontSize = 0;
    Color4B textColor{255, 255, 255, 255};
    TextHAlign hAlign = TextHAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
    std::optional<Size> textArea;  // fixed text dimensions; none means as large as the text

    // text field
    std::string placeholder;
    Color4B placeholderColor{166, 166, 166, 255};
    int maxLength = 0;              // 0: no limit
    std::string allowedCharacters;  // the characters typing may enter (UTF-8); empty: every one

    // loading bar
    float percent = 100;
    LoadingBarDirection barDirection = LoadingBarDirection::Left;

    // panel and the views
    bool clipping = false;
    std::optional<Color3B> backgroundColor;
    std::uint8_t backgroundOpacity = 255;

    // scroll, page and list views
    LayoutDirection scrollDirection = LayoutDirection::Vertical;
    std::optional<Size> innerSize;
    bool bounce = false;
    bool inertia = true;
    bool scrollBar = true;
    float itemMargin = 0;  // list view

    // check box (frame names)
    std::string background;
    std::string backgroundSelected;
    std::string cross;
    std::string backgroundDisabled;
    std::string crossDisabled;
    bool selected = false;
};

struct LayoutNodeData {
    std::string name;
    LayoutNodeType type = LayoutNodeType::Node;
    Vec2 position;
    Vec2 anchor;                      // defaults by type: see docs/layout-format.md
    std::optional<Size> contentSize;  // none: the image's or text's own size (zero for plain nodes)
    float scaleX = 1, scaleY = 1;
    float rotation = 0;  // degrees, clockwise
    bool visible = true;
    std::uint8_t opacity = 255;
    Color3B color;
    int localZ = 0;
    int tag = -1;
    bool cascadeOpacity = false;
    bool cascadeColor = false;
    LayoutParameterData layout;
    LayoutWidgetData widget;
    std::vector<LayoutNodeData> children;  // in file order
};

enum class TimelineProperty { Position, Scale, Rotation, Opacity, Visible };
const char* timelinePropertyName(TimelineProperty property);

// The value of a track at a frame: position and scale use `vec`, rotation and opacity `number`,
// visibility `visible`.
struct TimelineValue {
    Vec2 vec;
    float number = 0;
    bool visible = true;
};

struct TimelineKey {
    int frame = 0;
    TimelineValue value;
};

struct LayoutTrack {
    std::string node;  // the name of the node it moves (the first of that name, depth first)
    TimelineProperty property = TimelineProperty::Position;
    std::vector<TimelineKey> keys;  // ascending frames, at least one

    // Before the first key the first key's value, after the last the last's; in between linear
    // for numbers and points, a step (the last key at or before the frame) for visibility.
    TimelineValue valueAt(float frame) const;
};

struct LayoutRange {
    std::string name;
    int start = 0;
    int end = 0;
};

struct LayoutTimeline {
    float fps = 60;
    int endFrame = 0;
    std::vector<LayoutTrack> tracks;
    std::vector<LayoutRange> ranges;

    const LayoutRange* findRange(const std::string& name) const;
};

struct LayoutData {
    std::string source;               // the file it came from
    std::vector<std::string> sheets;  // sprite sheets the layout's frames come from, loaded first
    LayoutNodeData root;
    std::optional<LayoutTimeline> timeline;

    // Depth-first in child order, the root included; nullptr when no node has the name.
    const LayoutNodeData* findNode(const std::string& name) const;

    // Parses a layout document; `source` names it in error messages. On failure the answer is
    // empty and `error` says which file, where in it and what is wrong.
    static std::optional<LayoutData> parse(const std::string& json, const std::string& source,
                                           std::string* error = nullptr);
    // Reads a layout file found through the search paths.
    static std::optional<LayoutData> parseFile(const std::string& filename, std::string* error = nullptr);
};

}  // namespace engine
