// The engine half of Util: sprite sheets, widgets, node helpers and animation players, over the
// real engine with a sample sheet and animation files in a temp folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/action/IntervalActions.h"
#include "engine/anim/Player.h"
#include "engine/base/FileUtils.h"
#include "engine/input/EventDispatcher.h"
#include "engine/input/EventListener.h"
#include "engine/input/Input.h"
#include "engine/scene/Label.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "game/core/Define.h"
#include "game/core/SaveDataManager.h"
#include "game/core/SaveKeys.h"
#include "game/core/Util.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

using engine::Color3B;
using engine::Node;
using engine::Size;
using engine::Vec2;
using kvlma::test::LogCapture;
using kvlma::test::stepFrames;
using kvlma::test::writeFile;

// One pack "ui_bg_database_0" with "bg_0" of 60 frames, and one pack "ani_fx" with a 6-frame
// "once" (0.1 s at 60 per second) carrying an effect part.
constexpr const char* kUiBg = R"({"packs": [
  {"name": "ui_bg_database_0", "parts": [{"name": "root"}], "animations": [{"name": "bg_0", "frames": 60}]}]})";
constexpr const char* kFx = R"({"packs": [
  {"name": "ani_fx", "parts": [{"name": "root"}, {"name": "spark", "type": "effect"}],
   "animations": [{"name": "once", "frames": 6}]}]})";

// Every test gets a temp folder on the search path holding two sprite sheets and two animation
// files, and a running scene whose layer takes the nodes under test. The sheets are only written
// here, not loaded: a test that needs the parts frames calls Util::addSpriteFrame itself.
class UtilEngineTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        // The parts sheet and the ui sheet share the sample texture; the ui sheet lists "ui/ui_bg.png".
        const std::string sheet = kvlma::test::readFile(kvlma::test::fixturePath("engine/sample_sheet.plist"));
        // The same texture is written beside each plist, because a sheet's texture is looked up in
        // the folder of its plist; PrintChildren below expects the path
        // lumaform/parts/sample_sheet.png.
        const std::string png = kvlma::test::readFile(kvlma::test::fixturePath("engine/sample_sheet.png"));
        writeFile(tempPath() / "lumaform/parts/parts.plist", sheet);
        writeFile(tempPath() / "lumaform/parts/sample_sheet.png", png);
        std::string ui = sheet;
        // 14 is the length of "parts/gold.png". Only its first occurrence is renamed, so the other
        // frames of the ui sheet keep their names. If the sample sheet lost that name, find would
        // give npos and replace would throw std::out_of_range, failing the setup instead of a
        // later check.
        ui.replace(ui.find("parts/gold.png"), 14, "ui/ui_bg.png");
        writeFile(tempPath() / "lumaform/ui/ui.plist", ui);
        writeFile(tempPath() / "lumaform/ui/sample_sheet.png", png);
        writeFile(tempPath() / "spritestudio/ui_bg/ui_bg.ssbp", kUiBg);
        writeFile(tempPath() / "spritestudio/effect/fx.ssbp", kFx);
        engine::FileUtils::getInstance()->addSearchPath(tempDir());
        layer = kvlma::test::runSceneWithLayer();
    }

    // Returns the new node, so calls can be nested to build a branch: named("target", named("a1",
    // a)) hangs target under a1 under a. Without a parent the node stays outside the running
    // scene.
    static Node* named(const std::string& name, Node* parent = nullptr) {
        Node* node = Node::create();
        node->setName(name);
        if (parent) parent->addChild(node);
        return node;
    }

    // Belongs to the running scene, so actions and touch listeners of nodes added here work as in
    // the game. Null until SetUp has run.
    engine::Layer* layer = nullptr;
};

