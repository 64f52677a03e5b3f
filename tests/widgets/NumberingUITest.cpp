// The number label over glyph frames of known sizes in the sprite-frame cache.
#include "game/widgets/NumberingUI.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/loop/Director.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TextureCache.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/SearchPaths.h"
#include "tests/support/TempDir.h"

namespace {

// Glyph widths by glyph name; every glyph is 20 high except the colon (24), and each frame has its
// own rectangle (x = its index), so a sprite tells which frame it shows.
const std::map<std::string, float> kWidths = {{"1", 8},        {"2", 12},    {"3", 12},    {"4", 12},    {"5", 12},
                                              {"6", 12},       {"7", 12},    {"8", 12},    {"9", 12},    {"0", 12},
                                              {"l_k", 10},     {"u_z", 14},  {"dot", 4},   {"colon", 5}, {"slash", 9},
                                              {"percent", 15}, {"plus", 11}, {"hyphen", 7}};

// Fills the sprite-frame cache with made-up glyph frames for number sets 2 and 4. Set 0 gets none,
// and the tests on missing glyphs depend on that.
class NumberingUITest : public testing::Test {
protected:
    void SetUp() override {
        layer = kvlma::test::runSceneWithLayer();
        texture = engine::Director::getInstance()->getTextureCache()->addImage(
            kvlma::test::fixturePath("widgets/glyphs.png").string());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use texture
        // without checking it.
        ASSERT_NE(texture, nullptr);
        for (int set : {2, 4}) {
            const auto& entry = Define::NUMBER_IMAGES[set];
            // x starts again at 0 for each set, so a glyph has the same rectangle in both. The map
            // runs in key order: "0" gets 0, "9" gets 9, "colon" 10 and "u_z" 17.
            float x = 0;
            for (const auto& [glyph, width] : kWidths) {
                const float height = glyph == "colon" ? 24 : 20;
                const std::string name =
                    std::string("text/") + entry.folder + "/" + entry.prefix + "_" + glyph + ".png";
                engine::SpriteFrameCache::getInstance()->addSpriteFrame(
                    engine::SpriteFrame::create(texture, engine::Rect(x, 0, width, height)), name);
                rectX[name] = x;
                x += 1;
            }
        }
    }

    // The frame a glyph sprite shows, by its rectangle; "" for an empty sprite.
    std::string frameOf(const engine::Sprite* sprite) const {
        // A width of 0 means the sprite never got a frame. The search below keeps to the gold set
        // because the other set has rectangles at the same x. The x values are small whole
        // numbers, so comparing floats with == is exact, and an x that no glyph was given in SetUp
        // ends in "?".
        if (sprite->getContentSize().width == 0) return "";
        for (const auto& [name, x] : rectX)
            if (x == sprite->getTextureRect().origin.x && name.find("/gold/") != std::string::npos) return name;
        return "?";
    }

    engine::Layer* layer = nullptr;
    engine::Texture2D* texture = nullptr;
    std::map<std::string, float> rectX;
};

TEST_F(NumberingUITest, EveryGlyphKindGetsItsFrameAndTheSpacingSetsTheAdvance) {
    // Digit, small and capital letter, and the six signs.
    const std::string text = "1k.Z:/%+-";
    const std::vector<std::string> glyphs = {"1", "l_k", "dot", "u_z", "colon", "slash", "percent", "plus", "hyphen"};

    // Spacing 0 gives natural widths: each glyph starts where the one before it ends, at 0, 8, 18,
    // 22, 36, 41, 50, 65 and 76, and the label is 83 wide.
    auto* natural = NumberingUI::create(text, NUMBER_IMG_GOLD, 0);
    ASSERT_EQ(natural->getCharSprites().size(), text.size());
    EXPECT_EQ(natural->getFramePrefix(), "text/gold/gold_text_");
    float x = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const engine::Sprite* sprite = natural->getCharSprites()[i];
        EXPECT_EQ(frameOf(sprite), "text/gold/gold_text_" + glyphs[i] + ".png") << i;
        EXPECT_EQ(sprite->getAnchorPoint(), engine::Vec2(0, 0));
        EXPECT_EQ(sprite->getPosition(), engine::Vec2(x, 0)) << i;
        x += kWidths.at(glyphs[i]);
    }
    EXPECT_EQ(natural->getContentSize(), engine::Size(x, 24));  // the sum of the widths; the colon is tallest

