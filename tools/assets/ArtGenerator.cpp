/*
 * Builds placeholder assets from a manifest: pictures, sprite sheets, sounds, animation packs and
 * layouts, written below an output root. generate() walks the entries once, writes plain files and
 * sounds on the spot and collects the rest by path. Layouts then add their own button and image
 * frames to the sheets, which is why the sheets are packed and written after that step and the
 * layout files last. Single images follow the sheets, because a sheet's texture is written with
 * its sheet. The collected records point into the manifest, so it must stay unchanged until
 * generate() returns.
 */
#include "tools/assets/ArtGenerator.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "tools/assets/PlaceholderArt.h"

namespace assets {
namespace fs = std::filesystem;

namespace {

using JsonWriter = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

struct Size2 {
    int w = 0, h = 0;
};

// Reads "48x32" as a width of 48 and a height of 32. An entry without a size takes the caller's
// fallback; a size without an x is an error that names the entry's origin.
Size2 sizeAttr(const Entry& e, Size2 fallback) {
    const std::string text = e.attr("size");
    if (text.empty()) return fallback;
    const auto x = text.find('x');
    if (x == std::string::npos) throw ManifestError(e.origin + ": size must be WxH");
    return {std::stoi(text.substr(0, x)), std::stoi(text.substr(x + 1))};
}

// Reads "10,-4.5" as the pair 10 and -4.5, and takes the fallback when the attribute is absent.
std::pair<float, float> pairAttr(const Entry& e, const std::string& key, std::pair<float, float> fallback) {
    const std::string text = e.attr(key);
    if (text.empty()) return fallback;
    const auto comma = text.find(',');
    if (comma == std::string::npos) throw ManifestError(e.origin + ": " + key + " must be X,Y");
    return {std::stof(text.substr(0, comma)), std::stof(text.substr(comma + 1))};
}

// The colour the manifest gives (#rrggbb, or #rrggbbaa for a translucent one), or the colour
// family of the picture's kind.
std::uint32_t colourOf(const Entry& e, const std::string& name) {
    const std::string text = e.attr("color");
    // Colours are held as 0xRRGGBBAA. Six digits are moved up one byte and made opaque: #336699
    // becomes 0x336699FF. The nine-character form already has its alpha in the lowest byte.
    if (text.size() == 7 && text[0] == '#')
        return (static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16)) << 8) | 0xFF;
    if (text.size() == 9 && text[0] == '#') return static_cast<std::uint32_t>(std::stoul(text.substr(1), nullptr, 16));
    // Text in neither form is refused, so that a mistyped colour does not quietly turn into the
    // colour of the kind.
    if (!text.empty()) throw ManifestError(e.origin + ": color must be #rrggbb or #rrggbbaa");
    return kindColour(artKindOf(name), name);
}

// Replaces the file and creates its folders as needed. A failed open also sets the stream's error
// state, so the one check after the write covers both, and the summary counts a file only when
// that check has passed.
void writeFile(const fs::path& path, const std::string& bytes, GenerateSummary& summary) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw ManifestError("cannot write " + path.string());
    ++summary.files;
    summary.bytes += bytes.size();
}

// Quotes can stay as they are, because the results are used as element text and not inside
// attributes.
std::string xmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Turns "ui/menu.plist" into "ui/menu.png"; a name without a dot just gets the ending added.
std::string withPng(const std::string& plist) {
    const auto dot = plist.find_last_of('.');
    return (dot == std::string::npos ? plist : plist.substr(0, dot)) + ".png";
}

// One picture of a sheet. Its position is unset until packFrames() has run; the other fields
// decide what drawPlaceholder() draws.
struct SheetFrame {
    std::string name;
    Size2 size;
    std::uint32_t colour = 0;
    int x = 0, y = 0;
    std::optional<ArtKind> kind;  // drawn as; by default the kind its name says
    NamePlace place = NamePlace::Auto;
};

// Shelf packing into a texture at most 512 wide; one pixel between frames.
Size2 packFrames(std::vector<SheetFrame>& frames) {
    constexpr int kMaxWidth = 512;
    int x = 0, y = 0, shelf = 0, width = 1;
    for (auto& f : frames) {
        // The test for x > 0 lets a frame wider than the limit take a shelf of its own instead of
        // leaving an empty shelf above it. With frames of 300x40, 200x60 and 100x20, the second
        // lands at x 301, and the third would end at 602, so it starts a new shelf at y 61, one
        // pixel below the taller of the first two.
        if (x > 0 && x + f.size.w > kMaxWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        f.x = x;
        f.y = y;
        x += f.size.w + 1;
        shelf = std::max(shelf, f.size.h);
        // x has already moved past the gap, so the width includes one free column after the widest
        // shelf: 502 for the frames of 300 and 200.
        width = std::max(width, x);
    }
    // An empty sheet comes out as 1x1, the smallest picture encodePng() accepts.
    return {width, std::max(1, y + shelf)};
}

// Describes the packed frames in the property list form of cocos2d sprite sheets. Frames are
// neither trimmed nor rotated, so the offset is zero and the source size equals the frame size.
// packFrames() must have set the positions before.
std::string sheetPlist(const std::vector<SheetFrame>& frames, const std::string& textureName, Size2 texture) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n<key>frames</key>\n<dict>\n";
    for (const auto& f : frames) {
        out << "<key>" << xmlEscaped(f.name) << "</key>\n<dict>\n"
            << "<key>frame</key><string>{{" << f.x << "," << f.y << "},{" << f.size.w << "," << f.size.h
            << "}}</string>\n<key>offset</key><string>{0,0}</string>\n<key>rotated</key><false/>\n"
            << "<key>sourceColorRect</key><string>{{0,0},{" << f.size.w << "," << f.size.h << "}}</string>\n"
            << "<key>sourceSize</key><string>{" << f.size.w << "," << f.size.h << "}</string>\n</dict>\n";
    }
    out << "</dict>\n<key>metadata</key>\n<dict>\n<key>format</key><integer>2</integer>\n"
        << "<key>size</key><string>{" << texture.w << "," << texture.h << "}</string>\n"
        << "<key>textureFileName</key><string>" << xmlEscaped(textureName) << "</string>\n</dict>\n</dict>\n</plist>\n";
    return out.str();
}

