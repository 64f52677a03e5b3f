#include "tools/assets/PlaceholderArt.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <sstream>

#include "tools/assets/Manifest.h"

namespace assets {

namespace {

// ---- the bitmap font: 5 x 7 glyphs, '#' set -----------------------------------------------------

struct FontGlyph {
    char c;
    // Seven rows from the top down, each a string of five cells where '#' is ink;
    // Canvas::character indexes both without a check, so a new glyph must keep the full 5 x 7
    // shape.
    std::array<const char*, 7> rows;
};

// clang-format off
constexpr FontGlyph kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"#####", "...#.", "..#..", "...#.", "....#", "#...#", ".###."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"###..", "#..#.", "#...#", "#...#", "#...#", "#..#.", "###.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "#.#.#", ".#.#."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'a', {".....", ".....", ".###.", "....#", ".####", "#...#", ".####"}},
    {'b', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."}},
    {'c', {".....", ".....", ".###.", "#....", "#....", "#...#", ".###."}},
    {'d', {"....#", "....#", ".##.#", "#..##", "#...#", "#...#", ".####"}},
    {'e', {".....", ".....", ".###.", "#...#", "#####", "#....", ".###."}},
    {'f', {"..##.", ".#..#", ".#...", "###..", ".#...", ".#...", ".#..."}},
    {'g', {".....", ".####", "#...#", "#...#", ".####", "....#", ".###."}},
    {'h', {"#....", "#....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'i', {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."}},
    {'j', {"...#.", ".....", "..##.", "...#.", "...#.", "#..#.", ".##.."}},
    {'k', {"#....", "#....", "#..#.", "#.#..", "##...", "#.#..", "#..#."}},
    {'l', {".##..", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'m', {".....", ".....", "##.#.", "#.#.#", "#.#.#", "#...#", "#...#"}},
    {'n', {".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"}},
    {'o', {".....", ".....", ".###.", "#...#", "#...#", "#...#", ".###."}},
    {'p', {".....", "####.", "#...#", "#...#", "####.", "#....", "#...."}},
    {'q', {".....", ".####", "#...#", "#...#", ".####", "....#", "....#"}},
    {'r', {".....", ".....", "#.##.", "##..#", "#....", "#....", "#...."}},
    {'s', {".....", ".....", ".###.", "#....", ".###.", "....#", "####."}},
    {'t', {".#...", ".#...", "###..", ".#...", ".#...", ".#..#", "..##."}},
    {'u', {".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"}},
    {'v', {".....", ".....", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'w', {".....", ".....", "#...#", "#...#", "#.#.#", "#.#.#", ".#.#."}},
    {'x', {".....", ".....", "#...#", ".#.#.", "..#..", ".#.#.", "#...#"}},
    {'y', {".....", "#...#", "#...#", "#...#", ".####", "....#", ".###."}},
    {'z', {".....", ".....", "#####", "...#.", "..#..", ".#...", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'/', {"....#", "....#", "...#.", "..#..", ".#...", "#....", "#...."}},
    {'%', {"##..#", "##..#", "...#.", "..#..", ".#...", "#..##", "#..##"}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'_', {".....", ".....", ".....", ".....", ".....", ".....", "#####"}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'(', {"...#.", "..#..", ".#...", ".#...", ".#...", "..#..", "...#."}},
    {')', {".#...", "..#..", "...#.", "...#.", "...#.", "..#..", ".#..."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};
// clang-format on

const FontGlyph& glyphOf(char c) {
    // A linear search is enough for a table this short, and it lets the entries stand in any
    // order.
    for (const auto& g : kFont)
        if (g.c == c) return g;
    // Characters without a glyph show as '?', so a name with unusual bytes still gets a label of
    // the expected width.
    for (const auto& g : kFont)
        if (g.c == '?') return g;
    // Reached only if '?' itself is taken out of the table; the function has to return a reference
    // to something.
    return kFont[0];
}

// ---- colours --------------------------------------------------------------------------------------

struct Rgba {
    // Channels are plain ints so that arithmetic may leave 0..255 for a while; packed() brings
    // them back into range. Alpha defaults to opaque, which the three-value initialisers below
    // rely on.
    int r = 0, g = 0, b = 0, a = 255;
    static Rgba of(std::uint32_t p) {
        // Red sits in the top byte and alpha in the lowest, the same layout that packed() writes.
        return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                static_cast<int>(p & 0xFF)};
    }
    std::uint32_t packed() const {
        // Clamping before the shifts keeps an overshooting channel from spilling into its
        // neighbour: a red of 230 made lighter by 56 is 286 and is stored as 255.
        auto c = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
        return (c(r) << 24) | (c(g) << 16) | (c(b) << 8) | c(a);
    }
    // Integer brightness with weights that add up to 1000, so white gives exactly 255. The button
    // base (200, 100, 24) gives 121236 / 1000 = 121.
    int luma() const { return (299 * r + 587 * g + 114 * b) / 1000; }
    Rgba lighter(int by) const { return {r + by, g + by, b + by, a}; }
    // Scales the three colour channels with rounding and leaves alpha alone, so a translucent fill
    // stays translucent.
    Rgba scaled(float f) const {
        return {static_cast<int>(std::lround(r * f)), static_cast<int>(std::lround(g * f)),
                static_cast<int>(std::lround(b * f)), a};
    }
    Rgba withAlpha(int alpha) const { return {r, g, b, alpha}; }
    Rgba grey() const { return {luma(), luma(), luma(), a}; }
};

// A colour that stands out against the fill: darker on light fills, lighter on dark ones.
Rgba contrastOf(Rgba fill) {
    // For example (200, 100, 24) has luma 121 and becomes (90, 45, 11). Alpha is forced to 255, so
    // the outline of a translucent effect is still solid.
    if (fill.luma() > 96) return fill.scaled(0.45f).withAlpha(255);
    // Moves each channel half of the way to white: (36, 52, 76) has luma 49 and becomes (145, 153,
    // 165). Scaling up instead would leave black black.
    return Rgba{fill.r + (255 - fill.r) / 2, fill.g + (255 - fill.g) / 2, fill.b + (255 - fill.b) / 2, 255};
}

// 32-bit FNV-1a, which relies on unsigned wrap-around. Reading the bytes as unsigned makes the
// value independent of whether char is signed, and std::hash would not promise the same value on
// every platform.
std::uint32_t hashOf(const std::string& text) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    return h;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
// Only the last extension goes: "ui/a.b.png" gives "a.b".
std::string baseName(const std::string& name) {
    std::string base = name.substr(name.find_last_of('/') + 1);
    if (const auto dot = base.find_last_of('.'); dot != std::string::npos) base.resize(dot);
    return base;
}

// Empty tokens are dropped, so leading, trailing and doubled underscores leave no trace; a text of
// underscores alone gives no tokens, and wrap() then has no lines.
std::vector<std::string> tokensOf(const std::string& text) {
    std::vector<std::string> tokens;
    std::istringstream in(text);
    for (std::string token; std::getline(in, token, '_');)
        if (!token.empty()) tokens.push_back(token);
    return tokens;
}

// Compares whole tokens of the base name: "btn_buy_on.png" has the token "on", while
// "btn_bonus.png" does not, although the letters occur in it.
bool hasToken(const std::string& name, const char* token) {
    const auto tokens = tokensOf(baseName(name));
    return std::find(tokens.begin(), tokens.end(), token) != tokens.end();
}

// The character a glyph frame "text/FOLDER/PREFIX_<glyph>.png" stands for, or 0.
char glyphCharacter(const std::string& name) {
    // Only names that begin with "text/" can be glyphs; elsewhere an ending such as "_1" is an
    // ordinary number.
    if (name.rfind("text/", 0) != 0) return 0;
    const std::string base = baseName(name);
    static const std::pair<const char*, char> kSymbols[] = {{"dot", '.'},     {"colon", ':'}, {"slash", '/'},
                                                            {"percent", '%'}, {"plus", '+'},  {"hyphen", '-'}};
    for (const auto& glyph : glyphNames()) {
        const std::string tail = "_" + glyph;
        // Asks for at least one character before the tail, since a glyph frame has a prefix.
        // "text/num/gold_u_a.png" has the base "gold_u_a", which ends in "_u_a".
        if (base.size() <= tail.size() || base.compare(base.size() - tail.size(), tail.size(), tail) != 0) continue;
        if (glyph.size() == 1) return glyph[0];
        // Letters are named by case, "l_a" for 'a' and "u_a" for 'A'. The underscore test is
        // needed because "dot" has three characters too.
        if (glyph.size() == 3 && glyph[1] == '_')
            return glyph[0] == 'u' ? static_cast<char>(glyph[2] - 'a' + 'A') : glyph[2];
        for (const auto& [word, c] : kSymbols)
            if (glyph == word) return c;
    }
    return 0;
}

// ---- drawing --------------------------------------------------------------------------------------

class Canvas {
public:
    // The width is widened before the multiplication, so the product is not computed in int.
    // Neither size may be negative, as the conversion would turn it into a huge count.
    Canvas(int width, int height, Rgba fill)
        : w(width), h(height), pixels(static_cast<std::size_t>(width) * height, fill.packed()) {}

    // Pixels outside the picture are ignored, so the motifs can run over the edge. The old pixel
    // is overwritten, alpha included, without blending.
    void set(int x, int y, Rgba c) {
        if (x >= 0 && y >= 0 && x < w && y < h) pixels[static_cast<std::size_t>(y) * w + x] = c.packed();
    }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
    void rect(int x0, int y0, int x1, int y1, Rgba c) {  // inclusive corners
        // Cutting the ranges to the picture first avoids walking far outside it. A rectangle whose
        // second corner lies before its first draws nothing, which is how bevels vanish on tiny
        // pictures.
        for (int y = std::max(0, y0); y <= std::min(h - 1, y1); ++y)
            for (int x = std::max(0, x0); x <= std::min(w - 1, x1); ++x) set(x, y, c);
    }
    void outline(Rgba c) {
        for (int x = 0; x < w; ++x) {
            set(x, 0, c);
            set(x, h - 1, c);
        }
        for (int y = 0; y < h; ++y) {
            set(0, y, c);
            set(w - 1, y, c);
        }
    }
    void line(int x0, int y0, int x1, int y1, Rgba c) {
        // One step per pixel of the longer axis leaves no gaps: from (0, 0) to (4, 2) there are 4
        // steps and y runs 0, 0, 1, 1, 2.
        const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (int i = 0; i <= steps; ++i) {
            // With zero steps both ends are the same pixel, as on a 1 x 1 picture, and the
            // division has to be skipped.
            const int x = steps == 0 ? x0 : x0 + (x1 - x0) * i / steps;
            const int y = steps == 0 ? y0 : y0 + (y1 - y0) * i / steps;
            set(x, y, c);
        }
    }
    void ellipse(float cx, float cy, float rx, float ry, Rgba c) {
        // Small icons subtract their margin down to a radius of zero or less, which must not reach
        // the divisions below.
        if (rx <= 0 || ry <= 0) return;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Measures from pixel centres, which keeps the shape symmetric: with centre 4 and
                // radius 2, the middle rows cover columns 2 to 5.
                const float dx = (static_cast<float>(x) + 0.5f - cx) / rx,
                            dy = (static_cast<float>(y) + 0.5f - cy) / ry;
                if (dx * dx + dy * dy <= 1.0f) set(x, y, c);
            }
    }
    // One character with its top-left corner at (x, y), each font pixel sx x sy pixels.
    void character(char ch, int x, int y, int sx, int sy, Rgba c) {
        const FontGlyph& g = glyphOf(ch);
        // kTextHeight must not exceed the seven rows of a glyph. Blank cells are skipped, so
        // whatever lies behind the character shows through.
        for (int row = 0; row < kTextHeight; ++row)
            for (int col = 0; col < 5; ++col)
                if (g.rows[static_cast<std::size_t>(row)][col] == '#')
                    rect(x + col * sx, y + row * sy, x + (col + 1) * sx - 1, y + (row + 1) * sy - 1, c);
    }

    int w, h;
    std::vector<std::uint32_t> pixels;
};

// A word too wide for a line, in pieces: at its capitals ("skillButton" -> "skill", "Button"),
// then pieces of as many characters as fit; empty when not even one character fits.
std::vector<std::string> piecesOf(const std::string& word, int width, int scale) {
    // A text of n characters is 6n - 1 font pixels wide, so n fits when 6n <= width / scale + 1.
    // For width 40 at scale 2 that is 21 / 6 = 3 characters, 34 pixels wide.
    const int fit = (width / scale + 1) / 6;  // characters per line
    if (fit < 1) return {};
    // Starting with one empty part makes back() valid from the first character on.
    std::vector<std::string> parts{""};
    for (char c : word) {
        // A leading capital opens no empty part, but in a run of capitals each one starts a part:
        // "HP" becomes "H" and "P". The cast keeps negative char values away from isupper.
        if (std::isupper(static_cast<unsigned char>(c)) && !parts.back().empty()) parts.emplace_back();
        parts.back().push_back(c);
    }
    std::vector<std::string> pieces;
    // Parts are cut separately, so a piece never crosses a capital: three characters per line turn
    // "skillButton" into "ski", "ll", "But", "ton".
    for (const auto& part : parts)
        for (std::size_t i = 0; i < part.size(); i += static_cast<std::size_t>(fit))
            pieces.push_back(part.substr(i, static_cast<std::size_t>(fit)));
    return pieces;
}

// The name broken into lines at its underscores (with `breakWords`, a word wider than a line into
// pieces of lines of their own) so that each line is at most `width` wide at the scale; empty when
// it cannot be.
std::vector<std::string> wrap(const std::string& text, int width, int scale, bool breakWords) {
    std::vector<std::string> lines;
    for (const auto& token : tokensOf(text)) {
        if (textWidth(token) * scale > width) {
            const auto pieces = breakWords ? piecesOf(token, width, scale) : std::vector<std::string>{};
            // One word that cannot be placed fails the whole text, because a label with a word
            // missing would mislead; the caller moves on to its next attempt.
            if (pieces.empty()) return {};
            lines.insert(lines.end(), pieces.begin(), pieces.end());
            continue;
        }
        // Fills lines greedily and puts the underscore back only inside a line. At width 60 and
        // scale 1, "item_icon_gold" gives "item_icon" (53 pixels) and "gold", as all three would
        // take 83.
        if (!lines.empty() && textWidth(lines.back() + "_" + token) * scale <= width)
            lines.back() += "_" + token;
        else
            lines.push_back(token);
    }
    return lines;
}

// Writes the name on a plate of the fill colour, in the middle of the picture or along an edge (in
// that half of the picture with `halfHeight`), at the largest scale (up to 4) at which it fits inside the outline and a
// bevel's width more, whole words first, then with its long words broken; nothing where it cannot fit.
void label(Canvas& canvas, const std::string& text, Rgba plate, NamePlace place, bool halfHeight) {
    // Three pixels clear the one-pixel outline and the two-pixel bevel; small pictures give up one
    // of them to leave more room for text.
    const int margin = std::min(canvas.w, canvas.h) >= 24 ? 3 : 2;
    const int room_w = canvas.w - 2 * margin, room_h = (canvas.h - 2 * margin) / (halfHeight ? 2 : 1);
    // Attempts 0 to 3 try scales 4, 3, 2, 1 with whole words, and 4 to 7 the same scales with
    // broken words. Whole words at scale 1 therefore win over broken ones at scale 4.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const bool breakWords = attempt >= 4;
        const int scale = 4 - attempt % 4;
        const auto lines = wrap(text, room_w, scale, breakWords);
        if (lines.empty()) continue;
        const int lineHeight = (kTextHeight + 1) * scale;
        // Each line carries a blank font row below it, and the last line's is taken off again.
        // With a text height of 7, two lines at scale 2 need 2 * 16 - 2 = 30 pixels.
        const int height = static_cast<int>(lines.size()) * lineHeight - scale;
        if (height > room_h) continue;
        const Rgba ink = plate.luma() > 140 ? Rgba{32, 32, 32, 255} : Rgba{244, 244, 244, 255};
        int widest = 0;
        for (const auto& l : lines) widest = std::max(widest, textWidth(l) * scale);
        const int top = place == NamePlace::Top      ? margin
                        : place == NamePlace::Bottom ? canvas.h - margin - height
                                                     : (canvas.h - height) / 2;
        // The plate reaches one pixel past the text on each side. The margin is at least two, so
        // it never covers the outline. It is opaque, so grid lines, rays or a translucent fill do
        // not disturb the letters.
        canvas.rect((canvas.w - widest) / 2 - 1, top - 1, (canvas.w - widest) / 2 + widest, top + height,
                    plate.withAlpha(255));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const int lineWidth = textWidth(lines[i]) * scale;
            int x = (canvas.w - lineWidth) / 2;
            const int y = top + static_cast<int>(i) * lineHeight;
            for (char c : lines[i]) {
                canvas.character(c, x, y, scale, scale, ink);
                // Five columns and a gap of one, the same step that textWidth() counts; if one
                // changes, centring and wrapping need the other to follow.
                x += 6 * scale;
            }
        }
        return;
    }
}

// A glyph: the character as large as the frame allows, in the fill colour, with a one-pixel outline
// around its strokes, on a transparent ground.
void drawGlyph(Canvas& canvas, char c, Rgba fill) {
    // Two pixels are held back for the edge on both sides. The axes scale separately, so the
    // character stretches to the frame: with a text height of 7, a 20 x 30 frame gives cells of 3
    // x 4 pixels and the corner (2, 1).
    const int sx = std::max(1, (canvas.w - 2) / 5), sy = std::max(1, (canvas.h - 2) / kTextHeight);
    const int x = (canvas.w - 5 * sx) / 2, y = (canvas.h - kTextHeight * sy) / 2;
    canvas.character(c, x, y, sx, sy, fill.withAlpha(255));
    const Rgba edge = contrastOf(fill);
    // The edge is found on a copy of the strokes. On the live canvas each new edge pixel would
    // count as a stroke for the pixels after it, and the edge would spread.
    const std::vector<std::uint32_t> strokes = canvas.pixels;
    auto stroke = [&](int px, int py) {
        // The ground has alpha 0 and the character is drawn opaque, so alpha alone tells them
        // apart. The bounds test lets the neighbour search run past the border.
        return px >= 0 && py >= 0 && px < canvas.w && py < canvas.h &&
               (strokes[static_cast<std::size_t>(py) * canvas.w + px] & 0xFF) != 0;
    };
    for (int py = 0; py < canvas.h; ++py)
        for (int px = 0; px < canvas.w; ++px) {
            if (stroke(px, py)) continue;
            bool near = false;
            // Looks at all eight neighbours, so the edge also closes around diagonal corners.
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = stroke(px + dx, py + dy);
            if (near) canvas.set(px, py, edge);
        }
}

}  // namespace

// There is no default case, which lets compilers warn when a new kind is missing here; the "?"
// after the switch covers values outside the enumeration.
const char* artKindName(ArtKind kind) {
    switch (kind) {
        case ArtKind::Button:
            return "button";
        case ArtKind::Background:
            return "background";
        case ArtKind::Icon:
            return "icon";
        case ArtKind::Character:
            return "character";
        case ArtKind::Effect:
            return "effect";
        case ArtKind::Text:
            return "text";
        case ArtKind::Glyph:
            return "glyph";
        case ArtKind::Plain:
            return "plain";
        case ArtKind::Outline:
            return "outline";
    }
    return "?";
}

// The first match wins, so the order of the tests is part of the rule: "ui/btn_bg.png" is a button
// although it contains "bg", and "ui/btn_text.png" is text. Most tests search the whole path,
// folders included, and are case-sensitive. Outline is never returned, so a caller that wants it
// has to name it.
ArtKind artKindOf(const std::string& name) {
    if (glyphCharacter(name) != 0) return ArtKind::Glyph;
    const std::string base = baseName(name);
    // Compares the complete base name, so "white_flag" is not plain.
    if (base == "white" || base == "blank") return ArtKind::Plain;
    if (contains(name, "_text") || contains(name, "header") || name.rfind("ui/mission/", 0) == 0) return ArtKind::Text;
    if (contains(name, "btn") || contains(name, "button") || contains(name, "ui_nav_")) return ArtKind::Button;
    if (contains(name, "effect") || contains(name, "/tap/") || contains(name, "coin_get") ||
        contains(name, "coin_touch"))
        return ArtKind::Effect;
    if (contains(name, "tex_ch_") || contains(name, "tex_en_") || contains(name, "player_thumb") ||
        contains(name, "hero_thumb") || contains(name, "enemy_img") || contains(name, "enemy_detail") ||
        contains(name, "solder_img"))
        return ArtKind::Character;
    if (contains(name, "bg") || contains(name, "window") || contains(name, "background") || contains(name, "help/") ||
        contains(name, "mission_img"))
        return ArtKind::Background;
    return ArtKind::Icon;
}

// Gives the kind's base colour with a small shift per name, so that neighbouring placeholders of
// one kind can be told apart while the kind stays recognisable. Glyph, plain and outline art stays
// pure white.
std::uint32_t kindColour(ArtKind kind, const std::string& name) {
    Rgba base;
    switch (kind) {
        case ArtKind::Button:
            base = {200, 100, 24};
            break;
        case ArtKind::Background:
            base = {36, 52, 76};
            break;
        case ArtKind::Icon:
            base = {30, 156, 150};
            break;
        case ArtKind::Character:
            base = {122, 70, 180};
            break;
        case ArtKind::Effect:
            base = {230, 200, 60};
            break;
        case ArtKind::Text:
            base = {230, 220, 180};
            break;
        case ArtKind::Glyph:
        case ArtKind::Plain:
        case ArtKind::Outline:
            base = {255, 255, 255};
            break;
    }
    if (kind != ArtKind::Glyph && kind != ArtKind::Plain && kind != ArtKind::Outline) {
        const std::uint32_t h = hashOf(name);
        // Five bits of the hash minus 16 shift a channel by -16 to 15, each channel from its own
        // byte. The bases above keep the results between 8 and 245, so nothing is clamped; a new
        // base should leave the same headroom.
        base.r += static_cast<int>(h & 0x1F) - 16;
        base.g += static_cast<int>((h >> 8) & 0x1F) - 16;
        base.b += static_cast<int>((h >> 16) & 0x1F) - 16;
    }
    return base.packed();
}

// Picks the text of the label. A base name of digits alone says little, so its folder is put in
// front: "icons/item/012.png" gives "item_012" and "hero/3.png" gives "hero_3".
std::string shortNameOf(const std::string& name) {
    if (const char c = glyphCharacter(name)) return std::string(1, c);
    std::string base = baseName(name);
    if (std::all_of(base.begin(), base.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        const auto slash = name.find_last_of('/');
        // With the slash at position 0 there is no folder, and slash - 1 would wrap around.
        if (slash != std::string::npos && slash > 0) {
            const auto before = name.find_last_of('/', slash - 1);
            base = name.substr(before == std::string::npos ? 0 : before + 1,
                               slash - (before == std::string::npos ? 0 : before + 1)) +
                   "_" + base;
        }
    }
    return base;
}

// Unscaled width: five columns per character and a blank one between characters, none after the
// last. "abc" takes 3 * 6 - 1 = 17.
int textWidth(const std::string& text) { return text.empty() ? 0 : static_cast<int>(text.size()) * 6 - 1; }

std::vector<std::uint32_t> drawPlaceholder(int width, int height, ArtKind kind, std::uint32_t fillColour,
                                           const std::string& name, NamePlace place) {
    Rgba fill = Rgba::of(fillColour);
    // Plain, outline and glyph art return early, because a name or border drawn on them would
    // spoil the shape they are meant to show.
    if (kind == ArtKind::Plain) return Canvas(width, height, fill).pixels;
    if (kind == ArtKind::Outline) {
        Canvas canvas(width, height, Rgba{0, 0, 0, 0});
        canvas.outline(Rgba{255, 255, 255, 255});
        return canvas.pixels;
    }
    if (kind == ArtKind::Glyph) {
        Canvas canvas(width, height, Rgba{0, 0, 0, 0});
        // If the caller asks for a glyph with a name that is not one, the character is 0 and the
        // font falls back to '?'.
        drawGlyph(canvas, glyphCharacter(name), fill);
        return canvas.pixels;
    }

    const bool pressed = kind == ArtKind::Button && hasToken(name, "on");
    const bool disabled = kind == ArtKind::Button && hasToken(name, "off");
    // All changes to the fill come before the canvas is made, since the bevel, outline and label
    // plate derive their colours from it.
    if (disabled) fill = fill.grey();
    if (pressed) fill = fill.scaled(0.8f);
    if (kind == ArtKind::Effect) fill = fill.withAlpha(160);
    Canvas canvas(width, height, fill);
    const int w = width, h = height;
    switch (kind) {
        case ArtKind::Button:
            if (!disabled) {
                // A two-pixel bevel: lit from the top left when raised, from the bottom right when pressed.
                const Rgba light = fill.lighter(56), dark = fill.scaled(0.6f);
                // Swapping the lit and the dark side is what makes the button look pushed in.
                // Where the strips cross at the corners, the one drawn later wins.
                const Rgba top = pressed ? dark : light, bottom = pressed ? light : dark;
                canvas.rect(1, 1, w - 2, 2, top);
                canvas.rect(1, 1, 2, h - 2, top);
                canvas.rect(1, h - 3, w - 2, h - 2, bottom);
                canvas.rect(w - 3, 1, w - 2, h - 2, bottom);
            }
            break;
        case ArtKind::Background: {
            const Rgba grid = fill.lighter(14);
            // Stops before the last column, which belongs to the outline: a width of 100 gets
            // lines at 32, 64 and 96.
            for (int x = 32; x < w - 1; x += 32) canvas.rect(x, 1, x, h - 2, grid);
            for (int y = 32; y < h - 1; y += 32) canvas.rect(1, y, w - 2, y, grid);
            break;
        }
        case ArtKind::Icon:
            canvas.ellipse(w / 2.0f, h / 2.0f, w / 2.0f - 2, h / 2.0f - 2, fill.lighter(40));
            break;
        case ArtKind::Character: {
            const Rgba body = fill.scaled(0.55f);
            const float unit = static_cast<float>(std::min(w, h));
            // A head and shoulders: the head is a true circle sized by the shorter side, and the
            // body's centre lies near the lower edge, so its lower part is cut off. At 100 x 100
            // the head spans about 44 to 72 and the body begins at 70, which joins them and leaves
            // the top free for the name.
            canvas.ellipse(w / 2.0f, h * 0.58f, unit * 0.14f, unit * 0.14f, body);
            canvas.ellipse(w / 2.0f, h * 0.98f, w * 0.3f, h * 0.28f, body);
            break;
        }
        case ArtKind::Effect: {
            const Rgba ray = fill.lighter(40).withAlpha(255);
            canvas.line(0, 0, w - 1, h - 1, ray);
            canvas.line(w - 1, 0, 0, h - 1, ray);
            break;
        }
        default:
            break;
    }
    // Drawn after the motif, so rays that run into the corners end under a closed border.
    canvas.outline(contrastOf(fill));
    // An edge asked for keeps the name in that half; a character's name may reach down its body.
    const bool halfHeight = place == NamePlace::Top || place == NamePlace::Bottom;
    // Has to come after halfHeight is worked out: a character moved to the top here keeps the full
    // height for its name, unlike a caller's own request for the top.
    if (place == NamePlace::Auto) place = kind == ArtKind::Character ? NamePlace::Top : NamePlace::Middle;
    label(canvas, shortNameOf(name), fill, place, halfHeight);
    return canvas.pixels;
}

}  // namespace assets
