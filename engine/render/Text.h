#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Image.h"
#include "engine/base/Types.h"

// Text for the renderer: FreeType rasterises the game's fonts into a premultiplied picture of a
// text block (lines aligned in a box, optional outline), cached while it is drawn frame after frame.
//
// A font is named as the game names it ("lumaform/font/sourcehansans.ttf") and found through the
// search paths. When that file is no font FreeType can read (a placeholder) or lacks a character,
// the fallback fonts take over, in order: the Latin fallback (DejaVu Sans), then a CJK face (Noto
// Sans CJK), when they are installed.
namespace engine::render {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };

struct TextStyle {
    std::string fontFile;
    float fontSize = 12;
    float lineHeight = 0;  // 0: the font size
    Color4B colour{255, 255, 255, 255};
    Color4B outlineColour{0, 0, 0, 255};
    int outline = 0;  // outline width in pixels, 0 for none
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
};

// A rasterised text block: `image` (premultiplied) covers the box and any ink past it; its
// lower-left corner lies at `origin` in the box's space (y up, the box at (0, 0)).
struct TextBlock {
    Image image;
    Vec2 origin;
};

class TextRenderer {
public:
    TextRenderer();
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // The lines in a box of `box` size. Cached by content: the same text and style give the same
    // block without rasterising again. Null for nothing to draw (no line, no usable font).
    const TextBlock* block(const std::vector<std::string>& lines, const Size& box, const TextStyle& style);

    // Drops the blocks not asked for since the last call (the renderer calls it once a frame).
    void endFrame();

    // Where the fallback fonts are looked for; the Debian paths by default.
    static std::vector<std::string> defaultFallbackFonts();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Splits UTF-8 text into code points; a broken sequence gives U+FFFD.
std::vector<char32_t> decodeUtf8(const std::string& text);

}  // namespace engine::render