// Layout nodes as the manifest names them, children in first-mention order.
struct NodeSpec {
    std::string name;
    const Entry* entry = nullptr;  // the node line; null for a node only named on the way
    std::vector<NodeSpec> children;
    // The placeholder frames of a button (normal, pressed, disabled) or of an image, a loading bar
    // or a sprite (normal only), when the node line names none and the game gives it none.
    std::string normal, pressed, disabled;

    // Finds the child of that name or adds it at the end. The reference points into a vector, so
    // it holds only until another child is added to the same parent.
    NodeSpec& child(const std::string& childName) {
        for (auto& c : children)
            if (c.name == childName) return c;
        children.push_back({childName, nullptr, {}, {}, {}, {}});
        return children.back();
    }
};

// Everything the manifest says about one layout file. The layout line may be missing when only
// nodes or a timeline mention the file.
struct LayoutSpec {
    const Entry* layout = nullptr;
    const Entry* timeline = nullptr;
    NodeSpec root{"root", nullptr, {}, {}, {}, {}};
    std::string artSheet;  // the sheet of the nodes' own placeholder frames, when there are any
};

// Writes a node and, through itself, the nodes below it. A node without a line of its own gets
// just its name and children. Values that equal the default, such as type node or position 0,0,
// are left out.
void writeNode(JsonWriter& w, const NodeSpec& node) {
    w.StartObject();
    w.Key("name");
    w.String(node.name.c_str());
    if (node.entry) {
        const Entry& e = *node.entry;
        const std::string type = e.attr("type", "node");
        if (type != "node") {
            w.Key("type");
            w.String(type.c_str());
        }
        const auto pos = pairAttr(e, "pos", {0, 0});
        if (pos.first != 0 || pos.second != 0) {
            w.Key("position");
            w.StartArray();
            w.Double(pos.first);
            w.Double(pos.second);
            w.EndArray();
        }
        // Unlike the position, an anchor is written whenever it is given, even as 0,0, because
        // leaving it out is not the same as asking for zero.
        if (!e.attr("anchor").empty()) {
            const auto anchor = pairAttr(e, "anchor", {0, 0});
            w.Key("anchor");
            w.StartArray();
            w.Double(anchor.first);
            w.Double(anchor.second);
            w.EndArray();
        }
        if (!e.attr("size").empty()) {
            const Size2 size = sizeAttr(e, {});
            w.Key("size");
            w.StartArray();
            w.Int(size.w);
            w.Int(size.h);
            w.EndArray();
        }
        if (e.attr("visible") == "false") {
            w.Key("visible");
            w.Bool(false);
        }
        if (type == "checkBox") {
            if (!node.normal.empty()) {
                // Three pictures serve five looks: the pressed one also stands for the selected
                // state and the cross, the disabled one for both disabled parts.
                const std::pair<const char*, const std::string*> looks[] = {{"background", &node.normal},
                                                                            {"backgroundSelected", &node.pressed},
                                                                            {"cross", &node.pressed},
                                                                            {"backgroundDisabled", &node.disabled},
                                                                            {"crossDisabled", &node.disabled}};
                for (const auto& [key, frame] : looks) {
                    w.Key(key);
                    w.String(frame->c_str());
                }
            }
        } else if (const std::string frame = e.attr("frame", node.normal); !frame.empty()) {
            w.Key(type == "button" ? "normal" : "frame");
            w.String(frame.c_str());
        }
        // addLayoutArt() sets the pressed and disabled names together, so checking one is enough.
        if (type == "button" && !node.pressed.empty()) {
            w.Key("pressed");
            w.String(node.pressed.c_str());
            w.Key("disabled");
            w.String(node.disabled.c_str());
        }
        if (type == "text" || type == "textField") {
            w.Key("text");
            // A text without text= shows the node's name, which tells on screen which node it is.
            const std::string text = e.attr("text", node.name);
            w.String(text.c_str());
            w.Key("fontSize");
            w.Int(20);
            // An empty field the player types into shows its name until something is typed.
            if (type == "textField" && text.empty()) {
                w.Key("placeholder");
                w.String(node.name.c_str());
            }
        }
        if (type == "loadingBar") {
            w.Key("percent");
            w.Int(std::stoi(e.attr("percent", "100")));
        }
    }
    if (!node.children.empty()) {
        w.Key("children");
        w.StartArray();
        for (const auto& c : node.children) writeNode(w, c);
        w.EndArray();
    }
    w.EndObject();
}