// The helpers take the short name and put the sheet's prefix before it: "gold.png" in Plist::PARTS
// is the cached frame "parts/gold.png". The checks compare full names to show that the prefix was
// added exactly once.
TEST_F(UtilEngineTest, SpriteSheetHelpersUseThePrefixOfTheSheet) {
    Util::addSpriteFrame(Plist::PARTS);  // lumaform/parts/parts.plist

    engine::Sprite* sprite = Util::createSpriteWithFrame(Plist::PARTS, "gold.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(16, 16));
    Util::setTextureInFrame(sprite, Plist::PARTS, "gold2.png");
    EXPECT_TRUE(
        sprite->isFrameDisplayed(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("parts/gold2.png")));
    // Both frames lie in the same texture, so comparing textures would not notice a failed swap.
    // The origin and the rotation flag belong to gold2 alone.
    EXPECT_EQ(sprite->getTextureRect().origin, Vec2(16, 0));
    EXPECT_TRUE(sprite->isTextureRectRotated());

    engine::ui::ImageView* image = Util::createImageWithFrame(Plist::PARTS, "gold2.png");
    EXPECT_EQ(image->getImage().name(), "parts/gold2.png");
    EXPECT_TRUE(image->getImage().isLoaded());

    // Given a single name, the button uses that frame for its disabled image as well. The longer
    // call below takes the normal, pressed and disabled names in this order.
    engine::ui::Button* button = Util::createButtonWithFrame(Plist::PARTS, "gold.png");
    EXPECT_EQ(button->getNormalImage().name(), "parts/gold.png");
    EXPECT_EQ(button->getDisabledImage().name(), "parts/gold.png");
    Util::setButtonTextureInFrame(button, Plist::PARTS, "gold.png", "gold2.png", "diamond_0_icon.png");
    EXPECT_EQ(button->getPressedImage().name(), "parts/gold2.png");
    EXPECT_EQ(button->getDisabledImage().name(), "parts/diamond_0_icon.png");

    // The keys come back with their prefix and in alphabetical order, including
    // "text/gold/gold_text_7.png", whose prefix is not that of the sheet. A plist that does not
    // exist gives an empty list.
    EXPECT_EQ(Util::getSpriteSheetKeysFromPlist("lumaform/parts/parts.plist"),
              (std::vector<std::string>{"parts/diamond_0_icon.png", "parts/gold.png", "parts/gold2.png",
                                        "text/gold/gold_text_7.png"}));
    EXPECT_TRUE(Util::getSpriteSheetKeysFromPlist("lumaform/none.plist").empty());

    Util::removeSpriteFrame(Plist::PARTS);
    // With the sheet removed from the cache a new sprite cannot be made, and the caller gets null.
    // The old sprite still has the 24 x 12 size of gold2, the frame it was switched to above.
    EXPECT_EQ(Util::createSpriteWithFrame(Plist::PARTS, "gold.png"), nullptr);
    EXPECT_EQ(sprite->getContentSize(), Size(24, 12));  // what is on screen keeps its frame
}

TEST_F(UtilEngineTest, ADimmedButtonStillTakesTouchesAndABlockerSwallowsThemAbove) {
    Util::addSpriteFrame(Plist::PARTS);
    engine::ui::Button* button = Util::createButtonWithFrame(Plist::PARTS, "gold.png");
    button->setPosition(100, 100);
    Node* label = named("label", button);
    Node* icon = named("icon", button);
    Node* grandchild = named("deep", icon);
    int ends = 0;
    button->addTouchEventListener([&ends](engine::Ref*, engine::ui::Widget::TouchEventType type) {
        if (type == engine::ui::Widget::TouchEventType::ENDED) ++ends;
    });
    layer->addChild(button);

    // Disabling through Util only dims: the button loses its bright state and its direct children
    // drop to opacity 96, yet the tap below still reaches the listener. A handler therefore has to
    // check for itself whether the button may act.
    Util::setButtonEnabled(button, false);
    EXPECT_FALSE(button->isBright());
    EXPECT_EQ(label->getOpacity(), 96);
    EXPECT_EQ(icon->getOpacity(), 96);
    EXPECT_EQ(grandchild->getOpacity(), 255);  // direct children only
    engine::Input::tap(1, Vec2(100, 100));
    EXPECT_EQ(ends, 1);
    Util::setButtonEnabled(button, true);
    EXPECT_TRUE(button->isBright());
    EXPECT_EQ(label->getOpacity(), 255);

    // A blocking layer drawn above takes every touch; nothing below hears it.
    auto* all = engine::EventListenerTouchAllAtOnce::create();
    int allAtOnce = 0;
    all->onTouchesBegan = [&allAtOnce](const std::vector<engine::Touch*>&, engine::Event*) { ++allAtOnce; };
    // Registered on the layer underneath the blocker. It shows that a swallowed touch is withheld
    // from all-at-once listeners too, not just from the widgets.
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(all, layer);
    auto* blocker = engine::Layer::create();
    layer->addChild(blocker, 10);
    engine::EventListenerTouchOneByOne* listener = Util::blockRaycast(blocker);
    EXPECT_TRUE(listener->isSwallowTouches());
    engine::Input::tap(2, Vec2(100, 100));
    // Away from the button, so the blocker has to take touches wherever they land and not just
    // those above some widget.
    engine::Input::tap(3, Vec2(500, 900));
    // Still the one tap from before the blocker, although the button is bright again.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(allAtOnce, 0);
}

TEST_F(UtilEngineTest, ReplaceTextFromPositionMakesTheLabelOnceThenOnlyChangesItsText) {
    Util::setDeviceLanguageCode(1);  // Chinese: Traditional Chinese texts and font
    Node* panel = named("panel");
    Node* position = named("text_position", panel);

    // The last two numbers are the font size and the extra space between lines: 20 + 4 gives the
    // line height 24 checked below.
    engine::Label* label = Util::replaceTextFromPosition(panel, "text_position", "first", 20, 4);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getParent(), position);
    EXPECT_EQ(label->getName(), "description_label");
    EXPECT_EQ(label->getString(), "first");
    EXPECT_EQ(label->getFontFile(), "lumaform/font/sourcehansansTW.otf");
    EXPECT_FLOAT_EQ(label->getFontSize(), 20);
    EXPECT_FLOAT_EQ(label->getLineHeight(), 24);
    EXPECT_EQ(label->getDimensions(), Size());
    EXPECT_EQ(label->getHorizontalAlignment(), engine::TextHAlignment::Left);
    EXPECT_EQ(label->getVerticalAlignment(), engine::TextVAlignment::Top);
    EXPECT_EQ(label->getOutlineSize(), 1);
    EXPECT_EQ(label->getOutlineColor(), (engine::Color4B{0, 0, 0, 255}));
    // The top left corner sits on the position node and the dimensions are left empty, so the text
    // grows to the right and downwards from that node.
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0, 1));

    // A repeated call returns the existing label and changes the string alone. The size 30 and
    // spacing 0 passed here are ignored, so a caller cannot restyle the text this way.
    EXPECT_EQ(Util::replaceTextFromPosition(panel, "text_position", "second", 30, 0), label);
    EXPECT_EQ(label->getString(), "second");
    EXPECT_FLOAT_EQ(label->getFontSize(), 20);
    EXPECT_EQ(position->getChildrenCount(), 1u);

    LogCapture log;
    // Without the position node there is nowhere to put a label: the call returns null and logs
    // the name it looked for, so callers must be ready for null.
    EXPECT_EQ(Util::replaceTextFromPosition(panel, "missing", "x", 20, 4), nullptr);
    EXPECT_TRUE(log.contains("missing"));
}