    // Spacing 22 with the widest glyph 15: every advance is the glyph's width minus 15 - 22 = -7.
    auto* spaced = NumberingUI::create(text, NUMBER_IMG_GOLD, 22);
    // The widest glyph, the percent sign, advances exactly 22 and the narrower ones less: "1"
    // takes 8 + 7 = 15. With nine glyphs the label is 83 + 9 * 7 = 146 wide.
    x = 0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        EXPECT_FLOAT_EQ(spaced->getCharSprites()[i]->getPositionX(), x) << i;
        x += kWidths.at(glyphs[i]) + 7;
    }
    EXPECT_FLOAT_EQ(spaced->getContentSize().width, x);
}

TEST_F(NumberingUITest, EqualGlyphsAdvanceBySpacingAndSetFourSitsFiveBelow) {
    // All four glyphs are 12 wide, so each advances 12 - (12 - 17) = 17 and they start at 0, 17,
    // 34 and 51. The drop of 5 moves the sprites only; the label's height stays 20.
    auto* label = NumberingUI::create("2345", NUMBER_IMG_WAVE_TEXT, 17);
    EXPECT_EQ(label->getContentSize(), engine::Size(4 * 17, 20));
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(label->getCharSprites()[i]->getPosition(), engine::Vec2(17.0f * static_cast<float>(i), -5)) << i;
}

// What a label draws: its size, and each glyph's picture, place, look and drawing order.
void expectDrawsAlike(const NumberingUI& label, const NumberingUI& fresh) {
    // The fresh label is the yardstick: it has had no earlier text, so a difference points to
    // something the changed label kept from before.
    EXPECT_EQ(label.getContentSize(), fresh.getContentSize());
    // ASSERT leaves this helper when the counts differ, before the loop indexes both lists with
    // one counter. It does not end the calling test.
    ASSERT_EQ(label.getCharSprites().size(), fresh.getCharSprites().size());
    // A sprite dropped from the list but still attached would go on being drawn, and shows up here
    // as an extra child.
    ASSERT_EQ(label.getChildrenCount(), fresh.getChildrenCount());
    for (std::size_t i = 0; i < label.getCharSprites().size(); ++i) {
        SCOPED_TRACE(i);
        const engine::Sprite* glyph = label.getCharSprites()[i];
        const engine::Sprite* expected = fresh.getCharSprites()[i];
        EXPECT_EQ(label.getChildren()[i], glyph) << "drawn in text order";
        EXPECT_EQ(glyph->getTexture(), expected->getTexture());
        EXPECT_EQ(glyph->getTextureRect(), expected->getTextureRect());
        EXPECT_EQ(glyph->isTextureRectRotated(), expected->isTextureRectRotated());
        EXPECT_EQ(glyph->getContentSize(), expected->getContentSize());
        EXPECT_EQ(glyph->getPosition(), expected->getPosition());
        EXPECT_EQ(glyph->getAnchorPoint(), expected->getAnchorPoint());
        EXPECT_EQ(glyph->getScaleX(), expected->getScaleX());
        EXPECT_EQ(glyph->getScaleY(), expected->getScaleY());
        EXPECT_EQ(glyph->isVisible(), expected->isVisible());
        // Displayed values include what comes down from the parent, so this checks that the
        // label's opacity and colour reached the glyph.
        EXPECT_EQ(glyph->getDisplayedOpacity(), expected->getDisplayedOpacity());
        EXPECT_EQ(glyph->getDisplayedColor(), expected->getDisplayedColor());
        EXPECT_EQ(glyph->getGlobalZOrder(), expected->getGlobalZOrder());
        EXPECT_EQ(glyph->getLocalZOrder(), expected->getLocalZOrder());
    }
}

