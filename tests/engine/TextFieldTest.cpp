#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextField.h"
#include "tests/support/EngineTestSupport.h"

namespace {

using engine::Size;
using engine::Vec2;
using engine::ui::TextField;

TEST(TextFieldTest, MaxLengthCountsCharactersAndHoldsForEveryWayOfSettingText) {
    auto* field = TextField::create("Your name", "font.ttf", 20);
    field->setMaxLength(4);
    // "あいうえお" is five three-byte characters: the cut never splits one.
    field->setString("あいうえお");
    EXPECT_EQ(field->getString(), "あいうえ");
    EXPECT_EQ(field->getStringLength(), 4u);

    field->setString("ab");
    EXPECT_FALSE(field->insertText("c"));  // the keyboard is not attached
    field->setFocused(true);
    EXPECT_TRUE(field->insertText("cé"));  // two characters, the second of two bytes
    EXPECT_EQ(field->getString(), "abcé");
    EXPECT_FALSE(field->insertText("x"));  // full
    EXPECT_TRUE(field->deleteBackward());  // removes the whole "é"
    EXPECT_EQ(field->getString(), "abc");

    // Lowering the limit cuts the text; switching it off lets it grow again.
    field->setMaxLength(2);
    EXPECT_EQ(field->getString(), "ab");
    field->setMaxLengthEnabled(false);
    field->setString("abcdef");
    EXPECT_EQ(field->getString(), "abcdef");
}

TEST(TextFieldTest, TypingKeepsOnlyTheAllowedCharactersWhileSetStringTakesTheTextAsItIs) {
    auto* field = TextField::create("", "font.ttf", 20);
    field->setMaxLength(6);
    field->setAllowedCharacters("abc_あい");
    field->setFocused(true);
    struct Case {
        const char* typed;
        bool changed;
        const char* text;  // after typing, from the text before
    };
    const std::vector<Case> cases = {
        {"ab", true, "ab"},           {"XYあ", true, "abあ"},  // the others are dropped, the allowed one stays
        {"ZZ", false, "abあ"},                                 // nothing allowed: nothing changes
        {"ぃ", false, "abあ"},         // shares its first two bytes with "あ" and "い" but is not one of them
        {"い_cab", true, "abあい_c"},  // the length limit still cuts what is allowed
    };
    std::vector<TextField::EventType> events;
    field->addEventListener([&events](engine::Ref*, TextField::EventType e) { events.push_back(e); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        events.clear();
        EXPECT_EQ(field->insertText(c.typed), c.changed);
        EXPECT_EQ(field->getString(), c.text);
        EXPECT_EQ(events.size(), c.changed ? 1u : 0u);
    }

    field->setString("Bob");  // the program's own text, e.g. a stored name
    EXPECT_EQ(field->getString(), "Bob");
    field->setAllowedCharacters("");  // every character again
    EXPECT_TRUE(field->insertText("!"));
    EXPECT_EQ(field->getString(), "Bob!");
}

TEST(TextFieldTest, ShowsThePlaceholderWhileEmptyAndMasksInPasswordMode) {
    auto* field = TextField::create("Your name", "font.ttf", 20);
    EXPECT_EQ(field->getDisplayedString(), "Your name");
    field->setString("名前ab");
    field->setPasswordEnabled(true);
    EXPECT_EQ(field->getDisplayedString(), "****");
    EXPECT_EQ(field->getString(), "名前ab");
    field->setPasswordEnabled(false);
    // Size by the shared estimate: two full-width characters and two half-width ones at 20.
    EXPECT_EQ(field->getContentSize(), Size(60, 20));
}

TEST(TextFieldTest, ATapAttachesTheKeyboardAndSetFocusedFalseDetachesIt) {
    kvlma::test::runSceneWithLayer()->addChild([] {
        auto* field = TextField::create("", "font.ttf", 20);
        field->setName("form");
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(Size(200, 40));
        field->setPosition(Vec2(270, 480));
        return field;
    }());
    auto* field = static_cast<TextField*>(
        engine::Director::getInstance()->getRunningScene()->getChildren()[1]->getChildByName("form"));
    std::vector<TextField::EventType> events;
    field->addEventListener([&events](engine::Ref*, TextField::EventType e) { events.push_back(e); });
    engine::Input::tap(1, Vec2(270, 480));
    EXPECT_TRUE(field->isFocused());
    field->insertText("Kai");
    field->setFocused(false);
    EXPECT_FALSE(field->insertText("x"));
    EXPECT_EQ(field->getString(), "Kai");
    using E = TextField::EventType;
    EXPECT_EQ(events, (std::vector<E>{E::ATTACH_WITH_IME, E::INSERT_TEXT, E::DETACH_WITH_IME}));
    EXPECT_EQ(TextField::getAttached(), nullptr);

    // One keyboard: attaching another field detaches this one.
    auto* other = TextField::create();
    field->setFocused(true);
    other->setFocused(true);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(TextField::getAttached(), other);
}

TEST(TextTest, KeepsStringFontSizeAndColourAndMeasuresLikeLabels) {
    auto* text = engine::ui::Text::create("OK\nCancel", "lumaform/font/sourcehansans.ttf", 22);
    EXPECT_EQ(text->getString(), "OK\nCancel");
    EXPECT_EQ(text->getContentSize(), Size(6 * 11, 44));
    text->setFontName("Arial");
    text->setTextColor(engine::Color4B(255, 254, 206, 255));
    EXPECT_EQ(text->getFontName(), "Arial");
    EXPECT_EQ(text->getTextColor(), engine::Color4B(255, 254, 206, 255));
    text->setTextAreaSize(Size(300, 100));
    EXPECT_EQ(text->getContentSize(), Size(300, 100));
}

}  // namespace
