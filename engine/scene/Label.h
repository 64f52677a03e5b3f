#pragma once

#include <string>
#include <vector>

#include "engine/scene/Node.h"

// A TrueType text label. Nothing is rasterised: the label keeps its text and everything that
// decides its look (font file, size, dimensions, alignment, outline, line height, text colour), so
// a test can read back what the player would see. The font file is only named, never opened.
//
// Its content size is an estimate that is the same on every machine:
//   - a character advances half the font size when its code point lies below U+1100 (Latin,
//     Greek, Cyrillic, ...), the whole font size otherwise (kana, CJK, Hangul, full-width forms);
//   - the text breaks at each '\n'; with a width set (dimensions), a line also breaks before the
//     character that would pass that width (at least one character per line);
//   - width = the dimensions' width when set, else the widest line; height = the dimensions'
//     height when set, else lines x line height;
//   - the line height is the font size until setLineHeight gives another one;
//   - an empty text has no line: size (0, 0) unless dimensions are set; the outline adds nothing.
// The anchor point is (0.5, 0.5) as for sprites.
namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

class Label : public Node {
public:
    // nullptr for an empty font file name or a font size that is not positive.
    [[nodiscard]] static Label* createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                              const Size& dimensions = Size(),
                                              TextHAlignment hAlignment = TextHAlignment::Left,
                                              TextVAlignment vAlignment = TextVAlignment::Top);

    [[nodiscard]] bool init() override;
    [[nodiscard]] bool initWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment);

    void setString(const std::string& text);
    const std::string& getString() const { return text_; }
    // The lines as laid out by the rule above.
    const std::vector<std::string>& getLines() const { return lines_; }
    int getStringNumLines() const { return static_cast<int>(lines_.size()); }

    void setFontFile(const std::string& fontFile) { fontFile_ = fontFile; }
    const std::string& getFontFile() const { return fontFile_; }
    void setFontSize(float size);
    float getFontSize() const { return fontSize_; }

    // (0, 0) means no limit; a zero member leaves that direction free.
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return dimensions_; }

    void setAlignment(TextHAlignment h) { hAlignment_ = h; }
    void setAlignment(TextHAlignment h, TextVAlignment v) {
        hAlignment_ = h;
        vAlignment_ = v;
    }
    void setHorizontalAlignment(TextHAlignment h) { hAlignment_ = h; }
    void setVerticalAlignment(TextVAlignment v) { vAlignment_ = v; }
    TextHAlignment getHorizontalAlignment() const { return hAlignment_; }
    TextVAlignment getVerticalAlignment() const { return vAlignment_; }

    void enableOutline(const Color4B& color, int width);
    void disableOutline() { outlineWidth_ = 0; }
    bool isOutlineEnabled() const { return outlineWidth_ > 0; }
    const Color4B& getOutlineColor() const { return outlineColor_; }
    int getOutlineSize() const { return outlineWidth_; }

    // A line height of 0 or less goes back to the font size.
    void setLineHeight(float height);
    float getLineHeight() const { return lineHeight_ > 0 ? lineHeight_ : fontSize_; }

    void setTextColor(const Color4B& color) { textColor_ = color; }
    const Color4B& getTextColor() const { return textColor_; }

    // The estimated advance of one character of the font size.
    static float advanceOf(char32_t codePoint, float fontSize);

private:
    void layout();

    std::string text_;
    std::vector<std::string> lines_;
    std::string fontFile_;
    float fontSize_ = 12.0f;
    Size dimensions_;
    TextHAlignment hAlignment_ = TextHAlignment::Left;
    TextVAlignment vAlignment_ = TextVAlignment::Top;
    Color4B outlineColor_{0, 0, 0, 255};
    int outlineWidth_ = 0;
    float lineHeight_ = 0.0f;
    Color4B textColor_{255, 255, 255, 255};
};

}  // namespace engine
