/*
 * Loads layout files into live node trees and checks the result: names, child order, geometry and
 * the properties of each widget. The fixture puts the engine fixture folder on the search paths;
 * LayoutLoader::createNode() then finds a file by name, builds a new tree and returns its root, or
 * logs the reason and returns null. Nodes are looked up by name, one parent at a time, through the
 * child() helper. Other tests change a file on disk between two loads, or feed in missing and
 * broken files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/layout/TimelineAction.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Texture2D.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Color3B;
using engine::LayoutLoader;
using engine::Node;
using engine::Rect;
using engine::Size;
using engine::Vec2;
namespace ui = engine::ui;

// Finds a child by name and checks its type in one go. A null parent, a missing name and a wrong
// type all end the same way: a recorded failure that gives the name, and null returned to the
// caller.
template <typename T>
T* child(Node* parent, const std::string& name) {
    Node* n = parent ? parent->getChildByName(name) : nullptr;
    // dynamic_cast of a null pointer gives null, so a missing child needs no branch of its own.
    auto* typed = dynamic_cast<T*>(n);
    EXPECT_NE(typed, nullptr) << name;
    return typed;
}

class LayoutLoaderTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        // Lets the tests name fixture files relative to this folder, such as
        // "lumaform/armor_gauge.csb".
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("engine").string());
    }
};

TEST_F(LayoutLoaderTest, DialogFixtureBuildsTheNamedTreeWithGeometryAndWidgetProperties) {
    Node* root = LayoutLoader::createNode("dialog_sample.csb");
    ASSERT_NE(root, nullptr);
    // The sheet listed in the layout is loaded along with it, which is how frame names such as
    // "parts/gold.png" can be found.
    EXPECT_TRUE(engine::SpriteFrameCache::getInstance()->isSpriteFramesWithFileLoaded("sample_sheet.plist"));
    EXPECT_EQ(root->getName(), "root");
    EXPECT_EQ(root->getContentSize(), Size(540, 960));
    // The file lists window, list, pages, items, fx. The built tree is sorted by z, and list still
    // comes before pages as in the file.
    std::vector<std::string> order;
    for (Node* c : root->getChildren()) order.push_back(c->getName());
    // Children in local z order: "items" (z -1) first, "window" (z 1) and "fx" (z max) last.
    EXPECT_EQ(order, (std::vector<std::string>{"items", "list", "pages", "window", "fx"}));

    auto* window = child<ui::Layout>(root, "window");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getPosition(), Vec2(20, 300));
    EXPECT_EQ(window->getContentSize(), Size(500, 360));
    EXPECT_EQ(window->getAnchorPoint(), Vec2(0, 0));
    EXPECT_EQ(window->getLocalZOrder(), 1);
    EXPECT_TRUE(window->isClippingEnabled());
    EXPECT_EQ(window->getBackGroundColorType(), ui::Layout::BackGroundColorType::SOLID);
    EXPECT_EQ(window->getBackGroundColor(), Color3B(0, 0, 64));
    EXPECT_EQ(window->getBackGroundColorOpacity(), 200);
    EXPECT_TRUE(window->isCascadeOpacityEnabled());

    auto* title = child<ui::Text>(window, "title");
    EXPECT_FALSE(title->isVisible());
    EXPECT_EQ(title->getString(), "Title");
    EXPECT_EQ(title->getFontName(), "lumaform/font/sourcehansans.ttf");
    EXPECT_FLOAT_EQ(title->getFontSize(), 26);
    EXPECT_EQ(title->getTextColor(), engine::Color4B(255, 254, 206, 255));
    // Five letters, each half the font size wide, give 5 * 13 = 65; one line is 26 high.
    EXPECT_EQ(title->getContentSize(), Size(5 * 13, 26));
    auto* description = child<ui::Text>(window, "description");
    EXPECT_EQ(description->getContentSize(), Size(440, 120));  // its text area
    EXPECT_EQ(description->getAnchorPoint(), Vec2(0.5f, 1));

    auto* yes = child<ui::Button>(window, "yes_button");
    EXPECT_EQ(yes->getPosition(), Vec2(250, 60));
    EXPECT_EQ(yes->getContentSize(), Size(180, 64));  // the file's size
    EXPECT_TRUE(yes->getNormalImage().isLoaded());
    EXPECT_EQ(yes->getNormalImage().name(), "parts/gold.png");
    EXPECT_EQ(yes->getPressedImage().name(), "parts/gold2.png");
    EXPECT_EQ(yes->getDisabledImage().name(), "parts/diamond_0_icon.png");
    EXPECT_EQ(yes->getTitleText(), "OK");
    EXPECT_EQ(yes->getTitleColor(), engine::Color4B(128, 195, 250, 255));
    EXPECT_TRUE(yes->isTouchEnabled());
    EXPECT_FALSE(yes->isSwallowTouches());
    // The button's own title "OK" is not a child node, so yes_text is the only one.
    ASSERT_EQ(yes->getChildrenCount(), 1u);
    EXPECT_EQ(child<ui::Text>(yes, "yes_text")->getString(), "Yes");

    auto* form = child<ui::TextField>(window, "form");
    EXPECT_EQ(form->getPlaceHolder(), "Your name");
    EXPECT_EQ(form->getMaxLength(), 12);
    EXPECT_TRUE(form->isMaxLengthEnabled());
    EXPECT_EQ(form->getPlaceHolderColor(), engine::Color4B(100, 100, 100, 255));
    // The file's allowed list holds lower-case letters, digits and a few kana. "A" is refused
    // because case counts, and the multi-byte "あ" is matched as one character.
    EXPECT_TRUE(form->isCharacterAllowed("あ"));
    EXPECT_FALSE(form->isCharacterAllowed("A"));

    auto* bar = child<ui::LoadingBar>(window, "bar");
    EXPECT_FLOAT_EQ(bar->getPercent(), 40);
    EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::RIGHT);
    EXPECT_EQ(bar->getColor(), Color3B(0, 233, 233));
    // The bar takes its size from its image here, while the thumb below keeps the size given in
    // the file.
    EXPECT_EQ(bar->getContentSize(), bar->getImage().size());
    EXPECT_FALSE(bar->isTouchEnabled());

    auto* thumb = child<ui::ImageView>(window, "thumb");
    EXPECT_TRUE(thumb->isScale9Enabled());
    EXPECT_EQ(thumb->getCapInsets(), Rect(3, 3, 2, 2));
    // The content size is the size before scaling: with a y scale of 0.5 the thumb is drawn 133
    // high, yet still reports 266.
    EXPECT_EQ(thumb->getContentSize(), Size(16, 266));
    EXPECT_FLOAT_EQ(thumb->getScaleY(), 0.5f);

    auto* tab = child<ui::CheckBox>(window, "tab0");
    EXPECT_TRUE(tab->isSelected());
    EXPECT_EQ(tab->getCrossImage().name(), "parts/gold2.png");

    auto* list = child<ui::ScrollView>(root, "list");
    EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::VERTICAL);
    EXPECT_EQ(list->getContentSize(), Size(540, 266));
    EXPECT_EQ(list->getInnerContainerSize(), Size(540, 800));
    // y points up, so an 800 high container in a 266 high view needs y = 266 - 800 = -534 for
    // their tops to meet: the list starts at its first row.
    EXPECT_FLOAT_EQ(list->getInnerContainerPosition().y, 266 - 800);
    EXPECT_TRUE(list->isBounceEnabled());
    EXPECT_FALSE(list->isScrollBarEnabled());
    // Rows hang under the inner container, which is what moves when the list scrolls, so the
    // lookup starts there.
    Node* row = list->getInnerContainer()->getChildByName("row_0");
    ASSERT_NE(dynamic_cast<engine::Sprite*>(row), nullptr);
    EXPECT_EQ(row->getTag(), 1);
    EXPECT_EQ(row->getAnchorPoint(), Vec2(0.5f, 1));
    // The assertion above has already proved the type, so a static_cast is enough.
    EXPECT_NE(static_cast<engine::Sprite*>(row)->getSpriteFrame(), nullptr);

    auto* pages = child<ui::PageView>(root, "pages");
    EXPECT_EQ(pages->getPageCount(), 2);
    EXPECT_EQ(pages->getPage(1)->getName(), "page_1");
    EXPECT_EQ(pages->getCurrentPageIndex(), 0);

    auto* items = child<ui::ListView>(root, "items");
    EXPECT_EQ(items->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
    EXPECT_FLOAT_EQ(items->getItemsMargin(), 4);

    auto* fx = child<engine::Sprite>(root, "fx");
    // fx names an image file instead of a sheet frame, so its texture is what gets checked.
    ASSERT_NE(fx->getTexture(), nullptr);
    EXPECT_FLOAT_EQ(fx->getRotation(), 30);
    EXPECT_EQ(fx->getOpacity(), 128);
    EXPECT_EQ(fx->getLocalZOrder(), 2147483647);

    // The layout pass: the window's new size keeps the yes button 28 above its bottom, centred,
    // and the thumb at its fractions.
    window->setContentSize(Size(400, 300));
    // x is half of 400. y is the margin of 28 plus half the button's height of 64, as its anchor
    // is its centre.
    EXPECT_EQ(yes->getPosition(), Vec2(200, 28 + 32));
    // The fractions apply to the new size: x = 400 * 0.08 = 32 and y = 300 * 0.83 = 249, with a
    // height of 300 * 0.74 = 222.
    EXPECT_EQ(thumb->getPosition(), Vec2(400 * 0.08f, 300 * 0.83f));
    EXPECT_EQ(thumb->getContentSize(), Size(400 * 0.032f, 300 * 0.74f));
}

TEST_F(LayoutLoaderTest, FolderNamesResolveThroughTheSearchPathsAndTheGaugeIsUsable) {
    Node* gauge = LayoutLoader::createNode("lumaform/armor_gauge.csb");
    ASSERT_NE(gauge, nullptr);
    auto* bar = child<ui::LoadingBar>(gauge, "bar");
    ASSERT_NE(bar, nullptr);
    // The percentage changes how much of the bar is filled, not its content size, which stays 56
    // by 4.
    bar->setPercent(37);
    EXPECT_FLOAT_EQ(bar->getPercent(), 37);
    EXPECT_EQ(bar->getContentSize(), Size(56, 4));
    EXPECT_EQ(gauge->getChildByName("bg")->getColor(), Color3B(33, 33, 33));
    EXPECT_EQ(LayoutLoader::createTimeline("lumaform/armor_gauge.csb"), nullptr);  // it has none
}

TEST_F(LayoutLoaderTest, AFileIsParsedOnceAndAgainWhenItChanges) {
    engine::FileUtils::getInstance()->addSearchPath(tempDir());
    // Builds the smallest layout that can be told apart from another: a lone root node with the
    // given name.
    const auto layout = [](const char* name) {
        return std::string(R"({ "root": { "type": "node", "name": ")") + name + R"(" } })";
    };
    kvlma::test::writeFile(tempPath() / "row.csb", layout("first"));
    Node* first = LayoutLoader::createNode("row.csb");
    Node* again = LayoutLoader::createNode("row.csb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(first, again);  // a tree of its own each time
    EXPECT_EQ(again->getName(), "first");

    // The loader is not told about the write; it has to notice the changed file on the next
    // createNode().
    kvlma::test::writeFile(tempPath() / "row.csb", layout("the second"));
    Node* changed = LayoutLoader::createNode("row.csb");
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(changed->getName(), "the second");
    // Replaced by a file of the same size, as a download puts it.
    kvlma::test::writeFile(tempPath() / "row.new", layout("the third"));
    // The rename puts a different file under the known name in one step, with no write to the old
    // one.
    std::filesystem::rename(tempPath() / "row.new", tempPath() / "row.csb");
    Node* replaced = LayoutLoader::createNode("row.csb");
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->getName(), "the third");
}

TEST_F(LayoutLoaderTest, AMissingOrBrokenFileLogsWhyAndGivesNull) {
    engine::FileUtils::getInstance()->addSearchPath(tempDir());
    // One file is cut off in the middle and fails as JSON. The other is valid JSON and fails
    // later, on a node type the loader does not know.
    kvlma::test::writeFile(tempPath() / "broken.csb", "{ \"root\": { \"name\": \"r\", ");
    kvlma::test::writeFile(tempPath() / "unknown.csb", R"({ "root": { "type": "slider" } })");
    const struct {
        const char* file;
        const char* reason;
    } cases[] = {
        {"lumaform/no_such_layout.csb", "lumaform/no_such_layout.csb: file not found"},
        {"broken.csb", "broken.csb: not valid JSON"},
        {"unknown.csb", "unknown type \"slider\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A capture for each case keeps a message about an earlier file from passing for this one.
        // It spans both calls, so the reason may come from either.
        kvlma::test::LogCapture capture;
        EXPECT_EQ(LayoutLoader::createNode(c.file), nullptr);
        EXPECT_EQ(LayoutLoader::createTimeline(c.file), nullptr);
        EXPECT_TRUE(capture.contains(c.reason));
    }
}

}  // namespace
