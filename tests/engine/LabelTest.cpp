#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/scene/Label.h"

namespace {

using engine::Label;
using engine::Size;
using engine::TextHAlignment;
using engine::TextVAlignment;

TEST(Label, KeepsWhatDecidesItsLook) {
    // The description label as the game builds it: no size limit, left/top, black outline 1,
    // anchor (0, 1), line height size + gap.
    Label* label = Label::createWithTTF("Deals 10% more damage", "lumaform/font/sourcehansans.ttf", 17);
    ASSERT_NE(label, nullptr);
    label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    label->setAnchorPoint(engine::Vec2(0, 1));
    label->setLineHeight(17 + 3);
    label->setName("description_label");
    EXPECT_EQ(label->getString(), "Deals 10% more damage");
    EXPECT_EQ(label->getFontFile(), "lumaform/font/sourcehansans.ttf");
    EXPECT_FLOAT_EQ(label->getFontSize(), 17);
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::Left);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::Top);
    EXPECT_TRUE(label->isOutlineEnabled());
    EXPECT_EQ(label->getOutlineColor(), engine::Color4B(0, 0, 0, 255));
    EXPECT_EQ(label->getOutlineSize(), 1);
    EXPECT_FLOAT_EQ(label->getLineHeight(), 20);
    EXPECT_EQ(label->getContentSize(), Size(21 * 8.5f, 20));

    label->setString("two\nlines");
    EXPECT_EQ(label->getLines(), (std::vector<std::string>{"two", "lines"}));
    EXPECT_EQ(label->getContentSize(), Size(5 * 8.5f, 40));

    EXPECT_EQ(Label::createWithTTF("x", "", 17), nullptr);
    EXPECT_EQ(Label::createWithTTF("x", "font.ttf", 0), nullptr);
    engine::AutoreleasePool::getInstance()->clear();
}

TEST(Label, ContentSizeFollowsTheDocumentedEstimate) {
    struct Case {
        std::string text;
        float fontSize;
        Size dimensions;
        float lineHeight;  // 0: the font size
        Size expected;
        int lines;
    };
    const std::vector<Case> cases = {
        {"", 20, {}, 0, {0, 0}, 0},
        {"abcd", 20, {}, 0, {40, 20}, 1},
        {"ランキング", 20, {}, 0, {100, 20}, 1},        // wide characters advance the whole size
        {"Lv.12 勇者", 10, {}, 0, {50, 10}, 1},         // six narrow (the space too) and two wide
        {"ab\n\ncd", 10, {}, 12, {10, 36}, 3},          // an empty line still counts
        {"abcdefghi", 10, {20, 0}, 0, {20, 30}, 3},     // wraps at the width: four per line
        {"abcdefgh", 10, {294, 32}, 23, {294, 32}, 1},  // fixed dimensions
        {"ab", 50, {10, 0}, 0, {10, 100}, 2},           // at least one character per line
    };
    for (const Case& c : cases) {
        Label* label = Label::createWithTTF(c.text, "font.ttf", c.fontSize, c.dimensions, TextHAlignment::Center);
        ASSERT_NE(label, nullptr);
        if (c.lineHeight > 0) label->setLineHeight(c.lineHeight);
        EXPECT_EQ(label->getContentSize(), c.expected) << c.text;
        EXPECT_EQ(label->getStringNumLines(), c.lines) << c.text;
    }
    engine::AutoreleasePool::getInstance()->clear();
}

}  // namespace