// Puts one layout together: the list of sheets, the node tree and, if there is one, the timeline.
// addLayoutArt() has to run first, because the frame names and the art sheet come from it.
std::string layoutJson(const LayoutSpec& spec) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("format");
    w.String("kvlma-layout");
    w.Key("version");
    w.Int(1);
    if ((spec.layout && !spec.layout->attr("sheets").empty()) || !spec.artSheet.empty()) {
        w.Key("sheets");
        w.StartArray();
        // "a.plist,b.plist" gives two strings; the layout's own placeholder sheet follows them.
        std::istringstream sheets(spec.layout ? spec.layout->attr("sheets") : "");
        for (std::string s; std::getline(sheets, s, ',');) w.String(s.c_str());
        if (!spec.artSheet.empty()) w.String(spec.artSheet.c_str());
        w.EndArray();
    }
    w.Key("root");
    writeNode(w, spec.root);
    if (spec.timeline) {
        const Entry& t = *spec.timeline;
        // The defaults of last frame 59 and 60 frames a second make a timeline of one second.
        const int end = std::stoi(t.attr("end", "59"));
        w.Key("timeline");
        w.StartObject();
        w.Key("fps");
        w.Double(std::stod(t.attr("fps", "60")));
        w.Key("endFrame");
        w.Int(end);
        w.Key("tracks");
        w.StartArray();
        if (const std::string track = t.attr("track"); !track.empty()) {
            // The named node bobs 4 points up and back over the timeline.
            const NodeSpec* bobbing = nullptr;
            // Searches the tree depth first and stops at the first node of that name. Among nodes
            // with equal names, the last child of a parent is looked at before its siblings,
            // because the stack is taken from its end.
            std::vector<const NodeSpec*> stack{&spec.root};
            while (!stack.empty() && !bobbing) {
                const NodeSpec* n = stack.back();
                stack.pop_back();
                if (n->name == track) bobbing = n;
                for (const auto& c : n->children) stack.push_back(&c);
            }
            // The keys hold whole positions and not shifts, so the node's own position is added:
            // with pos=100,50 the y values are 50, 54 and 50. A node that is not found or has no
            // line starts from 0,0.
            const auto base =
                bobbing && bobbing->entry ? pairAttr(*bobbing->entry, "pos", {0, 0}) : std::pair<float, float>{0, 0};
            w.StartObject();
            w.Key("node");
            w.String(track.c_str());
            w.Key("property");
            w.String("position");
            w.Key("keys");
            w.StartArray();
            const int frames[] = {0, end / 2, end};
            const float lift[] = {0, 4, 0};
            for (int k = 0; k < 3; ++k) {
                // Keeps the key frames strictly rising. With end 59 they are 0, 29 and 59; with
                // end 1 the middle one falls on 0 again and is skipped, and with end 0 only the
                // first is left.
                if (k > 0 && frames[k] <= frames[k - 1]) continue;
                w.StartObject();
                w.Key("frame");
                w.Int(frames[k]);
                w.Key("value");
                w.StartArray();
                w.Double(base.first);
                w.Double(base.second + lift[k]);
                w.EndArray();
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndObject();
    return std::string(buffer.GetString()) + "\n";
}

// One pack of an animation file with its animations in manifest order. The first of them decides
// the size of a character's picture.
struct AnimSpec {
    std::string pack;
    std::vector<const Entry*> animations;
};

// A placeholder picture an animation pack shows on its root part, written next to its file.
struct AnimCell {
    std::string path;
    Size2 size;
    std::vector<std::uint32_t> pixels;
};

enum class AnimLook { None, Character, Bullet, Effect };

bool isCharacterAnimation(const std::string& name) {
    return name == "wait_0" || name == "attack_0" || name == "damage_0" || name == "dead_0" || name == "appear_0";
}

// What a pack shows: characters (enemies, bosses, heroes, the player) by their animation names,
// bullets by their shot names, and the skill and helper effects the battle plays.
AnimLook lookOf(const std::string& file, const AnimSpec& pack) {
    bool character = false, bullet = false;
    for (const Entry* e : pack.animations) {
        // Entry names have the form pack/animation. generate() refuses a name without a slash, so
        // one is found here.
        const std::string name = e->name.substr(e->name.find('/') + 1);
        character = character || isCharacterAnimation(name);
        // The trailing underscore keeps the character animation attack_0 itself from counting as a
        // shot.
        bullet = bullet || name.rfind("attack_0_", 0) == 0;
    }
    // The character is tested first, so a pack that has both kinds of animation gets a figure. The
    // folder of the file counts only when no animation name has settled it.
    if (character) return AnimLook::Character;
    if (bullet) return AnimLook::Bullet;
    if (file.rfind("spritestudio/effect_skill/", 0) == 0 || file.rfind("spritestudio/effect_npc/", 0) == 0)
        return AnimLook::Effect;
    return AnimLook::None;
}

// A filled shape with a darker one-pixel outline on a clear ground: a head over a rounded body
// for characters, a disc for the rest.
std::vector<std::uint32_t> silhouette(Size2 size, std::uint32_t colour, bool figure) {
    const double w = size.w, h = size.h;
    auto inside = [&](int x, int y) {
        // Points beyond the picture count as outside, so a shape that touches the border gets its
        // outline there too.
        if (x < 0 || y < 0 || x >= size.w || y >= size.h) return false;
        // Tests the centre of the pixel, which keeps the shape symmetrical in the picture.
        const double px = x + 0.5, py = y + 0.5;
        auto ellipse = [&](double cx, double cy, double rx, double ry) {
            const double dx = (px - cx) / rx, dy = (py - cy) / ry;
            return dx * dx + dy * dy <= 1.0;
        };
        if (!figure) return ellipse(w / 2, h / 2, w / 2, h / 2);
        // At 128x128 the head is a disc of radius 23.04 reaching from about y 1 to 47, and the
        // body an ellipse from about y 36 to 127.5, so the two overlap and form one figure.
        const double head = std::min(w, h) * 0.18;
        return ellipse(w / 2, head + 1, head, head) || ellipse(w / 2, h * 0.64, w * 0.4, h * 0.36 - 0.5);
    };
    // Halves the three colour channels in one step. The mask drops the bit that each channel's
    // shift pushes into the next: 0x80FF40FF becomes 0x407F20FF. The alpha is set to opaque.
    const std::uint32_t border = ((colour >> 1) & 0x7F7F7F00u) | 0xFF;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.w) * size.h, 0);
    for (int y = 0; y < size.h; ++y)
        for (int x = 0; x < size.w; ++x) {
            if (!inside(x, y)) continue;
            // A pixel belongs to the outline when at least one of its four direct neighbours is
            // outside the shape.
            const bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
            pixels[static_cast<std::size_t>(y) * size.w + x] = edge ? border : colour;
        }
    return pixels;
}