TEST_F(NumberingUITest, ATextChangedShorterLongerAndBackDrawsWhatAFreshLabelOfItDraws) {
    // Glyphs of different widths, so that a sprite left at an old place or with an old picture shows.
    const std::vector<std::string> texts = {"1.23k", "7", "999.99Z", "", "12:05", "1.23k", "-", "1.23k"};
    // One set runs with natural widths and the other with fixed spacing and its drop of 5, so both
    // ways of placing glyphs go through the same changes.
    for (const auto& [set, spacing] : {std::pair{NUMBER_IMG_GOLD, 0.0f}, {NUMBER_IMG_WAVE_TEXT, 17.0f}}) {
        SCOPED_TRACE(set);
        auto* label = NumberingUI::create(texts.front(), set, spacing);
        layer->addChild(label);
        // The look is set once, before the loop, while each fresh label gets it after its glyphs
        // exist. Sprites that a longer text adds later must still end up with it.
        label->setOpacity(120);
        label->setColor(engine::Color3B(255, 42, 42));
        label->setGlobalZOrder(3);
        // The first round sets the text the label already has. Over the rounds the glyph count
        // goes 5, 1, 7, 0, 5, 5, 1, 5, so sprites are dropped, added and reused for other glyphs,
        // and once the label starts again from nothing.
        for (const std::string& text : texts) {
            SCOPED_TRACE(text);
            label->setNumber(text);
            auto* fresh = NumberingUI::create(text, set, spacing);
            layer->addChild(fresh);
            fresh->setOpacity(120);
            fresh->setColor(engine::Color3B(255, 42, 42));
            fresh->setGlobalZOrder(3);
            expectDrawsAlike(*label, *fresh);
        }
    }
}

TEST_F(NumberingUITest, AGlyphFrameListedAgainUnderItsNameIsShownFromTheNextChange) {
    auto* label = NumberingUI::create("25", NUMBER_IMG_GOLD, 0);
    const std::string five = "text/gold/gold_text_5.png";
    // The new frame takes over the name and is 30 wide instead of 12. The label is not told of it;
    // it finds the frame at its next setNumber.
    engine::SpriteFrameCache::getInstance()->addSpriteFrame(
        engine::SpriteFrame::create(texture, engine::Rect(40, 2, 30, 20)), five);
    EXPECT_EQ(label->getCharSprites()[1]->getTextureRect(), engine::Rect(rectX.at(five), 0, 12, 20))
        << "what is shown stays";
    // Position 0 turns from "2" to "5" and must look the name up again: a remembered older frame
    // would give a width of 24 instead of 42.
    label->setNumber("52");
    EXPECT_EQ(label->getCharSprites()[0]->getTextureRect(), engine::Rect(40, 2, 30, 20));
    EXPECT_EQ(label->getContentSize(), engine::Size(30 + 12, 20));

    engine::SpriteFrameCache::getInstance()->removeSpriteFrameByName(five);
    // Position 0 showed "5" already, but its frame is now gone from the cache. Only the height is
    // checked below, since a kept picture can still take up width.
    label->setNumber("5");
    EXPECT_EQ(label->getCharSprites()[0]->getTextureRect(), engine::Rect(40, 2, 30, 20))
        << "a dropped frame is not shown again: the sprite keeps its picture";
    EXPECT_EQ(label->getContentSize().height, 0) << "nor measured";
}

TEST_F(NumberingUITest, UnknownCharacterOrFrameKeepsTheSpritesFormerImageAndIsNotMeasured) {
    // '#' has no glyph name; set 0 has no frames in the cache at all.
    auto* label = NumberingUI::create("1#2", NUMBER_IMG_GOLD, 0);
    // An unknown character still gets a sprite, so sprite and character indexes stay equal. With
    // no picture yet it is 0 wide, and "2" follows right after "1" at 8.
    ASSERT_EQ(label->getCharSprites().size(), 3u);
    EXPECT_EQ(label->getCharSprites()[1]->getContentSize(), engine::Size());
    EXPECT_EQ(label->getContentSize(), engine::Size(8 + 12, 20));
    EXPECT_EQ(label->getCharSprites()[2]->getPositionX(), 8);

    // Reused: position 1 showed "5" before, and keeps showing it for an unknown character.
    label->setNumber("155");
    label->setNumber("1#5");
    EXPECT_EQ(frameOf(label->getCharSprites()[1]), "text/gold/gold_text_5.png");
    EXPECT_FLOAT_EQ(label->getContentSize().width, 8 + 12 + 12);

    auto* missing = NumberingUI::create("12", NUMBER_IMG_CURRENT_TIME_TEXT, 15);
    EXPECT_EQ(missing->getCharSprites().size(), 2u);
    // No frame at all: k = 0 - 15, so each empty glyph still advances 15.
    EXPECT_EQ(missing->getContentSize(), engine::Size(30, 0));
}

