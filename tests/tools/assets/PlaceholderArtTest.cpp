// The look of the generated placeholders: what kind a name is drawn as, what is written on it, and
// the pictures themselves decoded from the files the generator writes.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/PropertyList.h"
#include "engine/layout/LayoutData.h"
#include "engine/scene/SpriteSheetData.h"
#include "tests/support/TempDir.h"
#include "tools/assets/ArtGenerator.h"
#include "tools/assets/Manifest.h"
#include "tools/assets/PlaceholderArt.h"

namespace {

namespace fs = std::filesystem;
using assets::ArtKind;
using kvlma::test::readFile;

struct Picture {
    int w = 0, h = 0;
    std::vector<std::uint32_t> px;  // 0xRRGGBBAA
    std::uint32_t at(int x, int y) const { return px[static_cast<std::size_t>(y) * w + x]; }
};

Picture decode(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    Picture out;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return out;
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> raw(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, raw.data(), 0, nullptr)) return out;
    out.w = static_cast<int>(image.width);
    out.h = static_cast<int>(image.height);
    for (std::size_t i = 0; i < raw.size(); i += 4)
        out.px.push_back((std::uint32_t{raw[i]} << 24) | (std::uint32_t{raw[i + 1]} << 16) |
                         (std::uint32_t{raw[i + 2]} << 8) | raw[i + 3]);
    return out;
}

// The piece of a sheet's texture one frame occupies.
Picture cut(const Picture& texture, const engine::SpriteFrameData& frame) {
    Picture out;
    out.w = static_cast<int>(frame.rect.size.width);
    out.h = static_cast<int>(frame.rect.size.height);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x)
            out.px.push_back(
                texture.at(static_cast<int>(frame.rect.origin.x) + x, static_cast<int>(frame.rect.origin.y) + y));
    return out;
}

bool isGrey(std::uint32_t p) { return (p >> 24) == ((p >> 16) & 0xFF) && ((p >> 16) & 0xFF) == ((p >> 8) & 0xFF); }