// Writes one channel as a list of [frame, value] pairs; the callers pass the frames in rising
// order.
void writeKeys(JsonWriter& w, const char* channel, const std::vector<std::pair<int, double>>& keys) {
    w.Key(channel);
    w.StartArray();
    for (const auto& [frame, value] : keys) {
        w.StartArray();
        w.Int(frame);
        w.Double(value);
        w.EndArray();
    }
    w.EndArray();
}

// Simple motion on the root part: a bob while waiting, a lunge on attack, a red flash on damage,
// a fade in on appearing and out on death; bullets spin, effects grow and fade.
void writeMotion(JsonWriter& w, AnimLook look, const std::string& animation, int frames, bool facesRight) {
    // Fewer than three frames have no room for separate first, middle and last keys. Returning
    // before the key is written leaves the animation without a parts entry, not with an empty one.
    if (frames < 3 || look == AnimLook::None) return;
    const int last = frames - 1, mid = frames / 2;
    w.Key("parts");
    w.StartObject();
    w.Key("root");
    w.StartObject();
    if (look == AnimLook::Bullet) {
        // A full turn ends at the angle it began with, so a repeated flight shows no jump.
        writeKeys(w, "rotation", {{0, 0}, {last, 360}});
    } else if (look == AnimLook::Effect) {
        writeKeys(w, "scaleX", {{0, 0.5}, {last, 1.5}});
        writeKeys(w, "scaleY", {{0, 0.5}, {last, 1.5}});
        writeKeys(w, "opacity", {{0, 255}, {last, 0}});
    } else if (animation == "wait_0") {
        writeKeys(w, "y", {{0, 0}, {mid, 4}, {last, 0}});
    } else if (animation == "attack_0") {
        // The lunge goes to the side the figure faces and is back at the last frame: with 30
        // frames it peaks at frame 10 and ends at 29.
        writeKeys(w, "x", {{0, 0}, {frames / 3, facesRight ? 16 : -16}, {last, 0}});
    } else if (animation == "damage_0") {
        w.Key("color");
        w.StartArray();
        // Red stays at 255 while green and blue climb from 80 to 255, so the tint ends as white
        // and the picture has its own colours again.
        for (const auto& [frame, c] : {std::pair<int, int>{0, 80}, {last, 255}}) {
            w.StartArray();
            w.Int(frame);
            w.StartArray();
            w.Int(255);
            w.Int(c);
            w.Int(c);
            w.EndArray();
            w.EndArray();
        }
        w.EndArray();
        // A short recoil away from the side the figure faces, at its strongest on frame 1.
        writeKeys(w, "x", {{0, 0}, {1, facesRight ? -4 : 4}, {last, 0}});
    } else if (animation == "dead_0") {
        writeKeys(w, "opacity", {{0, 255}, {last, 0}});
    } else if (animation == "appear_0") {
        writeKeys(w, "opacity", {{0, 0}, {last, 255}});
    }
    w.EndObject();
    w.EndObject();
}

