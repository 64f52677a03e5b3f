#pragma once

#include <string>

#include "engine/ui/Widget.h"
#include "engine/ui/WidgetLayout.h"

// A text widget: a string drawn in a TrueType font file (or a system font name) of a size and a
// colour. Nothing is rasterised; the content size comes from a fixed metric so that layouts and
// tests agree: every line is as high as the font size, a character of the ASCII range is half the
// font size wide and any other character the full font size. With a text area set, the content
// size is that area.
namespace engine::ui {

class Text : public Widget {
public:
    [[nodiscard]] static Text* create() { return createAndInit<Text>(); }
    [[nodiscard]] static Text* create(const std::string& text, const std::string& font, float fontSize) {
        return createAndInit<Text>(text, font, fontSize);
    }
    [[nodiscard]] bool init() override { return init("", "", 10); }
    [[nodiscard]] bool init(const std::string& text, const std::string& font, float fontSize);

    virtual void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    void setFontName(const std::string& font) { font_ = font; }
    const std::string& getFontName() const { return font_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }
    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }
    void setTextHorizontalAlignment(TextHAlign align) { hAlign_ = align; }
    TextHAlign getTextHorizontalAlignment() const { return hAlign_; }
    void setTextVerticalAlignment(TextVAlign align) { vAlign_ = align; }
    TextVAlign getTextVerticalAlignment() const { return vAlign_; }
    // A fixed area for the text; zero means "as large as the text".
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const { return textArea_; }

    // The size the metric gives the string at a font size.
    static Size measure(const std::string& text, float fontSize);

protected:
    Size getVirtualRendererSize() const override;
    // What the metric measures (a text field measures what it shows).
    virtual const std::string& measuredString() const { return text_; }

private:
    std::string text_;
    std::string font_;
    float fontSize_ = 10;
    Color4B textColor_{255, 255, 255, 255};
    TextHAlign hAlign_ = TextHAlign::Left;
    TextVAlign vAlign_ = TextVAlign::Top;
    Size textArea_;
};

}  // namespace engine::ui