TEST(PlaceholderKinds, NamesTellTheKind) {
    const struct {
        const char* name;
        ArtKind kind;
    } cases[] = {
        {"parts/ui_common_btn_on.png", ArtKind::Button},
        {"parts/ui_nav_hero.png", ArtKind::Button},
        {"ui/ui_bg.png", ArtKind::Background},
        {"parts/ui_common_window.png", ArtKind::Background},
        {"background/bg_boss_3.png", ArtKind::Background},
        {"parts/gold.png", ArtKind::Icon},
        {"kvl_thumb/kvl_thumb_4.png", ArtKind::Icon},
        {"hero_thumb/hero_thumb_2.png", ArtKind::Character},
        {"spritestudio/enemy/tex_en_b_1_0.png", ArtKind::Character},
        {"database/solder_img/solder_detail_img1.png", ArtKind::Character},
        {"effect_attack/player_0_0/attack_0_1/02.png", ArtKind::Effect},
        {"effect_ui/tap/tap_03.png", ArtKind::Effect},
        {"database/solder_text/solder_detail_img1.png", ArtKind::Text},
        {"ui/mission/mission_004.png", ArtKind::Text},
        // The button-text glyphs are glyphs, not buttons.
        {"text/btn_text/btn_text_5.png", ArtKind::Glyph},
        {"text/gold/gold_text_percent.png", ArtKind::Glyph},
        {"parts/white.png", ArtKind::Plain},
        {"parts/blank.png", ArtKind::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(assets::artKindName(assets::artKindOf(c.name)), std::string(assets::artKindName(c.kind))) << c.name;
}

TEST(PlaceholderKinds, ShortNamesAndGlyphCharacters) {
    const struct {
        const char* name;
        const char* shortName;
    } cases[] = {
        {"parts/ui_game_btn_circle.png", "ui_game_btn_circle"},
        {"spritestudio/npc/tex_ch_npc_0_0_0.png", "tex_ch_npc_0_0_0"},
        {"effect_attack/player_1_0_c/attack_0_2/03.png", "attack_0_2_03"},  // digits alone keep their folder
        {"text/gold/gold_text_7.png", "7"},
        {"text/wave_text/wave_text_u_k.png", "K"},
        {"text/wave_text/wave_text_l_k.png", "k"},
        {"text/enemy_hp_text/enemy_hp_text_dot.png", "."},
        {"text/enemy_hp_text/enemy_hp_text_hyphen.png", "-"},
        {"text/ui_list_text/ui_list_text_slash.png", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(assets::shortNameOf(c.name), c.shortName) << c.name;
}

class PlaceholderArtTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        const auto manifest = assets::Manifest::parse(
            "frame lumaform/ui/ui.plist ui/start_btn{,_on,_off}.png size=200x64\n"
            "frame lumaform/ui/ui.plist ui/star.png size=8x8\n"
            "frame lumaform/ui/ui.plist ui/white.png size=8x8 color=#ffffff\n"
            "frame lumaform/ui/ui.plist ui/blank.png size=4x4 color=#00000000\n"
            "glyphs lumaform/ui/ui.plist gold gold_text size=16x24 color=#f0c020\n"
            "image background/bg_01.png size=540x960\n"
            "image spritestudio/npc/tex_ch_npc_0_0_0.png size=128x128\n",
            "m.txt", "");
        assets::generate(manifest, tempPath());
        const auto plist = engine::PropertyList::parse(readFile(tempPath() / "default/lumaform/ui/ui.plist"));
        ASSERT_TRUE(plist);
        sheet = engine::SpriteSheetData::parse(*plist, "lumaform/ui/ui.plist");
        ASSERT_TRUE(sheet);
        texture = decode(readFile(tempPath() / "default/lumaform/ui/ui.png"));
        ASSERT_GT(texture.w, 0);
    }
    Picture frame(const std::string& name) const {
        const auto* f = sheet->find(name);
        EXPECT_NE(f, nullptr) << name;
        return f ? cut(texture, *f) : Picture{};
    }
    std::optional<engine::SpriteSheetData> sheet;
    Picture texture;
};

// Every picture has a one-pixel outline of one colour, different from what lies inside it, and
// keeps the size the manifest asks for.
TEST_F(PlaceholderArtTest, PicturesKeepTheirSizeAndHaveAnOutline) {
    const Picture background = decode(readFile(tempPath() / "default/background/bg_01.png"));
    const Picture character = decode(readFile(tempPath() / "default/spritestudio/npc/tex_ch_npc_0_0_0.png"));
    EXPECT_EQ(background.w, 540);
    EXPECT_EQ(background.h, 960);
    EXPECT_EQ(character.w, 128);
    for (const Picture& p : {frame("ui/start_btn.png"), frame("ui/star.png"), background, character}) {
        ASSERT_GT(p.w, 2);
        const std::uint32_t edge = p.at(0, 0);
        for (int x = 0; x < p.w; ++x) {
            EXPECT_EQ(p.at(x, 0), edge);
            EXPECT_EQ(p.at(x, p.h - 1), edge);
        }
        for (int y = 0; y < p.h; ++y) {
            EXPECT_EQ(p.at(0, y), edge);
            EXPECT_EQ(p.at(p.w - 1, y), edge);
        }
        EXPECT_NE(p.at(p.w / 2, 1), edge);
        EXPECT_NE(p.at(1, p.h / 2), edge);
    }
    EXPECT_EQ(frame("ui/start_btn.png").w, 200);
    EXPECT_EQ(frame("ui/start_btn.png").h, 64);
    // Flat and small: a full-screen background stays a few kilobytes.
    EXPECT_LT(fs::file_size(tempPath() / "default/background/bg_01.png"), 16u * 1024);
}

TEST_F(PlaceholderArtTest, NamesAreWrittenWhereTheyFitAndButtonLooksDiffer) {
    // The label's ink: pixels of a colour the picture has nowhere else but in its letters.
    auto inkPixels = [](const Picture& p, std::uint32_t ink) {
        int n = 0;
        for (std::uint32_t px : p.px) n += px == ink;
        return n;
    };
    const Picture normal = frame("ui/start_btn.png"), pressed = frame("ui/start_btn_on.png"),
                  disabled = frame("ui/start_btn_off.png");
    EXPECT_GT(inkPixels(normal, 0xF4F4F4FFu) + inkPixels(normal, 0x202020FFu), 50);
    const Picture character = decode(readFile(tempPath() / "default/spritestudio/npc/tex_ch_npc_0_0_0.png"));
    EXPECT_GT(inkPixels(character, 0xF4F4F4FFu) + inkPixels(character, 0x202020FFu), 50);
    // Too small for a name: only the fill, the disc and the outline.
    const Picture star = frame("ui/star.png");
    EXPECT_EQ(inkPixels(star, 0xF4F4F4FFu) + inkPixels(star, 0x202020FFu), 0);

    // The three looks of a button tell apart: pressed is darker than normal, disabled is grey.
    const std::uint32_t n = normal.at(10, 32), p = pressed.at(10, 32), d = disabled.at(10, 32);
    EXPECT_NE(n, p);
    EXPECT_LT(p >> 24, n >> 24);
    EXPECT_FALSE(isGrey(n));
    EXPECT_TRUE(isGrey(d));
}

TEST_F(PlaceholderArtTest, GlyphsShowTheirCharacterAndPlainFillsStayPlain) {
    // A glyph is its character on transparency: clear corners, strokes in the glyph colour, a "1"
    // narrower than an "8".
    auto strokes = [](const Picture& p) {
        int n = 0;
        for (std::uint32_t px : p.px) n += px == 0xF0C020FFu;
        return n;
    };
    const Picture one = frame("text/gold/gold_text_1.png"), eight = frame("text/gold/gold_text_8.png");
    EXPECT_EQ(one.w, 16);
    EXPECT_EQ(one.h, 24);
    EXPECT_EQ(one.at(0, 0) & 0xFF, 0u);
    EXPECT_EQ(one.at(15, 23) & 0xFF, 0u);
    EXPECT_GT(strokes(one), 0);
    EXPECT_LT(strokes(one), strokes(eight));

    // White stays white to the edge (the game tints and stretches it), blank stays invisible.
    for (std::uint32_t px : frame("ui/white.png").px) EXPECT_EQ(px, 0xFFFFFFFFu);
    for (std::uint32_t px : frame("ui/blank.png").px) EXPECT_EQ(px & 0xFF, 0u);
}

// A layout's buttons, check boxes, images, bars and sprites with a size and no image of their own get
// placeholder frames of exactly that size in the layout's own sheet, which the layout loads; what
// the game dresses itself, what names its frame and what has no size stay as they were.
class LayoutArtTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        const auto manifest = assets::Manifest::parse(
            "frame lumaform/ui/ui.plist ui/star.png size=8x8\n"
            "layout lumaform/menu.csb sheets=lumaform/ui/ui.plist\n"
            "node lumaform/menu.csb window type=panel size=300x200\n"
            "node lumaform/menu.csb window/ok_button type=button pos=150,40 size=120x40\n"
            "node lumaform/menu.csb window/ok_button/label type=text\n"
            "node lumaform/menu.csb skillButton_0 type=button size=48x48\n"
            "node lumaform/menu.csb dressed_button type=button size=60x30 art=game\n"
            "node lumaform/menu.csb star_button type=button size=60x30 frame=ui/star.png\n"
            "node lumaform/menu.csb tab type=checkBox size=80x30\n"
            "node lumaform/menu.csb bar type=loadingBar size=100x10\n"
            "node lumaform/menu.csb bar_frame type=image size=104x14 art=outline\n"
            "node lumaform/menu.csb gauge/1 type=sprite size=18x12\n"
            "node lumaform/menu.csb thumb type=sprite\n"
            "node lumaform/menu.csb name_field type=textField size=200x30 text=\n"
            "layout lumaform/plain.csb\n"
            "node lumaform/plain.csb title type=text\n"
            "layout dialog.csb embedded\n"
            "node dialog.csb yes_button type=button size=100x40\n",
            "m.txt", "");
        assets::generate(manifest, tempPath());
        const auto plist = engine::PropertyList::parse(readFile(tempPath() / "default/lumaform/layout_art/menu.plist"));
        ASSERT_TRUE(plist);
        sheet = engine::SpriteSheetData::parse(*plist, "lumaform/layout_art/menu.plist");
        ASSERT_TRUE(sheet);
        texture = decode(readFile(tempPath() / "default/lumaform/layout_art/menu.png"));
        std::string error;
        menu = engine::LayoutData::parse(readFile(tempPath() / "default/lumaform/menu.csb"), "menu.csb", &error);
        ASSERT_TRUE(menu) << error;
    }
    const engine::LayoutNodeData& node(const std::string& path) const {
        const engine::LayoutNodeData* n = &menu->root;
        std::istringstream steps(path);
        for (std::string step; std::getline(steps, step, '/');) {
            auto it = std::find_if(n->children.begin(), n->children.end(),
                                   [&](const engine::LayoutNodeData& c) { return c.name == step; });
            if (it == n->children.end()) {
                ADD_FAILURE() << "no node " << path;
                return menu->root;
            }
            n = &*it;
        }
        return *n;
    }
    // The frame's picture, after checking it has the size asked for.
    Picture frame(const std::string& name, int w, int h) const {
        const auto* f = sheet->find(name);
        if (f == nullptr) {
            ADD_FAILURE() << "no frame " << name;
            return {};
        }
        EXPECT_EQ(f->rect.size.width, w) << name;
        EXPECT_EQ(f->rect.size.height, h) << name;
        return cut(texture, *f);
    }
    std::optional<engine::SpriteSheetData> sheet;
    Picture texture;
    std::optional<engine::LayoutData> menu;
};