TEST_F(NumberingUITest, SetNumberReusesSpritesAndChangesOnlyTheDifference) {
    auto* label = NumberingUI::create("123", NUMBER_IMG_GOLD, 0);
    // This is a copy of the list, so the old pointers stay at hand for comparison after the label
    // changes its own.
    const auto first = label->getCharSprites();

    label->setNumber("45");
    ASSERT_EQ(label->getCharSprites().size(), 2u);
    EXPECT_EQ(label->getChildrenCount(), 2u);
    EXPECT_EQ(label->getCharSprites()[0], first[0]);
    EXPECT_EQ(label->getCharSprites()[1], first[1]);
    EXPECT_EQ(label->getNumber(), "45");
    EXPECT_EQ(label->getContentSize(), engine::Size(24, 20));

    // The third sprite left with the shorter text, so only one that stayed is compared by pointer;
    // the third is judged by its picture.
    label->setNumber("678");
    ASSERT_EQ(label->getCharSprites().size(), 3u);
    EXPECT_EQ(label->getCharSprites()[1], first[1]);
    EXPECT_EQ(label->getChildrenCount(), 3u);
    EXPECT_EQ(frameOf(label->getCharSprites()[2]), "text/gold/gold_text_8.png");

    label->setNumber("");
    EXPECT_EQ(label->getChildrenCount(), 0u);
    EXPECT_EQ(label->getContentSize(), engine::Size());
}

TEST_F(NumberingUITest, SameTextAgainPicksUpGlyphFramesThatArrivedLater) {
    auto* label = NumberingUI::create("12", NUMBER_IMG_CURRENT_TIME_TEXT, 0);
    // With no frames and spacing 0 both glyphs are 0 wide, so the label has no size at all.
    EXPECT_EQ(label->getContentSize(), engine::Size());

    const auto& entry = Define::NUMBER_IMAGES[NUMBER_IMG_CURRENT_TIME_TEXT];
    for (const auto& [glyph, width] : {std::pair<std::string, float>{"1", 8}, {"2", 12}})
        engine::SpriteFrameCache::getInstance()->addSpriteFrame(
            engine::SpriteFrame::create(texture, engine::Rect(0, 0, width, 20)),
            std::string("text/") + entry.folder + "/" + entry.prefix + "_" + glyph + ".png");
    // Returning early for an equal text would leave the label empty here. That shortcut is correct
    // only when all glyphs of the text were found the last time.
    label->setNumber("12");
    EXPECT_EQ(label->getContentSize(), engine::Size(20, 20));
    // Now both glyphs are found and the text is equal, so size and places must not change.
    label->setNumber("12");
    EXPECT_EQ(label->getContentSize(), engine::Size(20, 20));
    EXPECT_EQ(label->getCharSprites()[1]->getPositionX(), 8);
}

TEST_F(NumberingUITest, LookAndGlobalZReachGlyphsAddedLater) {
    auto* label = NumberingUI::create("1", NUMBER_IMG_GOLD, 0);
    layer->addChild(label);
    label->setOpacity(100);
    label->setColor(engine::Color3B(255, 132, 0));
    label->setGlobalZOrder(5);
    // The "." and the "5" are made after the look was set, so they have it only if it is handed on
    // to new sprites.
    label->setNumber("1.5");
    for (const engine::Sprite* sprite : label->getCharSprites()) {
        EXPECT_EQ(sprite->getDisplayedOpacity(), 100);
        EXPECT_EQ(sprite->getDisplayedColor(), engine::Color3B(255, 132, 0));
        EXPECT_EQ(sprite->getGlobalZOrder(), 5);
    }
}