// The flash steps at 0.05 + k x 0.1 s fall between frames of 1/30 s: frames 2, 5, 8, 11, 14, 17.
TEST_F(UtilEngineTest, FlashGaugeColoursAndVisibilityOverTime) {
    const Color3B bg{10, 10, 10}, bar{200, 0, 0}, bgFlash{255, 255, 255}, barFlash{255, 255, 0};
    Node* gauge = named("gauge", layer);
    Node* gaugeBg = named("bg", gauge);
    Node* gaugeBar = named("bar", gauge);
    // Hidden and half faded, much as an interrupted earlier flash could leave it. The flash has to
    // reset both at once, before any frame runs.
    gauge->setVisible(false);
    gauge->setOpacity(40);
    // Left running, this move would have carried the gauge to about x = 9.7 by frame 29 (29/30 s
    // of 10 s over 100). The position check after the timeline would then fail.
    gauge->runAction(engine::MoveBy::create(10, Vec2(100, 0)));  // stopped by the flash

    Util::flashGauge(gauge, bg, bar, bgFlash, barFlash, 1.0f, 0.1f);
    EXPECT_TRUE(gauge->isVisible());
    EXPECT_EQ(gauge->getOpacity(), 255);

    struct Expect {
        int frame;  // frames run so far
        bool flashed;
    };
    // Looks at the frames on both sides of the colour changes. Steps with an even k turn the flash
    // colours on and odd ones restore the plain colours: k = 0 at 0.05 s shows in frame 2, k = 1
    // at 0.15 s in frame 5. After k = 5 in frame 17 the gauge stays plain until the fade.
    const std::vector<Expect> timeline = {{1, false}, {2, true},   {4, true},   {5, false},  {7, false},
                                          {8, true},  {10, true},  {11, false}, {13, false}, {14, true},
                                          {16, true}, {17, false}, {29, false}};
    int run = 0;
    for (const Expect& e : timeline) {
        stepFrames(e.frame - run);
        run = e.frame;
        // No step has run by frame 1, so the parts still have the white of a new node, not the
        // plain colours passed in.
        const bool initial = e.frame == 1;
        EXPECT_EQ(gaugeBg->getColor(), initial ? Color3B::white() : (e.flashed ? bgFlash : bg)) << "frame " << e.frame;
        EXPECT_EQ(gaugeBar->getColor(), initial ? Color3B::white() : (e.flashed ? barFlash : bar))
            << "frame " << e.frame;
        EXPECT_TRUE(gauge->isVisible()) << "frame " << e.frame;
        EXPECT_EQ(gauge->getOpacity(), 255) << "frame " << e.frame;
    }
    EXPECT_EQ(gauge->getPosition(), Vec2(0, 0));

    // 1 s in, the fade of 0.1 s runs (frames 31-33), then the gauge hides.
    stepFrames(2);  // frame 31
    EXPECT_TRUE(gauge->isVisible());
    EXPECT_GT(gauge->getOpacity(), 0);
    EXPECT_LT(gauge->getOpacity(), 255);
    stepFrames(3);  // frame 34
    EXPECT_FALSE(gauge->isVisible());
    EXPECT_EQ(gauge->getOpacity(), 0);

    // A new hit shows it again from the start.
    Util::flashGauge(gauge, bg, bar, bgFlash, barFlash, 1.0f, 0.1f);
    EXPECT_TRUE(gauge->isVisible());
    stepFrames(2);
    EXPECT_EQ(gaugeBg->getColor(), bgFlash);
    // Frame 29 of the second flash, which matches the last entry of the timeline: plain colours
    // and still visible. Nothing of the finished fade may hide the gauge early.
    stepFrames(27);
    EXPECT_TRUE(gauge->isVisible());
    EXPECT_EQ(gaugeBg->getColor(), bg);
}

