/*
 * Turns layout JSON into a tree of nodes with an optional timeline, refusing what it does not
 * know, and answers lookups on the result: a node or range by name, a track's value at a frame.
 * LayoutData::parse() checks the top-level keys, reads the tree through parseNode() and then the
 * timeline, which needs the finished tree to check its node names. Fields wraps one JSON object
 * together with the path to it. Its fail() throws a LayoutError, which parse() catches and turns
 * into an error text and an empty result.
 */
#include "engine/layout/LayoutData.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>
#include <string_view>

#include "engine/base/DataFile.h"

namespace engine {

namespace {

using rapidjson::Value;

// The root has depth 0, so a node at depth 64 passes and one at 65 is refused. This bounds the
// recursion of parseNode() and, for parsed trees, of findIn().
constexpr int kMaxDepth = 64;

// Is `s` well-formed UTF-8 (every lead byte followed by its continuation bytes, nothing stray)?
bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xC3 shifted right by 5 is 0x6, so two
        // bytes. A continuation byte such as 0x80 fits no pattern and gets 0, which marks it as
        // stray.
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        // Also catches a sequence cut off by the end of the text, so the loop below stays within
        // it.
        if (length == 0 || i + length > s.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Carries a finished message from Fields::fail() to LayoutData::parse(). It does not derive from
// std::exception, so a handler for that type would not catch it.
struct LayoutError {
    std::string message;
};

// One row per node type: its name in the JSON, its defaults for touch and anchor, and the extra
// keys it accepts.
struct TypeInfo {
    LayoutNodeType type;
    const char* name;
    bool widget;
    bool touchByDefault;
    Vec2 anchor;
    std::initializer_list<const char*> keys;  // besides the keys every node has
};

// Macros, because one initializer list cannot be spliced into another; they are undefined again
// after the table.
#define WIDGET_KEYS "touchEnabled", "swallowTouches", "enabled", "bright"
#define IMAGE_KEYS "frame", "file", "scale9", "capInsets"
#define PANEL_KEYS "clipping", "backgroundColor", "backgroundOpacity"
#define SCROLL_KEYS "direction", "innerSize", "bounce", "inertia", "scrollBar"

// clang-format off
const TypeInfo kTypes[] = {
    {LayoutNodeType::Node, "node", false, false, {0, 0}, {}},
    {LayoutNodeType::Sprite, "sprite", false, false, {0.5f, 0.5f}, {"frame", "file"}},
    {LayoutNodeType::Button, "button", true, true, {0.5f, 0.5f},
     {WIDGET_KEYS, "normal", "pressed", "disabled", "scale9", "capInsets", "text", "font", "fontSize", "textColor"}},
    {LayoutNodeType::Text, "text", true, false, {0.5f, 0.5f},
     {WIDGET_KEYS, "text", "font", "fontSize", "textColor", "hAlign", "vAlign", "textArea"}},
    {LayoutNodeType::TextField, "textField", true, true, {0.5f, 0.5f},
     {WIDGET_KEYS, "text", "placeholder", "font", "fontSize", "textColor", "placeholderColor", "maxLength",
      "allowedCharacters", "hAlign", "vAlign", "textArea"}},
    {LayoutNodeType::Image, "image", true, false, {0.5f, 0.5f}, {WIDGET_KEYS, IMAGE_KEYS}},
    {LayoutNodeType::LoadingBar, "loadingBar", true, false, {0.5f, 0.5f},
     {WIDGET_KEYS, IMAGE_KEYS, "percent", "direction"}},
    {LayoutNodeType::Panel, "panel", true, false, {0, 0}, {WIDGET_KEYS, PANEL_KEYS}},
    {LayoutNodeType::ScrollView, "scrollView", true, true, {0, 0}, {WIDGET_KEYS, PANEL_KEYS, SCROLL_KEYS}},
    {LayoutNodeType::PageView, "pageView", true, true, {0, 0}, {WIDGET_KEYS, PANEL_KEYS, "direction", "bounce"}},
    {LayoutNodeType::ListView, "listView", true, true, {0, 0}, {WIDGET_KEYS, PANEL_KEYS, SCROLL_KEYS, "itemMargin"}},
    {LayoutNodeType::CheckBox, "checkBox", true, true, {0.5f, 0.5f},
     {WIDGET_KEYS, "background", "backgroundSelected", "cross", "backgroundDisabled", "crossDisabled", "selected"}},
};
// clang-format on

#undef WIDGET_KEYS
#undef IMAGE_KEYS
#undef PANEL_KEYS
#undef SCROLL_KEYS

// A new key must be listed here or in its type's row as well as read in parseNode() or
// parseWidget(); otherwise onlyKeys() rejects files that use it.
constexpr const char* kNodeKeys[] = {"name",           "type",         "position", "anchor",  "size", "scale",
                                     "rotation",       "visible",      "opacity",  "color",   "z",    "tag",
                                     "cascadeOpacity", "cascadeColor", "layout",   "children"};

// Gives nullptr for an unknown name, which parseNode() reports as an error.
const TypeInfo* typeNamed(std::string_view name) {
    if (name == "layout") name = "panel";  // the engine calls the panel widget a layout
    for (const auto& t : kTypes)
        if (name == t.name) return &t;
    return nullptr;
}

// A type without a row is treated as a plain node, so the result is a valid reference in that case
// too.
const TypeInfo& infoOf(LayoutNodeType type) {
    for (const auto& t : kTypes)
        if (t.type == type) return t;
    return kTypes[0];
}

// Reads the members of one JSON object, naming the place in every error.
class Fields {
public:
    // Holds a reference to the JSON value, which must outlive this object. The value may still be
    // of the wrong kind: callers build Fields first so that they can use fail(), and must check
    // IsObject() before reading a member.
    Fields(const Value& object, std::string where) : object_(object), where_(std::move(where)) {}

    // Being noreturn, it lets the readers below go on after a failed check without an else, and
    // lets choice() end without a return.
    [[noreturn]] void fail(const std::string& what) const { throw LayoutError{where_ + ": " + what}; }

    // A missing key gives nullptr, but a key written as null gives a value, which the typed
    // readers then refuse. Null is therefore not a way to ask for the default.
    const Value* get(const char* key) const {
        auto it = object_.FindMember(key);
        return it == object_.MemberEnd() ? nullptr : &it->value;
    }

    void onlyKeys(const std::set<std::string_view>& allowed, const char* kind) const {
        for (auto it = object_.MemberBegin(); it != object_.MemberEnd(); ++it) {
            // Built with its length, so a key containing a zero character is compared in full.
            const std::string_view key(it->name.GetString(), it->name.GetStringLength());
            if (!allowed.count(key)) fail("unknown key \"" + std::string(key) + "\" for " + kind);
        }
    }

    // Here and in the other readers with a fallback, the fallback stands for a missing key only; a
    // value of the wrong type is an error.
    std::string string(const char* key, const std::string& fallback = {}) const {
        const Value* v = get(key);
        if (!v) return fallback;
        if (!v->IsString()) fail(std::string("\"") + key + "\" must be a string");
        return std::string(v->GetString(), v->GetStringLength());
    }

    bool boolean(const char* key, bool fallback) const {
        const Value* v = get(key);
        if (!v) return fallback;
        if (!v->IsBool()) fail(std::string("\"") + key + "\" must be true or false");
        return v->GetBool();
    }

    float number(const char* key, float fallback) const {
        const Value* v = get(key);
        return v ? numberOf(*v, key) : fallback;
    }

    // The limits apply to the value in the file, not to the fallback, which is returned unchecked.
    int integer(const char* key, int fallback, long long min = std::numeric_limits<int>::min(),
                long long max = std::numeric_limits<int>::max()) const {
        const Value* v = get(key);
        return v ? integerOf(*v, key, min, max) : fallback;
    }

    float numberOf(const Value& v, const std::string& what) const {
        if (!v.IsNumber() || !std::isfinite(v.GetDouble())) fail("\"" + what + "\" must be a number");
        return static_cast<float>(v.GetDouble());
    }

    // A number written as 3.0 is refused, since the parser stores it as a double. Reading 64 bits
    // lets a value too large for int reach the range check instead of wrapping; the limits must
    // themselves fit an int for the cast to hold.
    int integerOf(const Value& v, const std::string& what, long long min, long long max) const {
        if (!v.IsInt64()) fail("\"" + what + "\" must be an integer");
        const long long i = v.GetInt64();
        if (i < min || i > max)
            fail("\"" + what + "\" must lie between " + std::to_string(min) + " and " + std::to_string(max));
        return static_cast<int>(i);
    }

    // Returns exactly `count` numbers, so callers index the result without checking. `form`
    // describes the expected shape and serves for a wrong length as well as a wrong item.
    std::vector<float> numbers(const Value& v, const std::string& what, std::size_t count, const char* form) const {
        if (!v.IsArray() || v.Size() != count) fail("\"" + what + "\" must be " + form);
        std::vector<float> out;
        for (const auto& item : v.GetArray()) {
            if (!item.IsNumber() || !std::isfinite(item.GetDouble())) fail("\"" + what + "\" must be " + form);
            out.push_back(static_cast<float>(item.GetDouble()));
        }
        return out;
    }

    Vec2 point(const Value& v, const std::string& what) const {
        const auto n = numbers(v, what, 2, "an array of 2 numbers [x, y]");
        return {n[0], n[1]};
    }

    // An empty result lets the caller tell a missing key from [0, 0] and keep its own default.
    std::optional<Vec2> point(const char* key) const {
        const Value* v = get(key);
        if (!v) return std::nullopt;
        return point(*v, key);
    }

    std::optional<Size> size(const char* key) const {
        const Value* v = get(key);
        if (!v) return std::nullopt;
        const auto n = numbers(*v, key, 2, "an array of 2 numbers [width, height]");
        // Zero is accepted; only a negative width or height is an error.
        if (n[0] < 0 || n[1] < 0) fail(std::string("\"") + key + "\" must not be negative");
        return Size(n[0], n[1]);
    }

    std::optional<Rect> rect(const char* key) const {
        const Value* v = get(key);
        if (!v) return std::nullopt;
        const auto n = numbers(*v, key, 4, "an array of 4 numbers [x, y, width, height]");
        return Rect(n[0], n[1], n[2], n[3]);
    }

    // The key must be present: color3() and color4() test for it before calling. The result has 3
    // entries, or possibly 4 when `alpha` is set.
    std::vector<int> channels(const char* key, bool alpha) const {
        const Value* v = get(key);
        const char* form = alpha ? "an array [r, g, b] or [r, g, b, a] of integers 0 to 255"
                                 : "an array [r, g, b] of integers 0 to 255";
        if (!v->IsArray() || (v->Size() != 3 && !(alpha && v->Size() == 4)))
            fail(std::string("\"") + key + "\" must be " + form);
        std::vector<int> out;
        for (const auto& c : v->GetArray()) {
            // Checked here so that the casts to bytes in color3() and color4() lose nothing.
            if (!c.IsInt() || c.GetInt() < 0 || c.GetInt() > 255) fail(std::string("\"") + key + "\" must be " + form);
            out.push_back(c.GetInt());
        }
        return out;
    }

    std::optional<Color3B> color3(const char* key) const {
        if (!get(key)) return std::nullopt;
        const auto c = channels(key, false);
        return Color3B(static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                       static_cast<std::uint8_t>(c[2]));
    }

    std::optional<Color4B> color4(const char* key) const {
        if (!get(key)) return std::nullopt;
        // Without a fourth channel the color is opaque: [10, 20, 30] becomes 10, 20, 30, 255.
        const auto c = channels(key, true);
        return Color4B(static_cast<std::uint8_t>(c[0]), static_cast<std::uint8_t>(c[1]),
                       static_cast<std::uint8_t>(c[2]), static_cast<std::uint8_t>(c.size() == 4 ? c[3] : 255));
    }

    // Maps a string to the value paired with it. The names are gathered while comparing, so by the
    // time no option has matched, the error can list them: "left", "right". A value that is not a
    // string matches none and ends in the same error.
    template <typename E>
    E choice(const char* key, E fallback, std::initializer_list<std::pair<const char*, E>> options) const {
        const Value* v = get(key);
        if (!v) return fallback;
        std::string list;
        for (const auto& [name, value] : options) {
            if (v->IsString() && std::string_view(v->GetString()) == name) return value;
            list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
        }
        fail(std::string("\"") + key + "\" must be one of " + list);
    }

    const std::string& where() const { return where_; }

private:
    const Value& object_;
    std::string where_;
};

// Gives a node's place for error messages: its name, or its index in brackets if it has none. The
// third child of "menu" without a name becomes "menu/[2]". It runs before the node has been
// checked, so it must cope with a value that is no object.
std::string describe(const std::string& parentPath, const Value& node, std::size_t index) {
    std::string name;
    if (node.IsObject()) {
        auto it = node.FindMember("name");
        if (it != node.MemberEnd() && it->value.IsString()) name = it->value.GetString();
    }
    const std::string self = name.empty() ? "[" + std::to_string(index) + "]" : name;
    return parentPath.empty() ? self : parentPath + "/" + self;
}

LayoutParameterData parseLayoutParameter(const Value& v, const std::string& where) {
    Fields f(v, where + ": \"layout\"");
    if (!v.IsObject()) f.fail("must be an object");
    f.onlyKeys({"percentPosition", "percentSize", "align", "margin"}, "a layout parameter");
    LayoutParameterData p;
    p.percentPosition = f.point("percentPosition");
    // Read as a point, not through size(), so the no-negatives rule of size() does not apply to
    // these fractions.
    if (const Value* s = f.get("percentSize")) {
        const Vec2 fraction = f.point(*s, "percentSize");
        p.percentSize = Size(fraction.x, fraction.y);
    }
    using A = LayoutAlign;
    p.align = f.choice<A>("align", A::None,
                          {{"none", A::None},
                           {"topLeft", A::TopLeft},
                           {"top", A::Top},
                           {"topRight", A::TopRight},
                           {"left", A::Left},
                           {"center", A::Center},
                           {"right", A::Right},
                           {"bottomLeft", A::BottomLeft},
                           {"bottom", A::Bottom},
                           {"bottomRight", A::BottomRight}});
    if (const Value* m = f.get("margin")) {
        const auto n = f.numbers(*m, "margin", 4, "an array of 4 numbers [left, top, right, bottom]");
        // The array is taken over position by position, so the member order of the margin must
        // stay left, top, right, bottom.
        p.margin = {n[0], n[1], n[2], n[3]};
    }
    return p;
}

// Runs for plain nodes and sprites too. parseNode() has already refused keys the type does not
// have, so those read as missing here and get their fallback, and almost nothing needs to branch
// on the type.
void parseWidget(const Fields& f, const TypeInfo& info, LayoutWidgetData& w) {
    w.touchEnabled = f.boolean("touchEnabled", info.touchByDefault);
    w.swallowTouches = f.boolean("swallowTouches", true);
    w.enabled = f.boolean("enabled", true);
    w.bright = f.boolean("bright", true);

    w.frame = f.string("frame");
    w.file = f.string("file");
    // An empty string counts as not given, so an empty "file" beside a "frame" passes.
    if (!w.frame.empty() && !w.file.empty()) f.fail("give either \"frame\" or \"file\", not both");
    w.scale9 = f.boolean("scale9", false);
    // Assigned only when given; otherwise the default of LayoutWidgetData stays. The colors of
    // text and placeholder work the same way.
    if (auto r = f.rect("capInsets")) w.capInsets = *r;

    w.normal = f.string("normal");
    w.pressed = f.string("pressed");
    w.disabled = f.string("disabled");

    w.text = f.string("text");
    w.font = f.string("font");
    w.fontSize = f.number("fontSize", 0);
    if (w.fontSize < 0) f.fail("\"fontSize\" must not be negative");
    if (auto c = f.color4("textColor")) w.textColor = *c;
    w.hAlign = f.choice<TextHAlign>(
        "hAlign", TextHAlign::Left,
        {{"left", TextHAlign::Left}, {"center", TextHAlign::Center}, {"right", TextHAlign::Right}});
    w.vAlign = f.choice<TextVAlign>(
        "vAlign", TextVAlign::Top,
        {{"top", TextVAlign::Top}, {"center", TextVAlign::Center}, {"bottom", TextVAlign::Bottom}});
    w.textArea = f.size("textArea");

    w.placeholder = f.string("placeholder");
    if (auto c = f.color4("placeholderColor")) w.placeholderColor = *c;
    // The last argument is the lower limit, so a negative length is refused; a missing one reads
    // as 0.
    w.maxLength = f.integer("maxLength", 0, 0);
    w.allowedCharacters = f.string("allowedCharacters");
    // Lets users of the parsed data split this text into characters without meeting a broken
    // sequence.
    if (!isUtf8(w.allowedCharacters)) f.fail("\"allowedCharacters\" must be UTF-8 text");

    w.percent = f.number("percent", 100);
    if (w.percent < 0 || w.percent > 100) f.fail("\"percent\" must lie between 0 and 100");

    w.clipping = f.boolean("clipping", false);
    w.backgroundColor = f.color3("backgroundColor");
    // The limits 0 and 255 make the cast to a byte lossless.
    w.backgroundOpacity = static_cast<std::uint8_t>(f.integer("backgroundOpacity", 255, 0, 255));

    // The key "direction" has two meanings: the side of a loading bar, or the way a view scrolls.
    // Each has its own words, so "left" is an error for a list view and "vertical" is one for a
    // loading bar.
    if (info.type == LayoutNodeType::LoadingBar) {
        w.barDirection =
            f.choice<LoadingBarDirection>("direction", LoadingBarDirection::Left,
                                          {{"left", LoadingBarDirection::Left}, {"right", LoadingBarDirection::Right}});
    } else {
        // Types that do not scroll end up with Vertical as well, since "direction" is not among
        // their keys.
        const LayoutDirection fallback =
            info.type == LayoutNodeType::PageView ? LayoutDirection::Horizontal : LayoutDirection::Vertical;
        w.scrollDirection = f.choice<LayoutDirection>("direction", fallback,
                                                      {{"none", LayoutDirection::None},
                                                       {"vertical", LayoutDirection::Vertical},
                                                       {"horizontal", LayoutDirection::Horizontal},
                                                       {"both", LayoutDirection::Both}});
    }
    w.innerSize = f.size("innerSize");
    w.bounce = f.boolean("bounce", false);
    w.inertia = f.boolean("inertia", true);
    w.scrollBar = f.boolean("scrollBar", true);
    w.itemMargin = f.number("itemMargin", 0);

    w.background = f.string("background");
    w.backgroundSelected = f.string("backgroundSelected");
    w.cross = f.string("cross");
    w.backgroundDisabled = f.string("backgroundDisabled");
    w.crossDisabled = f.string("crossDisabled");
    w.selected = f.boolean("selected", false);
}

// Reads one node and, by recursion, its children. The type is settled first because the allowed
// keys and several defaults depend on it. The first error leaves the whole recursion by exception,
// so no partly read tree is returned.
LayoutNodeData parseNode(const Value& v, const std::string& path, int depth) {
    Fields f(v, path);
    if (!v.IsObject()) f.fail("a node must be an object");
    if (depth > kMaxDepth) f.fail("nodes are nested deeper than " + std::to_string(kMaxDepth));

    LayoutNodeData node;
    node.name = f.string("name");
    const Value* typeValue = f.get("type");
    // A node without "type" is a plain node; an empty string is not the same and fails as an
    // unknown type.
    const std::string typeName = typeValue ? f.string("type") : "node";
    const TypeInfo* info = typeNamed(typeName);
    if (!info) f.fail("unknown type \"" + typeName + "\"");
    node.type = info->type;

    // The views point at string literals from the two tables, so the set owns no text.
    std::set<std::string_view> allowed(std::begin(kNodeKeys), std::end(kNodeKeys));
    allowed.insert(info->keys.begin(), info->keys.end());
    // Uses the table's name, so a node written as "layout" is reported as "panel".
    f.onlyKeys(allowed, std::string("type \"" + std::string(info->name) + "\"").c_str());

    if (auto p = f.point("position")) node.position = *p;
    // The default depends on the type: the center for a button or sprite, the bottom-left corner
    // for a panel or plain node.
    node.anchor = f.point("anchor").value_or(info->anchor);
    node.contentSize = f.size("size");
    if (const Value* s = f.get("scale")) {
        // A single number scales both axes: 2 means the same as [2, 2].
        if (s->IsNumber()) {
            node.scaleX = node.scaleY = f.numberOf(*s, "scale");
        } else {
            const auto n = f.numbers(*s, "scale", 2, "a number or an array of 2 numbers [x, y]");
            node.scaleX = n[0];
            node.scaleY = n[1];
        }
    }
    node.rotation = f.number("rotation", 0);
    node.visible = f.boolean("visible", true);
    node.opacity = static_cast<std::uint8_t>(f.integer("opacity", 255, 0, 255));
    if (auto c = f.color3("color")) node.color = *c;
    node.localZ = f.integer("z", 0);
    node.tag = f.integer("tag", -1);
    node.cascadeOpacity = f.boolean("cascadeOpacity", false);
    node.cascadeColor = f.boolean("cascadeColor", false);
    if (const Value* l = f.get("layout")) node.layout = parseLayoutParameter(*l, path);
    parseWidget(f, *info, node.widget);

    if (const Value* children = f.get("children")) {
        if (!children->IsArray()) f.fail("\"children\" must be an array");
        std::size_t index = 0;
        for (const auto& child : children->GetArray()) {
            // The path is extended before the child is parsed, so an error inside it names the
            // child. Children keep their order from the file.
            node.children.push_back(parseNode(child, describe(path, child, index), depth + 1));
            ++index;
        }
    }
    return node;
}

// Searches depth first, a node before its children. If several nodes share a name, the first in
// file order wins; without a match the result is nullptr.
const LayoutNodeData* findIn(const LayoutNodeData& node, const std::string& name) {
    if (node.name == name) return &node;
    for (const auto& child : node.children)
        if (const LayoutNodeData* found = findIn(child, name)) return found;
    return nullptr;
}

// Fills just the member that belongs to the property: `vec` for position and scale, `number` for
// rotation and opacity, `visible` for visibility. The others keep their defaults.
TimelineValue keyValue(const Fields& f, const Value& v, TimelineProperty property) {
    TimelineValue value;
    switch (property) {
        case TimelineProperty::Position:
            value.vec = f.point(v, "value");
            break;
        case TimelineProperty::Scale:
            if (v.IsNumber()) {
                value.vec.x = value.vec.y = f.numberOf(v, "value");
            } else {
                const auto n = f.numbers(v, "value", 2, "a number or an array of 2 numbers [x, y]");
                value.vec = {n[0], n[1]};
            }
            break;
        case TimelineProperty::Rotation:
            value.number = f.numberOf(v, "value");
            break;
        case TimelineProperty::Opacity:
            // Keys hold whole opacities, but the value is stored as a float so that valueAt() can
            // return steps in between.
            value.number = static_cast<float>(f.integerOf(v, "value", 0, 255));
            break;
        case TimelineProperty::Visible:
            if (!v.IsBool()) f.fail("\"value\" must be true or false");
            value.visible = v.GetBool();
            break;
    }
    return value;
}

// Takes the parsed tree to check that tracks name existing nodes. "endFrame" is read before tracks
// and ranges because it is the upper limit for their frames.
LayoutTimeline parseTimeline(const Value& v, const LayoutNodeData& root, const std::string& source) {
    Fields f(v, source + ": timeline");
    if (!v.IsObject()) f.fail("must be an object");
    f.onlyKeys({"fps", "endFrame", "tracks", "ranges"}, "a timeline");
    LayoutTimeline timeline;
    timeline.fps = f.number("fps", 60);
    if (!(timeline.fps > 0)) f.fail("\"fps\" must be greater than 0");
    // Checked separately, since integer() would quietly turn a missing key into 0.
    if (!f.get("endFrame")) f.fail("\"endFrame\" is missing");
    timeline.endFrame = f.integer("endFrame", 0, 0);

    if (const Value* tracks = f.get("tracks")) {
        if (!tracks->IsArray()) f.fail("\"tracks\" must be an array");
        std::size_t index = 0;
        for (const auto& t : tracks->GetArray()) {
            Fields tf(t, f.where() + ": track " + std::to_string(index++));
            if (!t.IsObject()) tf.fail("must be an object");
            tf.onlyKeys({"node", "property", "keys"}, "a track");
            LayoutTrack track;
            track.node = tf.string("node");
            if (track.node.empty()) tf.fail("\"node\" is missing");
            // The track stores the name, not a pointer to the node, so it stays valid when the
            // tree is moved or copied.
            if (!findIn(root, track.node)) tf.fail("no node is named \"" + track.node + "\"");
            // Without this test a missing property would fall back to position.
            if (!tf.get("property")) tf.fail("\"property\" is missing");
            using P = TimelineProperty;
            track.property = tf.choice<P>("property", P::Position,
                                          {{"position", P::Position},
                                           {"scale", P::Scale},
                                           {"rotation", P::Rotation},
                                           {"opacity", P::Opacity},
                                           {"visible", P::Visible}});
            const Value* keys = tf.get("keys");
            if (!keys || !keys->IsArray() || keys->Empty()) tf.fail("\"keys\" must be an array of at least one key");
            for (const auto& k : keys->GetArray()) {
                // The number of keys read so far is the index of the current one, giving for
                // example "track 0 (door position): key 2".
                Fields kf(k, tf.where() + " (" + track.node + " " + timelinePropertyName(track.property) + "): key " +
                                 std::to_string(track.keys.size()));
                if (!k.IsObject()) kf.fail("must be an object");
                kf.onlyKeys({"frame", "value"}, "a key");
                if (!kf.get("frame") || !kf.get("value")) kf.fail("a key needs \"frame\" and \"value\"");
                TimelineKey key;
                key.frame = kf.integer("frame", 0, 0, timeline.endFrame);
                // Frames must strictly increase: valueAt() searches them by bisection and divides
                // by the distance between neighbors. Frames 0, 10, 10 fail at the third key.
                if (!track.keys.empty() && key.frame <= track.keys.back().frame)
                    kf.fail("frame " + std::to_string(key.frame) + " does not follow frame " +
                            std::to_string(track.keys.back().frame));
                key.value = keyValue(kf, *kf.get("value"), track.property);
                track.keys.push_back(key);
            }
            timeline.tracks.push_back(std::move(track));
        }
    }

    if (const Value* ranges = f.get("ranges")) {
        if (!ranges->IsArray()) f.fail("\"ranges\" must be an array");
        std::size_t index = 0;
        for (const auto& r : ranges->GetArray()) {
            Fields rf(r, f.where() + ": range " + std::to_string(index++));
            if (!r.IsObject()) rf.fail("must be an object");
            rf.onlyKeys({"name", "start", "end"}, "a range");
            LayoutRange range;
            range.name = rf.string("name");
            if (range.name.empty()) rf.fail("\"name\" is missing");
            // Asks the ranges read so far. findRange() returns the first match, so a second range
            // of the same name could not be reached.
            if (timeline.findRange(range.name)) rf.fail("a second range is named \"" + range.name + "\"");
            if (!rf.get("start") || !rf.get("end")) rf.fail("a range needs \"start\" and \"end\"");
            range.start = rf.integer("start", 0, 0, timeline.endFrame);
            // The start is the lower limit here: with start 10 and endFrame 60, an end of 5 is
            // refused as not between 10 and 60. A range of a single frame, with start equal to
            // end, passes.
            range.end = rf.integer("end", 0, range.start, timeline.endFrame);
            timeline.ranges.push_back(std::move(range));
        }
    }
    return timeline;
}

}  // namespace

const char* layoutNodeTypeName(LayoutNodeType type) { return infoOf(type).name; }

// The words match those parseTimeline() accepts, so messages show a property as the file spells
// it. The "?" covers a value outside the enum.
const char* timelinePropertyName(TimelineProperty property) {
    switch (property) {
        case TimelineProperty::Position:
            return "position";
        case TimelineProperty::Scale:
            return "scale";
        case TimelineProperty::Rotation:
            return "rotation";
        case TimelineProperty::Opacity:
            return "opacity";
        case TimelineProperty::Visible:
            return "visible";
    }
    return "?";
}

// Before the first key and after the last the value is held; in between it is interpolated
// linearly. Relies on the keys being in ascending order of frame, as parseTimeline() ensures.
TimelineValue LayoutTrack::valueAt(float frame) const {
    // Parsed tracks have at least one key; this covers a track built in code, for which front()
    // and back() would be undefined.
    if (keys.empty()) return {};
    if (frame <= static_cast<float>(keys.front().frame)) return keys.front().value;
    if (frame >= static_cast<float>(keys.back().frame)) return keys.back().value;
    // The last key at or before the frame.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](float f, const TimelineKey& k) { return f < static_cast<float>(k.frame); });
    // Both neighbors exist: the two returns above leave a frame strictly between the first and
    // last key, so `next` is neither begin() nor end().
    const TimelineKey& a = *(next - 1);
    const TimelineKey& b = *next;
    // Visibility has no in-between: the earlier key holds until the frame of the next one is
    // reached.
    if (property == TimelineProperty::Visible) return a.value;
    // With keys at frames 10 and 20 and values 0 and 100, frame 15 gives t = 0.5 and a value of
    // 50.
    const float t = (frame - static_cast<float>(a.frame)) / static_cast<float>(b.frame - a.frame);
    TimelineValue v;
    // Both members are blended whatever the property is; the one the property does not use has the
    // same default in both parsed keys and stays at it.
    v.vec = a.value.vec + (b.value.vec - a.value.vec) * t;
    v.number = a.value.number + (b.value.number - a.value.number) * t;
    return v;
}

const LayoutRange* LayoutTimeline::findRange(const std::string& name) const {
    for (const auto& r : ranges)
        if (r.name == name) return &r;
    return nullptr;
}

const LayoutNodeData* LayoutData::findNode(const std::string& name) const { return findIn(root, name); }

// On failure the result is empty, with no partial data, and the message goes to `error` if the
// caller passed one.
std::optional<LayoutData> LayoutData::parse(const std::string& json, const std::string& source, std::string* error) {
    rapidjson::Document doc;
    if (!parseJsonDocument(doc, json, source, error)) return std::nullopt;
    try {
        Fields top(doc, source);
        if (!doc.IsObject()) top.fail("a layout must be a JSON object");
        top.onlyKeys({"format", "version", "sheets", "root", "timeline"}, "a layout");
        // "format" and "version" may be left out, but if present they must match.
        if (top.get("format") && top.string("format") != "kvlma-layout")
            top.fail("\"format\" is \"" + top.string("format") + "\", not \"kvlma-layout\"");
        if (top.get("version") && top.integer("version", 1) != 1)
            top.fail("version " + std::to_string(top.integer("version", 1)) + " is not supported (1)");

        LayoutData data;
        data.source = source;
        if (const Value* sheets = top.get("sheets")) {
            if (!sheets->IsArray()) top.fail("\"sheets\" must be an array of file names");
            for (const auto& s : sheets->GetArray()) {
                if (!s.IsString()) top.fail("\"sheets\" must be an array of file names");
                data.sheets.emplace_back(s.GetString(), s.GetStringLength());
            }
        }
        const Value* root = top.get("root");
        if (!root) top.fail("\"root\" is missing");
        // The path starts with the source and the root: an unnamed root in menu.json is
        // "menu.json: [0]", and its child "ok" is "menu.json: [0]/ok".
        data.root = parseNode(*root, source + ": " + describe("", *root, 0), 0);
        if (const Value* timeline = top.get("timeline")) data.timeline = parseTimeline(*timeline, data.root, source);
        return data;
    } catch (const LayoutError& e) {
        if (error) *error = e.message;
        return std::nullopt;
    }
}

// The file name doubles as the source, so parse errors begin with it.
std::optional<LayoutData> LayoutData::parseFile(const std::string& filename, std::string* error) {
    const auto bytes = readDataFile(filename, error);
    if (!bytes) return std::nullopt;
    return parse(*bytes, filename, error);
}

}  // namespace engine
