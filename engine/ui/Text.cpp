/*
 * Sizes a text widget by arithmetic instead of rendering. The setters here store their value and
 * call updateContentSizeFromRenderer, which comes back through getVirtualRendererSize to measure.
 * That path reads the stored members, so a value has to be stored before the update.
 */
#include "engine/ui/Text.h"

#include <algorithm>

#include "engine/scene/Label.h"

namespace engine::ui {

bool Text::init(const std::string& text, const std::string& font, float fontSize) {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(true);
    font_ = font;
    fontSize_ = fontSize;
    // Goes last, so the size is measured with the new font size. The call is virtual: a subclass's
    // setString already runs during init.
    setString(text);
    return true;
}

void Text::setString(const std::string& text) {
    text_ = text;
    updateContentSizeFromRenderer();
}

void Text::setFontSize(float size) {
    fontSize_ = size;
    updateContentSizeFromRenderer();
}

void Text::setTextAreaSize(const Size& size) {
    textArea_ = size;
    updateContentSizeFromRenderer();
}

Size Text::measure(const std::string& text, float fontSize) {
    if (text.empty()) return Size();
    // The same estimate as Label's: widths by code point, one font size per line.
    float widest = 0, line = 0;
    int lines = 1;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // 0x7F >> length keeps the payload bits of a lead byte: C3 A9 gives 3, then 3 << 6 | 0x29
        // = 0xE9.
        char32_t cp = length == 1 ? c : c & (0x7F >> length);
        for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (cp == U'\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else {
            line += Label::advanceOf(cp, fontSize);
        }
        i += length;
    }
    widest = std::max(widest, line);
    return Size(widest, fontSize * static_cast<float>(lines));
}

Size Text::getVirtualRendererSize() const {
    if (textArea_.width > 0 || textArea_.height > 0) return textArea_;
    return measure(measuredString(), fontSize_);
}

}  // namespace engine::ui