TEST_F(UtilEngineTest, FindChildByNameSearchesDepthFirstInChildOrder) {
    Node* root = named("root");
    Node* a = named("a", root);
    // Two levels further down than its namesake below, but found first, because the whole branch
    // of a is searched before a's siblings. Where names repeat, child order decides the result.
    Node* deep = named("target", named("a1", a));
    named("target", root);  // a later sibling of a
    EXPECT_EQ(Util::findChildByName(root, "target"), deep);
    EXPECT_EQ(Util::findChildByName(root, "a1")->getParent(), a);
    EXPECT_EQ(Util::findChildByName(root, "root"), nullptr);  // children only
    EXPECT_EQ(Util::findChildByName(root, "nothing"), nullptr);
}

TEST_F(UtilEngineTest, AdjustLayerToChildrenMovesTheUnionToTheOriginAndSizesTheLayer) {
    struct Case {
        Size minSize;
        Size expected;
    };
    // The children's boxes join to (-30, 10)-(100, 80), which is 130 x 70. The minimum applies to
    // each axis on its own: 200 x 50 widens the layer to 200 but leaves the height at 70. The
    // nodes are built anew for each case because the call moves them.
    for (const Case& c : {Case{Size(0, 0), Size(130, 70)}, Case{Size(200, 50), Size(200, 70)}}) {
        Node* content = Node::create();
        Node* left = Node::create();
        left->setContentSize(Size(20, 20));
        left->setPosition(-30, 10);  // anchor (0, 0): box (-30, 10)-(-10, 30)
        Node* right = Node::create();
        right->setContentSize(Size(40, 40));
        right->setAnchorPoint(Vec2(0.5f, 0.5f));
        right->setPosition(80, 60);  // box (60, 40)-(100, 80)
        content->addChild(left);
        content->addChild(right);

        Util::adjustLayerToChildren(content, c.minSize);
        EXPECT_EQ(left->getPosition(), Vec2(0, 0));
        // Every child is shifted by (30, -10), which brings the union's lower left corner to the
        // origin: (80, 60) becomes (110, 50).
        EXPECT_EQ(right->getPosition(), Vec2(110, 50));
        EXPECT_EQ(content->getContentSize(), c.expected);
    }
}