// Builds the text of one animation file and adds to cells the pictures it refers to. The caller
// has to write those pictures, or the image names in the file lead nowhere.
std::string animationJson(const std::string& file, const std::vector<AnimSpec>& packs, std::vector<AnimCell>& cells) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.SetIndent(' ', 2);
    w.StartObject();
    w.Key("format");
    w.String("kvlma-animation");
    w.Key("version");
    w.Int(1);
    w.Key("packs");
    w.StartArray();
    for (const auto& pack : packs) {
        w.StartObject();
        w.Key("name");
        w.String(pack.pack.c_str());
        const AnimLook look = lookOf(file, pack);
        if (look != AnimLook::None) {
            // Bullets and effects have fixed sizes. A character takes the size of its pack's first
            // animation, or 128x128 when that gives none.
            Size2 size = look == AnimLook::Bullet ? Size2{24, 24} : Size2{160, 160};
            if (look == AnimLook::Character) size = sizeAttr(*pack.animations.front(), {128, 128});
            // Without a slash find_last_of() returns npos, and adding one makes it 0, so the
            // folder part is empty. For the file "a/b/mob.bin" and the pack "p" the picture
            // becomes "a/b/cell_mob_p.png".
            const auto slash = file.find_last_of('/') + 1;
            const std::string stem = file.substr(slash, file.rfind('.') - slash);
            AnimCell cell{file.substr(0, slash) + "cell_" + stem + "_" + pack.pack + ".png", size, {}};
            // An entry without attributes makes colourOf() choose the colour by the pack's name.
            Entry colourless;
            cell.pixels = silhouette(size, colourOf(colourless, pack.pack), look == AnimLook::Character);
            w.Key("cells");
            w.StartArray();
            w.StartObject();
            w.Key("name");
            w.String("body");
            w.Key("image");
            w.String(cell.path.c_str());
            w.Key("pivot");
            w.StartArray();
            w.Double(0.5);
            w.Double(look == AnimLook::Character ? 0.0 : 0.5);
            w.EndArray();
            w.EndObject();
            w.EndArray();
            cells.push_back(std::move(cell));
        }
        w.Key("parts");
        w.StartArray();
        w.StartObject();
        w.Key("name");
        w.String("root");
        // The root part refers to the cell by the name given above, so the two names must stay the
        // same. A pack without a look keeps an empty root part.
        if (look != AnimLook::None) {
            w.Key("cell");
            w.String("body");
        }
        w.EndObject();
        w.EndArray();
        w.Key("animations");
        w.StartArray();
        for (const Entry* e : pack.animations) {
            const std::string name = e->name.substr(e->name.find('/') + 1);
            const int frames = std::stoi(e->attr("frames", "30"));
            w.StartObject();
            w.Key("name");
            w.String(name.c_str());
            w.Key("frames");
            w.Int(frames);
            // The rate is written only when the manifest gives one, which leaves the default to
            // the reader of the file.
            if (!e->attr("fps").empty()) {
                w.Key("fps");
                w.Double(std::stod(e->attr("fps")));
            }
            const Size2 size = sizeAttr(*e, {128, 128});
            w.Key("size");
            w.StartArray();
            w.Int(size.w);
            w.Int(size.h);
            w.EndArray();
            if (!e->attr("userdata").empty()) {
                std::vector<std::pair<int, int>> keys;
                std::istringstream in(e->attr("userdata"));
                // "5:1,12:2" puts the number 1 on frame 5 and 2 on frame 12.
                for (std::string key; std::getline(in, key, ',');) {
                    const auto colon = key.find(':');
                    if (colon == std::string::npos) throw ManifestError(e->origin + ": userdata wants FRAME:INT");
                    const int frame = std::stoi(key.substr(0, colon));
                    // Frames count from 0, so an animation of 30 frames takes user data on 0 to
                    // 29.
                    if (frame < 0 || frame >= frames)
                        throw ManifestError(e->origin + ": user data outside the animation");
                    keys.emplace_back(frame, std::stoi(key.substr(colon + 1)));
                }
                // The manifest may list the keys in any order. The stable sort keeps keys on the
                // same frame in the order given: "12:2,5:1,12:3" becomes 5:1, 12:2, 12:3.
                std::stable_sort(keys.begin(), keys.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; });
                w.Key("userData");
                w.StartArray();
                for (const auto& [frame, integer] : keys) {
                    w.StartObject();
                    w.Key("frame");
                    w.Int(frame);
                    w.Key("integer");
                    w.Int(integer);
                    w.EndObject();
                }
                w.EndArray();
            }
            // Packs whose names start with ani_ch_player_ face right, the others left; this sets
            // the direction of the lunge and the recoil.
            writeMotion(w, look, name, frames, pack.pack.rfind("ani_ch_player_", 0) == 0);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return std::string(buffer.GetString()) + "\n";
}

// The sheet of a layout's own placeholder frames: "lumaform/layout_art/" + the layout's name
// (without "lumaform/" and ".csb") + ".plist", frames "layout_art/" + that name + "/" + node path.
std::string layoutArtName(const std::string& csb) {
    // "lumaform/menu/top.csb" becomes "menu/top". Only the leading folder and the ending go, so
    // layouts in different folders keep different names.
    std::string name = csb;
    if (name.rfind("lumaform/", 0) == 0) name.erase(0, 9);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csb") == 0) name.resize(name.size() - 4);
    return name;
}

