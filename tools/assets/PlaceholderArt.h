#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The look of a placeholder picture, so that a screenshot tells what is where: each kind of picture
// gets a fill of its own (a colour family when the manifest names no colour, and a pattern), every
// picture a one-pixel outline, and its short name written on it in a small built-in bitmap font
// where the name fits. The number-label glyphs show their own character instead. Pixels are
// 0xRRGGBBAA, rows from the top; the picture has exactly the size asked for.
namespace assets {

enum class ArtKind {
    Button,      // raised; "_on" frames look pressed, "_off" frames greyed out
    Background,  // dark, with a faint grid
    Icon,        // a lighter disc in the middle
    Character,   // a silhouette: head and body
    Effect,      // translucent, with both diagonals
    Text,        // a light plate carrying its name (titles, headers, world names)
    Glyph,       // a number-label glyph: the character alone, outlined, on transparency
    Plain,       // a flat colour the game tints or stretches (white.png, blank.png): no outline
    Outline,     // a frame around what is drawn beneath it: a white outline alone, clear inside
};

const char* artKindName(ArtKind kind);

// The kind a picture's name says it is (a frame name or an image path).
ArtKind artKindOf(const std::string& name);

// The fill of a picture without a colour of its own: the kind's colour family, varied a little
// by the name so that neighbours stay apart.
std::uint32_t kindColour(ArtKind kind, const std::string& name);

// What is written on the picture: the file name without folders and extension (a name of digits
// alone keeps its folder's name in front); for a glyph its character ("gold_text_u_k.png" -> "K").
std::string shortNameOf(const std::string& name);

// Where the name goes: in the middle, or in the top or the bottom half (Auto: a character's at the
// top, over its head, the others' in the middle). A button's stays away from the texts on it.
enum class NamePlace { Auto, Middle, Top, Bottom };

// Draws the placeholder; `pressed` and `disabled` (buttons) come from the name.
std::vector<std::uint32_t> drawPlaceholder(int width, int height, ArtKind kind, std::uint32_t fill,
                                           const std::string& name, NamePlace place = NamePlace::Auto);

// The width and height the bitmap font needs for one line of text at scale 1 (5 x 7 glyphs, one
// pixel apart).
int textWidth(const std::string& text);
constexpr int kTextHeight = 7;

}  // namespace assets