TEST_F(NumberingUITest, ReplaceFromPositionPutsTheBottomRightCornerOnThePlaceholder) {
    auto* placeholder = engine::Node::create();
    placeholder->setPosition(300, 40);
    layer->addChild(placeholder, 0, "gold_base_position");

    NumberingUI* label = NumberingUI::replaceFromPosition(layer, "gold_base_position", "gold", NUMBER_IMG_GOLD, 22);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getNumber(), "0");
    EXPECT_EQ(layer->getChildByName("gold"), label);
    EXPECT_EQ(layer->getChildByName("gold_base_position"), placeholder);
    EXPECT_FLOAT_EQ(label->getSpacing(), 22);
    // The label grows to the left. In "1234" the widest glyph is 12, so spacing 22 adds 10 to
    // each: 18 + 22 + 22 + 22 = 84, and the box runs from 216 to 300.
    label->setNumber("1234");
    EXPECT_FLOAT_EQ(label->getBoundingBox().getMaxX(), 300);
    EXPECT_FLOAT_EQ(label->getBoundingBox().getMinY(), 40);

    // Without a placeholder there is no position to take, so the result is nullptr and callers
    // must be ready for it.
    EXPECT_EQ(NumberingUI::replaceFromPosition(layer, "no_such_node", "x", NUMBER_IMG_GOLD, 0), nullptr);
}

// The game's own glyph sheet, removed and loaded again under labels that show its frames.
class NumberingUISheetTest : public testing::Test {
protected:
    void SetUp() override {
        layer = kvlma::test::runSceneWithLayer();
        kvlma::test::addAssetSearchPaths(kvlma::test::Lumaform::Without);
        ASSERT_TRUE(cache()->addSpriteFramesWithFile(kSheet));
    }
    // Asked for anew on each use, because the test destroys the cache instance and a stored
    // pointer would then dangle.
    static engine::SpriteFrameCache* cache() { return engine::SpriteFrameCache::getInstance(); }
    // Call this only while the sheet is loaded, as the lookup result is used without a null check.
    // The rectangle is returned by value, so it outlives both the frame and the cache.
    static engine::Rect glyphRect(const std::string& glyph) {
        return cache()->getSpriteFrameByName("text/btn_text/btn_text_" + glyph + ".png")->getRect();
    }

    static constexpr const char* kSheet = "lumaform/parts/parts.plist";
    engine::Layer* layer = nullptr;
};

TEST_F(NumberingUISheetTest, ARemovedSheetsGlyphsAreNotShownAndTheReloadedOnesAre) {
    auto* label = NumberingUI::create("123", NUMBER_IMG_BTN_TEXT, 10);
    layer->addChild(label);
    const std::vector<engine::Rect> shown = {glyphRect("1"), glyphRect("2"), glyphRect("3")};
    auto* before = NumberingUI::create("123", NUMBER_IMG_BTN_TEXT, 10);
    layer->addChild(before);
    expectDrawsAlike(*label, *before);

    cache()->removeSpriteFramesFromFile(kSheet);
    ASSERT_EQ(cache()->getSpriteFrameByName("text/btn_text/btn_text_4.png"), nullptr);
    // None of the new glyphs can be found now, so the three sprites keep the pictures of "1", "2"
    // and "3" although the text is "456".
    label->setNumber("456");
    ASSERT_EQ(label->getCharSprites().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(label->getCharSprites()[i]->getTextureRect(), shown[i]) << "the former picture stays at " << i;

    ASSERT_TRUE(cache()->addSpriteFramesWithFile(kSheet));
    label->setNumber("456");  // the same text: its glyphs were missing, so they are looked up again
    auto* fresh = NumberingUI::create("456", NUMBER_IMG_BTN_TEXT, 10);
    layer->addChild(fresh);
    expectDrawsAlike(*label, *fresh);
    EXPECT_EQ(label->getCharSprites()[0]->getTextureRect(), glyphRect("4"));

    // A cache made anew lists no glyphs until the sheet is loaded into it.
    const engine::Rect four = glyphRect("4");
    // This time the whole cache goes instead of one sheet being removed from it. A label still
    // using frames of the old cache could show "7" at the next line, not the kept "4".
    engine::SpriteFrameCache::destroyInstance();
    label->setNumber("7");
    EXPECT_EQ(label->getCharSprites()[0]->getTextureRect(), four);
    ASSERT_TRUE(cache()->addSpriteFramesWithFile(kSheet));
    label->setNumber("7");
    EXPECT_EQ(label->getCharSprites()[0]->getTextureRect(), glyphRect("7"));
}

}  // namespace
