// The committed tree against the game's own tables and the engine's real loaders: every sheet of
// Define::PLISTS, every glyph of Define::NUMBER_IMAGES x Define::numberMap, every font of
// Define::ui_font, and every layout node and timeline of the manifest built by the layout loader
// as the engine class its type names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>

#include "engine/base/FileUtils.h"
#include "engine/layout/LayoutData.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/TimelineAction.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "game/core/Define.h"
#include "tests/support/TempDir.h"
#include "tools/assets/Manifest.h"

namespace {

namespace fs = std::filesystem;

class CommittedTreeGameTest : public testing::Test {
protected:
    void SetUp() override {
        // The closing slash is needed because the folder names below are joined by plain
        // concatenation.
        const std::string root = kvlma::test::sourcePath("assets").string() + "/";
        auto* files = engine::FileUtils::getInstance();
        // FileUtils is shared by the whole process. Clearing the list first leaves only the
        // committed folders to search, so a file from elsewhere cannot satisfy a test.
        files->setSearchPaths({});
        files->addSearchPath(root + "default_embedded/");
        files->addSearchPath(root + "default/");
        files->addSearchPath(root + "default/lumaform/");
    }
};

TEST_F(CommittedTreeGameTest, EverySheetGlyphAndFontOfTheGameTables) {
    auto* frames = engine::SpriteFrameCache::getInstance();
    // Loading the sheets has to come before the glyph loop, which finds its frames by name in the
    // cache filled here.
    for (const auto& plist : Define::PLISTS) {
        const std::string file = std::string("lumaform/") + plist.prefix + plist.name + ".plist";
        EXPECT_TRUE(frames->addSpriteFramesWithFile(file)) << file;
    }
    for (const auto& set : Define::NUMBER_IMAGES) {
        for (const auto& [c, glyph] : Define::numberMap) {
            // With the folder "gold", the prefix "gold_text" and the glyph "colon" this gives
            // text/gold/gold_text_colon.png, the same form that a "glyphs" line of the manifest
            // expands to.
            const std::string name = std::string("text/") + set.folder + "/" + set.prefix + "_" + glyph + ".png";
            EXPECT_NE(frames->getSpriteFrameByName(name), nullptr) << name;
        }
    }
    for (const char* font : Define::ui_font)
        EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExistOnSearchPaths(font)) << font;
}

TEST_F(CommittedTreeGameTest, TheLayoutLoaderBuildsEveryNamedNodeAndTimeline) {
    const fs::path masterData = kvlma::test::sourcePath("assets/masterdata");
    const auto manifest = assets::Manifest::read(kvlma::test::sourcePath("tools/assets/required-assets.txt"),
                                                 fs::is_directory(masterData) ? masterData : fs::path());
    // Each layout is built once, at its first entry; later entries with the same path look for
    // their nodes in that same tree.
    std::map<std::string, engine::Node*> roots;
    int nodes = 0;
    for (const auto& e : manifest.entries) {
        if (e.kind != assets::EntryKind::Node && e.kind != assets::EntryKind::Timeline) continue;
        // A timeline belongs to the layout file, not to a node, so it is only built from its path
        // and is not counted in nodes.
        if (e.kind == assets::EntryKind::Timeline) {
            EXPECT_NE(engine::LayoutLoader::createTimeline(e.path), nullptr) << e.path;
            continue;
        }
        auto it = roots.find(e.path);
        if (it == roots.end()) it = roots.emplace(e.path, engine::LayoutLoader::createNode(e.path)).first;
        // A layout that failed to build is stored as null, and the test ends here before the walk
        // below uses it.
        ASSERT_NE(it->second, nullptr) << e.path;
        engine::Node* node = it->second;
        std::istringstream steps(e.name);
        // Goes down one level for each part of the name: skillButton_0/disabled asks the root for
        // skillButton_0, then that node for disabled. The walk stops at the first part that is not
        // found, so a null node is never asked for a child.
        for (std::string step; node && std::getline(steps, step, '/');) node = node->getChildByName(step);
        ASSERT_NE(node, nullptr) << e.origin << ": " << e.path << " " << e.name;
        const std::string type = e.attr("type", "node");
        // Stays true for a type not listed below, such as image or sprite; for those only the
        // presence of the node is tested. The casts also accept a class derived from the one
        // named.
        bool typeMatches = true;
        if (type == "button") typeMatches = dynamic_cast<engine::ui::Button*>(node) != nullptr;
        if (type == "loadingBar") typeMatches = dynamic_cast<engine::ui::LoadingBar*>(node) != nullptr;
        if (type == "text") typeMatches = dynamic_cast<engine::ui::Text*>(node) != nullptr;
        if (type == "textField") typeMatches = dynamic_cast<engine::ui::TextField*>(node) != nullptr;
        EXPECT_TRUE(typeMatches) << e.origin << ": " << e.name << " is not a " << type;
        ++nodes;
    }
    // Guards against an empty pass: with no node entry the loop above would check nothing and
    // still succeed.
    EXPECT_GT(nodes, 0);
}

