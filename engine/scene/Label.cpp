#include "engine/scene/Label.h"

#include <algorithm>

namespace engine {

namespace {

// The next code point of UTF-8 text and its length in bytes; a broken sequence counts as one
// character of its first byte.
char32_t nextCodePoint(const std::string& s, std::size_t i, std::size_t& length) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    if (i + n > s.size()) n = 1;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b >> 6) != 0x2) {
            length = 1;
            return c;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    length = n;
    return cp;
}

}  // namespace

Label* Label::createWithTTF(const std::string& text, const std::string& fontFile, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new Label;
    if (label->init() && label->initWithTTF(text, fontFile, fontSize, dimensions, hAlignment, vAlignment)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

bool Label::init() {
    if (!Node::init()) return false;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    return true;
}

bool Label::initWithTTF(const std::string& text, const std::string& fontFile, float fontSize, const Size& dimensions,
                        TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (fontFile.empty() || !(fontSize > 0.0f)) return false;
    fontFile_ = fontFile;
    fontSize_ = fontSize;
    dimensions_ = Size(std::max(0.0f, dimensions.width), std::max(0.0f, dimensions.height));
    hAlignment_ = hAlignment;
    vAlignment_ = vAlignment;
    text_ = text;
    layout();
    return true;
}

float Label::advanceOf(char32_t codePoint, float fontSize) { return codePoint < 0x1100 ? fontSize / 2 : fontSize; }

void Label::setString(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    layout();
}

void Label::setFontSize(float size) {
    if (!(size > 0.0f)) return;
    fontSize_ = size;
    layout();
}

void Label::setDimensions(float width, float height) {
    dimensions_ = Size(std::max(0.0f, width), std::max(0.0f, height));
    layout();
}

void Label::enableOutline(const Color4B& color, int width) {
    outlineColor_ = color;
    outlineWidth_ = std::max(0, width);
}

void Label::setLineHeight(float height) {
    lineHeight_ = height;
    layout();
}

void Label::layout() {
    lines_.clear();
    float widest = 0.0f;
    if (!text_.empty()) {
        const float limit = dimensions_.width;
        std::string line;
        float width = 0.0f;
        auto endLine = [&] {
            widest = std::max(widest, width);
            lines_.push_back(std::move(line));
            line.clear();
            width = 0.0f;
        };
        for (std::size_t i = 0; i < text_.size();) {
            std::size_t length = 1;
            const char32_t cp = nextCodePoint(text_, i, length);
            if (cp == U'\n') {
                endLine();
            } else {
                const float advance = advanceOf(cp, fontSize_);
                if (limit > 0.0f && !line.empty() && width + advance > limit) endLine();
                line.append(text_, i, length);
                width += advance;
            }
            i += length;
        }
        endLine();
    }
    const float height = static_cast<float>(lines_.size()) * getLineHeight();
    setContentSize(Size(dimensions_.width > 0.0f ? dimensions_.width : widest,
                        dimensions_.height > 0.0f ? dimensions_.height : height));
}

}  // namespace engine
