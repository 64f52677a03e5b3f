/*
 * Tests the parsing step on its own: JSON text becomes a LayoutData value, which holds a tree of
 * plain node records, the sheets to load and an optional timeline. parseFile() finds a file
 * through the search paths, while parse() takes the text itself and a name to use in messages; on
 * bad input both give an empty result and fill in the error string. The tests read fixture values
 * back with findNode(), sample timeline tracks at chosen frames, and match malformed input against
 * a part of its message. The last test feeds in nesting deep enough to exhaust the stack of a
 * parser that recurses without a limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/layout/LayoutData.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Color3B;
using engine::Color4B;
using engine::LayoutData;
using engine::LayoutNodeType;
using engine::Rect;
using engine::Size;
using engine::TimelineProperty;
using engine::Vec2;
using kvlma::test::fixturePath;

class LayoutTest : public testing::Test {
protected:
    // parseFile() looks names up on the search paths, so the fixture folder has to be there before
    // a test loads anything.
    void SetUp() override { engine::FileUtils::getInstance()->addSearchPath(fixturePath("engine").string()); }

    // Parses a fixture file, or records a failure with the parser's own message. After a failure
    // it returns a default LayoutData, so the caller never reads through an empty result and its
    // own checks fail one by one.
    static LayoutData load(const std::string& file) {
        std::string error;
        auto data = LayoutData::parseFile(file, &error);
        EXPECT_TRUE(data) << error;
        return data ? std::move(*data) : LayoutData{};
    }
};

// The same file that LayoutLoaderTest builds into nodes is checked here as data. If both tests
// fail, the fault lies in parsing; if only the other one does, it lies in building the nodes.
TEST_F(LayoutTest, DialogFixtureGivesTheNamedTreeWithGeometryAndWidgetProperties) {
    const LayoutData data = load("dialog_sample.csb");
    // The source is the name passed to parseFile(), not the full path it was found at.
    EXPECT_EQ(data.source, "dialog_sample.csb");
    EXPECT_EQ(data.sheets, std::vector<std::string>{"sample_sheet.plist"});
    EXPECT_FALSE(data.timeline);

    const auto& root = data.root;
    EXPECT_EQ(root.name, "root");
    EXPECT_EQ(root.type, LayoutNodeType::Node);
    EXPECT_EQ(root.contentSize, Size(540, 960));
    EXPECT_EQ(root.anchor, Vec2(0, 0));
    std::vector<std::string> order;
    for (const auto& c : root.children) order.push_back(c.name);
    // Records keep the file's order. z is stored but does not sort them: items has -1 and still
    // comes fourth. Sorting happens once nodes are built.
    EXPECT_EQ(order, (std::vector<std::string>{"window", "list", "pages", "items", "fx"}));

    // findNode() searches the whole tree, so nested nodes such as title, yes_text's parent or
    // row_0 are found without naming the nodes above them.
    const auto* window = data.findNode("window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->type, LayoutNodeType::Panel);
    EXPECT_EQ(window->position, Vec2(20, 300));
    EXPECT_EQ(window->localZ, 1);
    EXPECT_TRUE(window->widget.clipping);
    EXPECT_EQ(window->widget.backgroundColor, Color3B(0, 0, 64));
    EXPECT_EQ(window->widget.backgroundOpacity, 200);
    EXPECT_TRUE(window->cascadeOpacity);
    EXPECT_TRUE(window->cascadeColor);

    const auto* title = data.findNode("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->type, LayoutNodeType::Text);
    EXPECT_FALSE(title->visible);
    EXPECT_EQ(title->anchor, Vec2(0.5f, 0.5f));  // widgets default to their centre
    EXPECT_EQ(title->widget.text, "Title");
    EXPECT_EQ(title->widget.font, "lumaform/font/sourcehansans.ttf");
    EXPECT_FLOAT_EQ(title->widget.fontSize, 26);
    EXPECT_EQ(title->widget.textColor, Color4B(255, 254, 206, 255));
    EXPECT_EQ(title->widget.hAlign, engine::TextHAlign::Center);
    EXPECT_EQ(title->widget.vAlign, engine::TextVAlign::Center);
    const auto* description = data.findNode("description");
    EXPECT_EQ(description->widget.text, "Line one\nLine two");
    EXPECT_EQ(description->anchor, Vec2(0.5f, 1));
    // A fixed text area: the built Text node takes it as its content size instead of measuring the
    // text.
    EXPECT_EQ(description->widget.textArea, Size(440, 120));

    const auto* yes = data.findNode("yes_button");
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->type, LayoutNodeType::Button);
    EXPECT_EQ(yes->widget.normal, "parts/gold.png");
    EXPECT_EQ(yes->widget.pressed, "parts/gold2.png");
    EXPECT_EQ(yes->widget.disabled, "parts/diamond_0_icon.png");
    EXPECT_EQ(yes->widget.text, "OK");
    EXPECT_EQ(yes->widget.textColor, Color4B(128, 195, 250, 255));
    EXPECT_TRUE(yes->widget.touchEnabled);  // buttons take touches unless told otherwise
    EXPECT_FALSE(yes->widget.swallowTouches);
    EXPECT_EQ(yes->layout.align, engine::LayoutAlign::Bottom);
    // The last of the four margins is the bottom one. Together with the bottom alignment it keeps
    // the button 28 above the window's lower edge when the window is resized.
    EXPECT_EQ(yes->layout.margin, (engine::Margin{0, 0, 0, 28}));
    ASSERT_EQ(yes->children.size(), 1u);
    EXPECT_EQ(yes->children[0].name, "yes_text");

    const auto* form = data.findNode("form");
    EXPECT_EQ(form->type, LayoutNodeType::TextField);
    EXPECT_EQ(form->widget.placeholder, "Your name");
    EXPECT_EQ(form->widget.maxLength, 12);
    EXPECT_EQ(form->widget.placeholderColor, Color4B(100, 100, 100, 255));
    // Held as one UTF-8 string in the file's order; matching a typed character against it is left
    // to the built TextField.
    EXPECT_EQ(form->widget.allowedCharacters, "abcdefghijklmnopqrstuvwxyz0123456789_あいう");
    EXPECT_EQ(title->widget.allowedCharacters, "");  // not a text field: every character

    const auto* bar = data.findNode("bar");
    EXPECT_EQ(bar->type, LayoutNodeType::LoadingBar);
    EXPECT_FLOAT_EQ(bar->widget.percent, 40);
    EXPECT_EQ(bar->widget.barDirection, engine::LoadingBarDirection::Right);
    EXPECT_EQ(bar->color, Color3B(0, 233, 233));
    EXPECT_FALSE(bar->widget.touchEnabled);

    const auto* thumb = data.findNode("thumb");
    EXPECT_EQ(thumb->type, LayoutNodeType::Image);
    EXPECT_TRUE(thumb->widget.scale9);
    EXPECT_EQ(thumb->widget.capInsets, Rect(3, 3, 2, 2));
    // The fixed size and the fractions below are both kept. For the 500 by 360 window they agree
    // up to rounding: 500 * 0.032 = 16 and 360 * 0.74 = 266.4. The fractions matter once the
    // window changes size.
    EXPECT_EQ(thumb->contentSize, Size(16, 266));
    EXPECT_FLOAT_EQ(thumb->scaleX, 1);
    EXPECT_FLOAT_EQ(thumb->scaleY, 0.5f);
    EXPECT_EQ(thumb->layout.percentPosition, Vec2(0.08f, 0.83f));
    EXPECT_EQ(thumb->layout.percentSize, Size(0.032f, 0.74f));

    const auto* tab = data.findNode("tab0");
    EXPECT_EQ(tab->type, LayoutNodeType::CheckBox);
    EXPECT_TRUE(tab->widget.selected);
    EXPECT_EQ(tab->widget.background, "parts/gold.png");
    EXPECT_EQ(tab->widget.cross, "parts/gold2.png");

    const auto* list = data.findNode("list");
    EXPECT_EQ(list->type, LayoutNodeType::ScrollView);
    EXPECT_EQ(list->widget.scrollDirection, engine::LayoutDirection::Vertical);
    // The inner area is 800 high and the list itself 266, so 534 of it lies outside the view and
    // can be scrolled to.
    EXPECT_EQ(list->widget.innerSize, Size(540, 800));
    EXPECT_TRUE(list->widget.bounce);
    EXPECT_FALSE(list->widget.scrollBar);
    EXPECT_EQ(list->anchor, Vec2(0, 0));
    const auto* row = data.findNode("row_0");
    EXPECT_EQ(row->type, LayoutNodeType::Sprite);
    // A sprite's picture comes either from a sheet frame, as here, or from an image file, as for
    // fx below.
    EXPECT_EQ(row->widget.frame, "parts/gold.png");
    EXPECT_EQ(row->tag, 1);

    const auto* pages = data.findNode("pages");
    EXPECT_EQ(pages->type, LayoutNodeType::PageView);
    EXPECT_EQ(pages->widget.scrollDirection, engine::LayoutDirection::Horizontal);
    ASSERT_EQ(pages->children.size(), 2u);
    EXPECT_EQ(pages->children[0].type, LayoutNodeType::Panel);  // "layout" names the panel too
    EXPECT_EQ(pages->children[1].type, LayoutNodeType::Panel);

    const auto* items = data.findNode("items");
    EXPECT_EQ(items->type, LayoutNodeType::ListView);
    EXPECT_EQ(items->widget.scrollDirection, engine::LayoutDirection::Horizontal);
    EXPECT_FLOAT_EQ(items->widget.itemMargin, 4);
    EXPECT_EQ(items->localZ, -1);

    const auto* fx = data.findNode("fx");
    EXPECT_EQ(fx->widget.file, "sample_sheet.png");
    EXPECT_FLOAT_EQ(fx->rotation, 30);
    EXPECT_EQ(fx->opacity, 128);
    // The largest 32-bit int: the value must come through whole, with no detour through a float
    // that would round it.
    EXPECT_EQ(fx->localZ, 2147483647);
    EXPECT_EQ(fx->tag, -1);

    // An unknown name gives null and no error, so a caller has to check the result before using
    // it.
    EXPECT_EQ(data.findNode("no_such_node"), nullptr);
}

// A track can be asked for any frame, fractions included. Numbers and vectors blend linearly
// between two keys; outside the keys the nearest one holds.
TEST_F(LayoutTest, TimelineTrackGivesTheKeyedValueAtAFrame) {
    const LayoutData data = load("orbit_sample.csb");
    for (const char* name : {"move", "atk", "dmg", "hp"}) EXPECT_NE(data.findNode(name), nullptr) << name;
    ASSERT_TRUE(data.timeline);
    // The timeline and the tracks below are references into data, which therefore has to outlive
    // them.
    const auto& timeline = *data.timeline;
    EXPECT_FLOAT_EQ(timeline.fps, 60);
    EXPECT_EQ(timeline.endFrame, 59);
    // Asserted, not just expected, because the tracks below are taken by index from 0 to 4.
    ASSERT_EQ(timeline.tracks.size(), 5u);

    const auto& move = timeline.tracks[0];
    EXPECT_EQ(move.node, "move");
    EXPECT_EQ(move.property, TimelineProperty::Position);
    EXPECT_EQ(move.valueAt(0).vec, Vec2(0, 0));
    EXPECT_EQ(move.valueAt(30).vec, Vec2(30, -12));  // on a key
    // From (0, 0) at frame 0 to (30, -12) at frame 30, frame 15 gives 15 / 30 = 0.5 of the way:
    // (15, -6).
    EXPECT_EQ(move.valueAt(15).vec, Vec2(15, -6));   // half way between keys
    // 44.5 is the middle of frames 30 and 59, so the frame asked for need not be a whole number.
    const Vec2 late = move.valueAt(44.5f).vec;       // half way back
    EXPECT_FLOAT_EQ(late.x, 15);
    EXPECT_FLOAT_EQ(late.y, -6);

    const auto& rotation = timeline.tracks[1];
    EXPECT_FLOAT_EQ(rotation.valueAt(59).number, 90);
    EXPECT_FLOAT_EQ(rotation.valueAt(100).number, 90);  // after the last key it holds

    const auto& scale = timeline.tracks[2];
    EXPECT_EQ(scale.valueAt(0).vec, Vec2(1, 1));  // a single number scales both axes
    EXPECT_EQ(scale.valueAt(59).vec, Vec2(1.5f, 0.5f));

    const auto& visible = timeline.tracks[3];
    EXPECT_TRUE(visible.valueAt(39).visible);
    EXPECT_TRUE(visible.valueAt(39.9f).visible);  // visibility steps, it never blends
    // A new value applies from its key's own frame: at 39.9 the node is still visible, at 40 it is
    // not.
    EXPECT_FALSE(visible.valueAt(40).visible);
    EXPECT_FALSE(visible.valueAt(59).visible);

    const auto& opacity = timeline.tracks[4];
    EXPECT_FLOAT_EQ(opacity.valueAt(0).number, 255);  // before the first key it holds the first
    // Half way between 255 and 0. The blend stays a float and is not rounded to a whole opacity
    // here.
    EXPECT_FLOAT_EQ(opacity.valueAt(15).number, 127.5f);
    EXPECT_FLOAT_EQ(opacity.valueAt(20).number, 0);

    ASSERT_EQ(timeline.ranges.size(), 2u);
    const auto* step = timeline.findRange("step");
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(step->start, 30);
    // A range may end on the timeline's endFrame itself, which is 59 here.
    EXPECT_EQ(step->end, 59);
    EXPECT_EQ(timeline.findRange("walk"), nullptr);
}

// Each case pairs a faulty layout with the part of the message that names the spot and the broken
// rule. A misspelt key or type is an error, not something to skip, so a typing slip in a layout
// cannot pass unnoticed.
TEST_F(LayoutTest, MalformedLayoutsGiveClearErrors) {
    struct Case {
        std::string json;
        std::string expected;
    };
    // The root shared by the timeline cases, with one child named "move". A track for "move" gets
    // past the check of node names, so the error must come from what follows; a track for "hp"
    // stops at that check.
    const std::string orbitRoot = R"("root": {"name": "orbit", "children": [{"name": "move"}]})";
    // Messages give a node's place as a path from the root, with the index in brackets where a
    // node has no name: "a/b" or "a/[0]". Most inputs are raw strings, but the one with \xE3\x81
    // cannot be, as raw strings do not decode escapes. Those two bytes start a three-byte UTF-8
    // character whose last byte is left out.
    const std::vector<Case> cases = {
        {R"({"root": {"name": "a",})", "not valid JSON at offset"},
        {R"([1, 2])", "a layout must be a JSON object"},
        {R"({"sheets": []})", "\"root\" is missing"},
        {R"({"format": "kvlma-animation", "root": {}})", "\"format\" is \"kvlma-animation\", not \"kvlma-layout\""},
        {R"({"version": 2, "root": {}})", "version 2 is not supported"},
        {R"({"root": {"name": "a", "children": [{"name": "b", "type": "buton"}]}})", "a/b: unknown type \"buton\""},
        {R"({"root": {"name": "a", "children": [{"type": "text", "txt": "x"}]}})",
         "a/[0]: unknown key \"txt\" for type \"text\""},
        {R"({"root": {"name": "a", "type": "sprite", "percent": 3}})", "unknown key \"percent\" for type \"sprite\""},
        {R"({"root": {"name": "a", "position": [1]}})", "a: \"position\" must be an array of 2 numbers [x, y]"},
        {R"({"root": {"name": "a", "opacity": 300}})", "\"opacity\" must lie between 0 and 255"},
        {R"({"root": {"name": "a", "z": 1.5}})", "\"z\" must be an integer"},
        {R"({"root": {"name": "a", "color": [1, 2]}})", "\"color\" must be an array [r, g, b]"},
        {R"({"root": {"name": "a", "visible": "yes"}})", "\"visible\" must be true or false"},
        {R"({"root": {"name": "a", "type": "loadingBar", "direction": "up"}})",
         "\"direction\" must be one of \"left\", \"right\""},
        {R"({"root": {"name": "a", "type": "loadingBar", "percent": 140}})", "\"percent\" must lie between 0 and 100"},
        {R"({"root": {"name": "a", "type": "image", "frame": "x.png", "file": "x.png"}})",
         "give either \"frame\" or \"file\", not both"},
        {R"({"root": {"name": "a", "type": "textField", "allowedCharacters": 5}})",
         "\"allowedCharacters\" must be a string"},
        {"{\"root\": {\"name\": \"a\", \"type\": \"textField\", \"allowedCharacters\": \"ab\xE3\x81\"}}",
         "a: \"allowedCharacters\" must be UTF-8 text"},
        {R"({"root": {"name": "a", "type": "text", "allowedCharacters": "abc"}})",
         "unknown key \"allowedCharacters\" for type \"text\""},
        {R"({"root": {"name": "a", "children": {"name": "b"}}})", "\"children\" must be an array"},
        {R"({"root": {"name": "a", "layout": {"align": "middle"}}})", "\"align\" must be one of"},
        {"{" + orbitRoot + R"(, "timeline": {"tracks": []}})", "timeline: \"endFrame\" is missing"},
        {"{" + orbitRoot + R"(, "timeline": {"endFrame": 10, "fps": 0}})", "\"fps\" must be greater than 0"},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "tracks": [{"node": "hp", "property": "position", "keys": [{"frame": 0, "value": [0, 0]}]}]}})",
         "track 0: no node is named \"hp\""},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "tracks": [{"node": "move", "property": "colour", "keys": []}]}})",
         "\"property\" must be one of"},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "tracks": [{"node": "move", "property": "position", "keys": []}]}})",
         "\"keys\" must be an array of at least one key"},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "tracks": [{"node": "move", "property": "position", "keys": [{"frame": 5, "value": [0, 0]}, {"frame": 5, "value": [1, 1]}]}]}})",
         "track 0 (move position): key 1: frame 5 does not follow frame 5"},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "tracks": [{"node": "move", "property": "position", "keys": [{"frame": 11, "value": [0, 0]}]}]}})",
         "\"frame\" must lie between 0 and 10"},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "tracks": [{"node": "move", "property": "visible", "keys": [{"frame": 1, "value": 1}]}]}})",
         "\"value\" must be true or false"},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "tracks": [{"node": "move", "property": "opacity", "keys": [{"frame": 1, "value": 256}]}]}})",
         "\"value\" must lie between 0 and 255"},
        {"{" + orbitRoot + R"(, "timeline": {"endFrame": 10, "ranges": [{"name": "a", "start": 4, "end": 2}]}})",
         "range 0: \"end\" must lie between 4 and 10"},
        {"{" + orbitRoot +
             R"(, "timeline": {"endFrame": 10, "ranges": [{"name": "a", "start": 0, "end": 2}, {"name": "a", "start": 3, "end": 4}]}})",
         "range 1: a second range is named \"a\""},
    };
    for (const auto& c : cases) {
        // A new string for each case, so that an earlier message cannot pass for this one.
        std::string error;
        EXPECT_FALSE(LayoutData::parse(c.json, "lumaform/test.csb", &error)) << c.json;
        // Searching backwards from position 0 can match only at the very start, so this checks
        // that the message begins with the name given to parse().
        EXPECT_EQ(error.rfind("lumaform/test.csb: ", 0), 0u) << error;
        // Only a part is compared, which leaves details such as the offset of a JSON error free to
        // differ.
        EXPECT_NE(error.find(c.expected), std::string::npos) << "json: " << c.json << "\nerror: " << error;
    }

    // A missing file is reported the same way as bad content, through the error string and an
    // empty result.
    std::string error;
    EXPECT_FALSE(LayoutData::parseFile("lumaform/absent.csb", &error));
    EXPECT_EQ(error, "lumaform/absent.csb: file not found");
}

TEST_F(LayoutTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
    // nested(2) gives {"root": {"children": [{"children": [{}]}]}}: two nodes wrapped around an
    // empty one, so nested(depth) holds depth + 1 nodes inside each other. The text is built in
    // loops, so making it needs no recursion.
    auto nested = [](int depth) {
        std::string json = R"({"root": )";
        for (int i = 0; i < depth; ++i) json += R"({"children": [)";
        json += "{}";
        for (int i = 0; i < depth; ++i) json += "]}";
        return json + "}";
    };
    std::string error;
    // The limit of 64 counts nodes, not brackets: each wrapping node adds two JSON levels, an
    // object and an array. Parsing must end in this error; a crash would take the whole test
    // program down.
    EXPECT_FALSE(LayoutData::parse(nested(100000), "deep.csb", &error));
    EXPECT_NE(error.find("deep.csb: "), std::string::npos) << error;
    EXPECT_NE(error.find("nodes are nested deeper than 64"), std::string::npos) << error;

    // Bare arrays that are never closed form no nodes, so the node limit cannot be what stops
    // them. Reading the JSON itself has to cope with 100000 open brackets and report the text as
    // invalid.
    std::string unterminated = R"({"root": )";
    for (int i = 0; i < 100000; ++i) unterminated += "[";
    EXPECT_FALSE(LayoutData::parse(unterminated, "deep.csb", &error));
    // The string still held the earlier message before this call, so finding the JSON error in it
    // shows that parse() wrote a new one.
    EXPECT_NE(error.find("deep.csb: not valid JSON"), std::string::npos) << error;

    // 61 nodes inside each other stay below the limit of 64, so the guard does not refuse a layout
    // that is deep but allowed.
    EXPECT_TRUE(LayoutData::parse(nested(60), "deep.csb", &error)) << error;
}

}  // namespace