// Gives every button, check box, image, loading bar and sprite of the layout that has a size but no
// image placeholder frames of exactly its size in the layout's own sheet: three looks for a button
// ("_on" pressed, "_off" disabled; a check box shows the pressed look while selected), one picture
// for the others ("art=outline": an outline alone, for a frame drawn over a bar). Nodes marked
// "art=game" get their images from the game and stay as they are; so do nodes without a size (an
// image would give them one).
void addLayoutArt(NodeSpec& node, const std::string& prefix, const std::string& path, std::vector<SheetFrame>& frames) {
    // Works on nodes with a line of their own only; a node merely named on the way to another has
    // no size to draw. The children are visited in either case.
    if (node.entry && node.entry->kind == EntryKind::Node && node.entry->attr("frame").empty() &&
        node.entry->attr("art") != "game" && !node.entry->attr("size").empty()) {
        const Entry& e = *node.entry;
        const std::string type = e.attr("type", "node");
        const Size2 size = sizeAttr(e, {});
        // With the prefix "layout_art/menu/top/" and the path "panel/ok", a button gets the frames
        // "layout_art/menu/top/panel/ok.png", "ok_on.png" and "ok_off.png" in the same place.
        const std::string base = prefix + path;
        if (type == "button" || type == "checkBox") {
            node.normal = base + ".png";
            node.pressed = base + "_on.png";
            node.disabled = base + "_off.png";
            // The name keeps clear of the texts on the button: along the edge away from them.
            NamePlace place = NamePlace::Middle;
            // The first text child decides and ends the search. In a button 80 high, a text at y
            // 40 counts as upper half (40 * 2 >= 80) and sends the name to the bottom; a text at y
            // 20 sends it to the top.
            for (const auto& c : node.children) {
                if (!c.entry || (c.entry->attr("type") != "text" && c.entry->attr("type") != "textField")) continue;
                place = pairAttr(*c.entry, "pos", {0, 0}).second * 2 >= static_cast<float>(size.h) ? NamePlace::Bottom
                                                                                                   : NamePlace::Top;
                break;
            }
            // The colour is taken from the common base and not from each full name, so the three
            // looks share one colour.
            for (const std::string* name : {&node.normal, &node.pressed, &node.disabled})
                frames.push_back({*name, size, kindColour(ArtKind::Button, base), 0, 0, ArtKind::Button, place});
        } else if (type == "image" || type == "loadingBar" || type == "sprite") {
            // Bars and images the game tints: a light plate, so the tint shows and the name stays legible.
            const ArtKind kind = e.attr("art") == "outline" ? ArtKind::Outline
                                 : type == "sprite"         ? artKindOf(node.name)
                                                            : ArtKind::Text;
            node.normal = base + ".png";
            frames.push_back({node.normal, size, kindColour(kind, base), 0, 0, kind, NamePlace::Auto});
        }
    }
    for (auto& c : node.children) addLayoutArt(c, prefix, path.empty() ? c.name : path + "/" + c.name, frames);
}

// Called by libpng with each piece of output. The pointer it gets back is the string that
// encodePng() registered with png_set_write_fn().
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}
// The output goes to memory, so there is nothing to flush, but a function is given so that libpng
// does not fall back on its own, which expects a file.
void pngFlush(png_structp) {}

}  // namespace

// Encodes 0xRRGGBBAA pixels, top row first, as an RGBA PNG in memory. The pixel count must be
// exactly width times height, because the row loop reads without further checks.
std::string encodePng(int width, int height, const std::vector<std::uint32_t>& rgba) {
    if (width < 1 || height < 1 || rgba.size() != static_cast<std::size_t>(width) * height)
        throw ManifestError("bad picture size " + std::to_string(width) + "x" + std::to_string(height));
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Either allocation may have failed, and png_destroy_write_struct() accepts handles that are
    // still null.
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw ManifestError("libpng: out of memory");
    }
    // The row and the output string are made before setjmp(), so a jump back from libpng does not
    // pass over their construction or destruction.
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 4);
    // setjmp() returns 0 at first; a libpng error in a later call comes back here with another
    // value. The exception is then thrown from this function and does not have to travel through
    // libpng's C frames.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw ManifestError("libpng failed");
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Shifts take the bytes out in the order PNG wants, whatever the byte order of the
            // machine: 0x336699FF becomes 33 66 99 FF.
            const std::uint32_t p = rgba[static_cast<std::size_t>(y) * width + x];
            row[x * 4 + 0] = static_cast<png_byte>(p >> 24);
            row[x * 4 + 1] = static_cast<png_byte>(p >> 16);
            row[x * 4 + 2] = static_cast<png_byte>(p >> 8);
            row[x * 4 + 3] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Makes an 8-bit mono WAV in memory. Three seconds at 8000 samples a second give 24000 samples,