// Every button, check box, image, loading bar and sprite of the manifest with a size shows a picture
// of exactly that size, through the sheets its layout loads (a button in its three looks), unless
// the game gives it its images (art=game) or the manifest names its frame.
TEST_F(CommittedTreeGameTest, EverySizedLayoutWidgetHasPicturesOfItsSize) {
    const fs::path masterData = kvlma::test::sourcePath("assets/masterdata");
    const auto manifest = assets::Manifest::read(kvlma::test::sourcePath("tools/assets/required-assets.txt"),
                                                 fs::is_directory(masterData) ? masterData : fs::path());
    auto* cache = engine::SpriteFrameCache::getInstance();
    // Keeps each parsed layout, empty if it could not be read. A layout's sheets are loaded when
    // it is first met, so they are in the frame cache before any of its widgets is looked up.
    std::map<std::string, std::optional<engine::LayoutData>> layouts;
    int checked = 0;
    for (const auto& e : manifest.entries) {
        const std::string type = e.attr("type");
        // An attribute that is absent reads as an empty string. Entries without a size, with a
        // frame of their own, or of a type such as text, which shows no picture, are passed over.
        if (e.kind != assets::EntryKind::Node || e.attr("size").empty() || !e.attr("frame").empty() ||
            (type != "button" && type != "checkBox" && type != "image" && type != "loadingBar" && type != "sprite"))
            continue;
        auto it = layouts.find(e.path);
        if (it == layouts.end()) {
            std::string error;
            it = layouts.emplace(e.path, engine::LayoutData::parseFile(e.path, &error)).first;
            ASSERT_TRUE(it->second) << error;
            for (const auto& plist : it->second->sheets) EXPECT_TRUE(cache->addSpriteFramesWithFile(plist)) << plist;
        }
        // This walk goes through the parsed data, not through built nodes, because the frame names
        // of a widget's different looks are read from there. The pointer stays valid as std::map
        // does not move its elements.
        const engine::LayoutNodeData* node = &it->second->root;
        std::istringstream steps(e.name);
        for (std::string step; node && std::getline(steps, step, '/');) {
            auto child = std::find_if(node->children.begin(), node->children.end(),
                                      [&](const engine::LayoutNodeData& c) { return c.name == step; });
            // A missing part gives null, which ends the loop and fails the check below with the
            // origin of the entry.
            node = child == node->children.end() ? nullptr : &*child;
        }
        ASSERT_NE(node, nullptr) << e.origin;
        ASSERT_TRUE(node->contentSize) << e.origin;
        const auto& w = node->widget;
        std::vector<std::string> frames;
        // A button has three pictures, a check box four and the other types one. Each of them has
        // to have the widget's size, so a pressed look that is larger than the normal one fails.
        if (type == "button")
            frames = {w.normal, w.pressed, w.disabled};
        else if (type == "checkBox")
            frames = {w.background, w.backgroundSelected, w.cross, w.backgroundDisabled};
        else
            frames = {w.frame};
        for (const std::string& name : frames) {
            // Here the layout must leave the picture names empty; the lookup is skipped because
            // there is no frame to find.
            if (e.attr("art") == "game") {
                EXPECT_EQ(name, "") << e.origin << ": the game gives " << e.name << " its images";
                continue;
            }
            const engine::SpriteFrame* frame = cache->getSpriteFrameByName(name);
            ASSERT_NE(frame, nullptr) << e.origin << ": " << e.name << " shows nothing (\"" << name << "\")";
            // The comparison is exact: a widget of 80x10 needs a picture of 80x10, and one of
            // 80x11 fails.
            EXPECT_EQ(frame->getOriginalSize().width, node->contentSize->width) << e.origin << ": " << name;
            EXPECT_EQ(frame->getOriginalSize().height, node->contentSize->height) << e.origin << ": " << name;
        }
        // Counts widgets, not pictures, so that the final check can tell that the filter above let
        // something through.
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

}  // namespace

// A dialog centres its layout's root on the 540 x 960 screen: the shipped dialogs' windows must
// then lie on the screen whole.
TEST(CommittedTreeDialogs, EveryShippedDialogWindowLiesOnTheScreen) {
    const std::string root = kvlma::test::sourcePath("assets").string() + "/";
    auto* files = engine::FileUtils::getInstance();
    // The lumaform folder is not a search path of its own here, so the names below carry the
    // lumaform/ prefix.
    files->setSearchPaths({root + "default_embedded/", root + "default/"});
    for (const char* file :
         {"lumaform/common_dialog.csb", "lumaform/common_twin_button_dialog.csb", "lumaform/medal_up_dialog.csb",
          "lumaform/supply_dialog.csb", "lumaform/begginer_dialog.csb", "lumaform/review_dialog.csb",
          "lumaform/player_prestige_layer.csb", "lumaform/background_bonus_dialog_layer.csb",
          "lumaform/background_bonus_dialog_layer_en.csb", "lumaform/background_bonus_dialog_layer_zh.csb"}) {
        engine::Node* layout = engine::LayoutLoader::createNode(file);
        ASSERT_NE(layout, nullptr) << file;
        // With the anchor in the middle of the layout, the position 270, 480 (half of 540 x 960)
        // puts its centre on the centre of the screen.
        layout->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        layout->setPosition(270.0f, 480.0f);
        engine::Node* window = layout->getChildByName("window");
        ASSERT_NE(window, nullptr) << file;
        const engine::Size size = window->getContentSize();
        // Takes two opposite corners to screen coordinates, which bounds the window as long as it
        // is not rotated. A window of 500x600 centred in its layout would reach from (20, 180) to
        // (520, 780) and pass; one 560 wide would start at x = -10 and fail.
        const engine::Vec2 low = window->convertToWorldSpace(engine::Vec2(0.0f, 0.0f));
        const engine::Vec2 high = window->convertToWorldSpace(engine::Vec2(size.width, size.height));
        EXPECT_GE(low.x, 0.0f) << file;
        EXPECT_GE(low.y, 0.0f) << file;
        EXPECT_LE(high.x, 540.0f) << file;
        EXPECT_LE(high.y, 960.0f) << file;
    }
}
