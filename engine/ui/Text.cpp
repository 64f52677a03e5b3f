#include "engine/ui/Text.h"

#include <algorithm>

namespace engine::ui {

bool Text::init(const std::string& text, const std::string& font, float fontSize) {
    if (!Widget::init()) return false;
    ignoreContentAdaptWithSize(true);
    font_ = font;
    fontSize_ = fontSize;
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
    float widest = 0, line = 0;
    int lines = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else if (c < 0x80) {
            line += fontSize * 0.5f;
        } else if ((c & 0xC0) != 0x80) {  // the first byte of a multi-byte character
            line += fontSize;
        }
    }
    widest = std::max(widest, line);
    return Size(widest, fontSize * static_cast<float>(lines));
}

Size Text::getVirtualRendererSize() const {
    if (textArea_.width > 0 || textArea_.height > 0) return textArea_;
    return measure(measuredString(), fontSize_);
}

}  // namespace engine::ui