// which is also the number of data bytes. A negative length counts as zero, since converting a
// negative float to an unsigned number is undefined.
std::string encodeWav(float seconds, float toneHz, int sampleRate) {
    const auto samples = static_cast<std::uint32_t>(std::max(0.0f, seconds) * static_cast<float>(sampleRate));
    std::string out;
    auto u32 = [&](std::uint32_t v) {
        // WAV numbers are little-endian, so the lowest byte goes first on every machine.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    u32(36 + samples);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(static_cast<std::uint32_t>(sampleRate));
    u32(static_cast<std::uint32_t>(sampleRate));  // byte rate: 8-bit mono
    // One byte for each sample frame, then eight bits for each sample; both follow from 8-bit
    // mono.
    u16(1);
    u16(8);
    out += "data";
    u32(samples);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // A soft square-ish tone that fades out, or silence (128 is the 8-bit zero line).
        double v = 128;
        if (toneHz > 0) {
            const double t = static_cast<double>(i) / sampleRate;
            // Falls from 1 towards 0 over the sound, so the tone ends without a click. The
            // division is sound because the loop body does not run with zero samples.
            const double fade = 1.0 - static_cast<double>(i) / samples;
            // The swing of at most 40 keeps the values between 88 and 168, inside a byte, so no
            // clamping is needed.
            v += 40.0 * fade * std::sin(2 * M_PI * toneHz * t);
        }
        out.push_back(static_cast<char>(static_cast<unsigned char>(std::lround(v))));
    }
    if (samples & 1) out.push_back(static_cast<char>(128));  // chunks are padded to even sizes
    return out;
}