TEST_F(LayoutArtTest, SizedNodesWithoutImagesGetFramesOfTheirSize) {
    EXPECT_EQ(menu->sheets, (std::vector<std::string>{"lumaform/ui/ui.plist", "lumaform/layout_art/menu.plist"}));

    const auto& ok = node("window/ok_button");
    EXPECT_EQ(ok.widget.normal, "layout_art/menu/window/ok_button.png");
    EXPECT_EQ(ok.widget.pressed, "layout_art/menu/window/ok_button_on.png");
    EXPECT_EQ(ok.widget.disabled, "layout_art/menu/window/ok_button_off.png");
    ASSERT_TRUE(ok.contentSize);
    EXPECT_EQ(ok.contentSize->width, 120);
    EXPECT_EQ(ok.contentSize->height, 40);
    EXPECT_EQ(ok.position.x, 150);
    const Picture normal = frame(ok.widget.normal, 120, 40), pressed = frame(ok.widget.pressed, 120, 40),
                  disabled = frame(ok.widget.disabled, 120, 40);
    const std::uint32_t n = normal.at(10, 20), p = pressed.at(10, 20), d = disabled.at(10, 20);
    EXPECT_LT(p >> 24, n >> 24);
    EXPECT_FALSE(isGrey(n));
    EXPECT_TRUE(isGrey(d));

    const auto& tab = node("tab");
    EXPECT_EQ(tab.widget.background, "layout_art/menu/tab.png");
    EXPECT_EQ(tab.widget.backgroundSelected, "layout_art/menu/tab_on.png");
    EXPECT_EQ(tab.widget.cross, "layout_art/menu/tab_on.png");  // a selected tab looks pressed
    EXPECT_EQ(tab.widget.backgroundDisabled, "layout_art/menu/tab_off.png");
    frame(tab.widget.background, 80, 30);
    frame(tab.widget.cross, 80, 30);

    EXPECT_EQ(node("bar").widget.frame, "layout_art/menu/bar.png");
    frame("layout_art/menu/bar.png", 100, 10);
    EXPECT_EQ(node("gauge/1").widget.frame, "layout_art/menu/gauge/1.png");
    frame("layout_art/menu/gauge/1.png", 18, 12);

    // Left alone: the button the game dresses, the one with its own frame, a sprite without a size.
    const auto& dressed = node("dressed_button").widget;
    EXPECT_TRUE(dressed.normal.empty() && dressed.pressed.empty() && dressed.disabled.empty());
    EXPECT_EQ(node("star_button").widget.normal, "ui/star.png");
    EXPECT_TRUE(node("star_button").widget.pressed.empty());
    EXPECT_TRUE(node("thumb").widget.frame.empty());
    EXPECT_FALSE(node("thumb").contentSize);
    EXPECT_EQ(sheet->find("layout_art/menu/dressed_button.png"), nullptr);
    EXPECT_EQ(sheet->frames().size(), 3u + 3u + 3u + 1u + 1u + 1u);  // ok, skillButton_0, tab, bar, its frame, gauge/1

    // A frame over a bar is an outline that leaves the bar seen.
    const Picture outline = frame("layout_art/menu/bar_frame.png", 104, 14);
    EXPECT_EQ(outline.at(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(outline.at(103, 13), 0xFFFFFFFFu);
    EXPECT_EQ(outline.at(52, 7) & 0xFF, 0u);

    // An empty text field says what it is for without holding any text.
    EXPECT_EQ(node("name_field").widget.text, "");
    EXPECT_EQ(node("name_field").widget.placeholder, "name_field");

    // A layout with nothing to draw loads no sheet of its own; an embedded layout's sheet ships with it.
    std::string error;
    const auto plain = engine::LayoutData::parse(readFile(tempPath() / "default/lumaform/plain.csb"), "plain", &error);
    ASSERT_TRUE(plain) << error;
    EXPECT_TRUE(plain->sheets.empty());
    EXPECT_FALSE(fs::exists(tempPath() / "default/lumaform/layout_art/plain.plist"));
    const auto dialog =
        engine::LayoutData::parse(readFile(tempPath() / "default_embedded/dialog.csb"), "dialog", &error);
    ASSERT_TRUE(dialog) << error;
    EXPECT_EQ(dialog->sheets, std::vector<std::string>{"lumaform/layout_art/dialog.plist"});
    EXPECT_TRUE(fs::exists(tempPath() / "default_embedded/lumaform/layout_art/dialog.plist"));
    EXPECT_TRUE(fs::exists(tempPath() / "default_embedded/lumaform/layout_art/dialog.png"));
    EXPECT_FALSE(fs::exists(tempPath() / "default/lumaform/layout_art/dialog.plist"));
}

// A button's name is written on it even where a word is wider than the button: "skillButton" on a
// 48-wide button is broken at its capital.
TEST_F(LayoutArtTest, LongWordsAreBrokenToFitSmallButtons) {
    const Picture skill = frame("layout_art/menu/skillButton_0.png", 48, 48);
    int ink = 0;
    for (std::uint32_t px : skill.px) ink += px == 0xF4F4F4FFu || px == 0x202020FFu;
    EXPECT_GT(ink, 50);
}

}  // namespace