TEST_F(UtilEngineTest, PrintChildrenLogsTheTreeWithSpriteDetails) {
    Util::addSpriteFrame(Plist::PARTS);
    Node* root = Node::create();
    Node* group = named("group", root);
    group->addChild(Util::createSpriteWithFrame(Plist::PARTS, "gold.png"));
    // Capturing starts after the tree is built, so the exact line count below covers the printout
    // alone.
    LogCapture log;
    Util::printChildren(root, 0);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 4u);
    // The root itself is not printed: depth 0 is its child group and depth 1 the sprite, which
    // adds two more lines for its texture and its size.
    EXPECT_EQ(lines[0], "0: engine::Node");
    EXPECT_EQ(lines[1], "1: engine::Sprite");
    EXPECT_NE(lines[2].find("lumaform/parts/sample_sheet.png"), std::string::npos);
    EXPECT_EQ(lines[3], "Size(16.000000, 16.000000)");
}

TEST_F(UtilEngineTest, SSPlayersByFolderAndByPathWithTheSavedEffectLevel) {
    // Folder and file name stand for spritestudio/effect/fx.ssbp, the path that the other overload
    // below takes in full.
    ss::Player* once = Util::createSSPlayer("effect", "fx", "ani_fx/once", 1, false);
    ASSERT_NE(once, nullptr);
    EXPECT_TRUE(once->isPlaying());
    EXPECT_EQ(once->getPlayDataName(), "fx");
    EXPECT_EQ(once->getQualityLevel(), 2);  // the default effect level
    EXPECT_EQ(once->getBuiltEffectPartCount(), 1);
    EXPECT_EQ(once->getPosition(), Vec2(0, 0));
    EXPECT_TRUE(once->hasPlayEndCallback());
    layer->addChild(once);
    once->retain();  // to look at it after it has gone

    // Has to come before the next player is made, since the saved level is read at creation. At
    // level 1 that player has no effect part built, while the first one, at level 2, has one.
    SaveDataManager::getInstance()->set(SaveKeys::EFFECT_LEVEL, 1);
    ss::Player* endless = Util::createSSPlayer("spritestudio/effect/fx.ssbp", "ani_fx/once", 0, true);
    ASSERT_NE(endless, nullptr);
    EXPECT_EQ(endless->getQualityLevel(), 1);
    EXPECT_EQ(endless->getBuiltEffectPartCount(), 0);
    EXPECT_FALSE(endless->hasPlayEndCallback());
    layer->addChild(endless);
    EXPECT_EQ(Util::createSSPlayer("spritestudio/effect/fx.png", "ani_fx/once", 0, false), nullptr);

    // 6 frames at 60 per second end within 4 engine frames; the marked player goes at the next.
    stepFrames(5);
    EXPECT_EQ(once->getParent(), nullptr);
    once->release();
    EXPECT_EQ(endless->getParent(), layer);
    EXPECT_TRUE(endless->isPlaying());
}

// The test loads no ui sheet beforehand; setFullScreenBg is called on a bare node. The child order
// matters: the still image comes first, so the animation is drawn over it.
TEST_F(UtilEngineTest, TheFullScreenBackground) {
    Node* screen = named("screen", layer);
    Util::setFullScreenBg(screen);
    ASSERT_EQ(screen->getChildrenCount(), 2u);
    auto* bg = dynamic_cast<engine::Sprite*>(screen->getChildren()[0]);
    ASSERT_NE(bg, nullptr);
    EXPECT_TRUE(bg->isFrameDisplayed(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName("ui/ui_bg.png")));
    // Anchored at the middle of its bottom edge and placed at half the width, the image is centred
    // and stands on the bottom of the screen.
    EXPECT_EQ(bg->getAnchorPoint(), Vec2(0.5f, 0));
    EXPECT_EQ(bg->getPosition(), Vec2(Define::width * 0.5f, 0));
    auto* player = dynamic_cast<ss::Player*>(screen->getChildren()[1]);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->getPlayPackName(), "ui_bg_database_0");
    EXPECT_EQ(player->getPlayAnimeName(), "bg_0");
    // A loop count of 0 plays without end, as with the endless player in the test above.
    EXPECT_EQ(player->getLoopCount(), 0);
    EXPECT_EQ(player->getPosition(), Vec2(270, 480));
}

}  // namespace