// Writes the whole set and returns the number of files and bytes. A bad entry throws in the middle
// of the run, and the files written up to then stay on disk.
GenerateSummary generate(const Manifest& manifest, const fs::path& outRoot) {
    GenerateSummary summary;
    // A file goes to default_embedded when any entry on it says so.
    std::set<std::string> embedded;
    // Collected before the main loop, because that loop already asks target() for folders and a
    // later line can still move the same path.
    for (const auto& e : manifest.entries)
        if (e.embedded()) embedded.insert(e.path);
    auto target = [&](const std::string& path) {
        return outRoot / (embedded.count(path) ? "default_embedded" : "default") / path;
    };

    // The map finds a sheet by its path; the vector beside it remembers the order in which the
    // paths first appeared, which the sorted map would lose. Animations and layouts are kept the
    // same way.
    std::map<std::string, std::vector<SheetFrame>> sheets;  // plist -> frames, first-mention order
    std::vector<std::string> sheetOrder;
    std::map<std::string, std::vector<AnimSpec>> animationFiles;
    std::vector<std::string> animationOrder;
    std::map<std::string, LayoutSpec> layouts;
    std::vector<std::string> layoutOrder;
    std::vector<const Entry*> images;

    // Returns the sheet's frames and starts an empty list on first mention. References into a
    // std::map stay valid while other sheets are added.
    auto sheet = [&](const std::string& plist) -> std::vector<SheetFrame>& {
        auto it = sheets.find(plist);
        if (it == sheets.end()) {
            sheetOrder.push_back(plist);
            it = sheets.emplace(plist, std::vector<SheetFrame>{}).first;
        }
        return it->second;
    };
    auto layout = [&](const std::string& csb) -> LayoutSpec& {
        auto it = layouts.find(csb);
        if (it == layouts.end()) {
            layoutOrder.push_back(csb);
            it = layouts.emplace(csb, LayoutSpec{}).first;
        }
        return it->second;
    };

    for (const auto& e : manifest.entries) {
        switch (e.kind) {
            case EntryKind::File:
                writeFile(target(e.path), "placeholder " + e.path + "\n", summary);
                break;
            case EntryKind::Image:
                // Kept for later: whether the path is also the texture of a sheet is known only
                // once the sheets are done.
                images.push_back(&e);
                break;
            case EntryKind::Sound:
                writeFile(target(e.path),
                          encodeWav(std::stof(e.attr("seconds", "0.15")), std::stof(e.attr("tone", "660"))), summary);
                break;
            // The embedded set holds the path without its ending, so the folder is looked up
            // before .mp3 is added.
            case EntryKind::Music:
                // A WAV body under the .mp3 name: the engine reads the length from the RIFF header
                // whatever the file is called.
                writeFile(outRoot / (embedded.count(e.path) ? "default_embedded" : "default") / (e.path + ".mp3"),
                          encodeWav(std::stof(e.attr("seconds", "3")), std::stof(e.attr("tone", "220"))), summary);
                break;
            case EntryKind::Sheet: {
                auto& frames = sheet(e.path);
                const int count = std::stoi(e.attr("count", "0"));
                const Size2 size = sizeAttr(e, {48, 48});
                // A count of 3 with the prefix "coin_" gives coin_00.png, coin_01.png and
                // coin_02.png. Numbers from 100 on simply get a third digit.
                for (int i = 0; i < count; ++i) {
                    char number[16];
                    std::snprintf(number, sizeof number, "%02d", i);
                    const std::string name = e.attr("prefix") + number + ".png";
                    frames.push_back({name, size, colourOf(e, name), 0, 0, std::nullopt, NamePlace::Auto});
                }
                break;
            }
            case EntryKind::Frame:
                sheet(e.path).push_back(
                    {e.name, sizeAttr(e, {32, 32}), colourOf(e, e.name), 0, 0, std::nullopt, NamePlace::Auto});
                break;
            case EntryKind::Anim: {
                const auto slash = e.name.find('/');
                if (slash == std::string::npos)
                    throw ManifestError(e.origin + ": an animation is named pack/animation");
                // Groups the animations by file and then by pack, so packs whose lines are
                // scattered over the manifest still come out as one.
                auto it = animationFiles.find(e.path);
                if (it == animationFiles.end()) {
                    animationOrder.push_back(e.path);
                    it = animationFiles.emplace(e.path, std::vector<AnimSpec>{}).first;
                }
                const std::string pack = e.name.substr(0, slash);
                auto p = std::find_if(it->second.begin(), it->second.end(),
                                      [&](const AnimSpec& s) { return s.pack == pack; });
                if (p == it->second.end()) {
                    it->second.push_back({pack, {}});
                    // Adding the pack may have moved the vector's contents, so the iterator is
                    // taken anew.
                    p = it->second.end() - 1;
                }
                p->animations.push_back(&e);
                break;
            }
            case EntryKind::Layout:
                layout(e.path).layout = &e;
                layout(e.path).root.entry = &e;  // size= of the layout line is the root's (a row's height)
                break;
            case EntryKind::Timeline:
                layout(e.path).timeline = &e;
                break;
            case EntryKind::Node: {
                // Walks down the path and creates missing nodes: "panel/title" makes panel and
                // then title. The line for panel may come later and then fills in its entry. The
                // pointer is used for this one line only, since adding siblings can move the
                // nodes.
                NodeSpec* node = &layout(e.path).root;
                std::istringstream steps(e.name);
                for (std::string step; std::getline(steps, step, '/');) node = &node->child(step);
                node->entry = &e;
                break;
            }
        }
    }

    std::set<std::string> artNames;
    for (const auto& csb : layoutOrder) {
        LayoutSpec& spec = layouts[csb];
        const std::string name = layoutArtName(csb);
        std::vector<SheetFrame> frames;
        // Starts at the root's children, so the root itself gets no picture even when the layout
        // line gives it a size.
        for (auto& c : spec.root.children) addLayoutArt(c, "layout_art/" + name + "/", c.name, frames);
        if (frames.empty()) continue;
        // "lumaform/a.csb" and "a.csb" both shorten to "a" and would share one sheet, so the
        // second is refused.
        if (!artNames.insert(name).second)
            throw ManifestError(csb + ": another layout has the placeholder sheet of the name " + name);
        spec.artSheet = "lumaform/layout_art/" + name + ".plist";
        // The new sheet follows its layout into the embedded folder. This has to happen before
        // target() is asked for the sheet's place below.
        if (embedded.count(csb)) embedded.insert(spec.artSheet);
        auto& sheetFrames = sheet(spec.artSheet);
        // Frames the manifest lists for the same sheet come first, so they win when a name occurs
        // twice.
        sheetFrames.insert(sheetFrames.end(), frames.begin(), frames.end());
    }

    std::set<std::string> textures;
    for (const auto& plist : sheetOrder) {
        auto& frames = sheets[plist];
        // Frame names are unique within a sheet; the first mention decides size and colour.
        std::set<std::string> names;
        frames.erase(std::remove_if(frames.begin(), frames.end(),
                                    [&](const SheetFrame& f) { return !names.insert(f.name).second; }),
                     frames.end());
        // Packing comes after the repeats are gone, so they take no room, and before the drawing
        // and the plist, which both need the positions.
        const Size2 texture = packFrames(frames);
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(texture.w) * texture.h, 0);
        for (const auto& f : frames) {
            const auto picture =
                drawPlaceholder(f.size.w, f.size.h, f.kind.value_or(artKindOf(f.name)), f.colour, f.name, f.place);
            // Copies the picture row by row to its place. In a texture 502 wide, row 2 of a frame
            // at 301,0 starts at index 2 * 502 + 301 = 1305.
            for (int y = 0; y < f.size.h; ++y)
                std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(y) * f.size.w, f.size.w,
                            pixels.begin() + static_cast<std::ptrdiff_t>(f.y + y) * texture.w + f.x);
        }
        const std::string texturePath = withPng(plist);
        textures.insert(texturePath);
        const std::string textureName = texturePath.substr(texturePath.find_last_of('/') + 1);
        writeFile(target(plist), sheetPlist(frames, textureName, texture), summary);
        // The texture goes beside its plist and not where its own path would lead, because the
        // plist names it without a folder.
        writeFile(target(plist).parent_path() / textureName, encodePng(texture.w, texture.h, pixels), summary);
    }
    for (const Entry* e : images) {
        if (textures.count(e->path)) continue;  // a sheet's texture, written with its sheet
        const Size2 size = sizeAttr(*e, {64, 64});
        writeFile(target(e->path),
                  encodePng(size.w, size.h,
                            drawPlaceholder(size.w, size.h, artKindOf(e->path), colourOf(*e, e->path), e->path)),
                  summary);
    }
    for (const auto& path : animationOrder) {
        std::vector<AnimCell> cells;
        // animationJson() fills the cells as it builds the text, so it must run before the loop
        // that writes them.
        writeFile(target(path), animationJson(path, animationFiles[path], cells), summary);
        // The cells go where their file goes, under the names the file gives them.
        for (const AnimCell& cell : cells)
            writeFile(target(path).parent_path() / cell.path.substr(cell.path.find_last_of('/') + 1),
                      encodePng(cell.size.w, cell.size.h, cell.pixels), summary);
    }
    // Each layout already carries the frame names and the art sheet from the step above, so what
    // it refers to has been written by now.
    for (const auto& path : layoutOrder) writeFile(target(path), layoutJson(layouts[path]), summary);
    return summary;
}

}  // namespace assets
