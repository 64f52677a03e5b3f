/*
 * Turns lines of UTF-8 text into premultiplied RGBA pictures with FreeType and keeps each picture
 * while it goes on being asked for. block() looks up a key made of text, box and style; on a miss,
 * build() measures and places the characters, picks a face for each, and stamps cached glyph
 * coverage into one image, outlines under fills. Opened faces and glyphs stay for the renderer's
 * life, while endFrame() drops blocks not requested since its previous call, so it belongs after a
 * frame's block() calls.
 */
#include "engine/render/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace engine::render {

// Decodes strictly: a malformed, overlong, truncated, surrogate or out-of-range sequence gives
// U+FFFD for its first byte, and decoding resumes at the very next byte. So E2 82 41 becomes
// U+FFFD, U+FFFD, 'A', and the valid letter survives.
std::vector<char32_t> decodeUtf8(const std::string& text) {
    static constexpr char32_t kLeast[4] = {0, 0x80, 0x800, 0x10000};  // below these a sequence is overlong
    std::vector<char32_t> out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // The lead byte's top bits give the number of continuation bytes. Zero here marks a stray
        // continuation byte or an impossible lead, since ASCII was handled above.
        const std::size_t extra = (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 0;
        bool ok = extra > 0 && i + extra < n;
        // The mask keeps the lead byte's payload: 5, 4 or 3 bits for 1, 2 or 3 extra bytes. For C3
        // A9 that is 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        char32_t cp = c & (0x3Fu >> extra);
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const unsigned cc = s[i + k];
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok || cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

namespace {

// One rasterised glyph. left runs from the pen to the first column and top from the baseline up to
// the first row; coverage holds width * rows bytes, top row first, without padding. A glyph that
// failed to load keeps the zeros, and outline glyphs leave advance at 0.
struct Glyph {
    int left = 0, top = 0, width = 0, rows = 0;
    float advance = 0;
    std::vector<std::uint8_t> coverage;
};

// Identifies a cached glyph. outline is 0 for the filled shape, otherwise the stroke radius in
// whole pixels. The face pointer can serve as a key because cached faces stay open until the
// renderer goes.
struct GlyphKey {
    FT_Face face;
    long size;  // 26.6 pixels
    unsigned index;
    int outline;
    bool operator==(const GlyphKey& o) const {
        return face == o.face && size == o.size && index == o.index && outline == o.outline;
    }
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& k) const {
        std::size_t h = std::hash<const void*>()(k.face);
        h = h * 1000003u ^ static_cast<std::size_t>(k.size);
        h = h * 1000003u ^ k.index;
        return h * 1000003u ^ static_cast<std::size_t>(k.outline);
    }
};

// Repacks a FreeType bitmap without its row padding. A bitmap that is not 8-bit gray keeps its
// dimensions but has zero coverage, so it draws nothing.
void copyBitmap(const FT_Bitmap& bitmap, Glyph& glyph) {
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.coverage.assign(static_cast<std::size_t>(glyph.width) * static_cast<std::size_t>(glyph.rows), 0);
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
    for (int y = 0; y < glyph.rows; ++y) {
        // A negative pitch is read as rows stored bottom-up: with 3 rows and a pitch of -4, the
        // top row comes from buffer + 8.
        const unsigned char* row =
            bitmap.pitch >= 0 ? bitmap.buffer + y * bitmap.pitch : bitmap.buffer + (glyph.rows - 1 - y) * -bitmap.pitch;
        std::copy(row, row + glyph.width, glyph.coverage.begin() + static_cast<std::ptrdiff_t>(y) * glyph.width);
    }
}

// Rounded a * b / 255 without a division, for operands up to 255. 128 * 128 gives 64, and
// multiplying by 255 leaves the other value unchanged.
inline unsigned mul255(unsigned a, unsigned b) {
    unsigned v = a * b + 128;
    return (v + (v >> 8)) >> 8;
}

}  // namespace

struct TextRenderer::Impl {
    FT_Library library = nullptr;
    FT_Stroker stroker = nullptr;
    std::map<std::string, FT_Face> fonts;  // by resolved path; null when no usable font
    std::vector<FT_Face> fallbacks;
    bool fallbacksLoaded = false;
    // A FreeType face holds one active size at a time, so this remembers the last one set. Size
    // changes must go through setSize(), or the record goes stale and glyphs come out at the wrong
    // size.
    std::unordered_map<FT_Face, long> currentSize;
    std::unordered_map<GlyphKey, Glyph, GlyphKeyHash> glyphs;
    // A cached result. empty records that nothing could be drawn, so the same request is not built
    // again every frame; used is the number of the frame that last asked for it.
    struct Entry {
        TextBlock block;
        bool empty = false;
        std::uint64_t used = 0;
    };
    // Map nodes do not move on insertion, so a TextBlock pointer handed out by block() survives
    // later block() calls.
    std::map<std::string, Entry> blocks;
    std::uint64_t frame = 1;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            log("text: FreeType cannot start; no text is drawn");
            return;
        }
        FT_Stroker_New(library, &stroker);
    }
    ~Impl() {
        if (!library) return;
        // The stroker uses the library's memory manager, so it has to go first.
        if (stroker) FT_Stroker_Done(stroker);
        FT_Done_FreeType(library);  // closes every face
    }

    // Opens the file's first face. Only scalable faces are accepted, because any size may be
    // requested and outlines are stroked from vector shapes.
    FT_Face open(const std::string& path) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path.c_str(), 0, &face) != 0) return nullptr;
        if (!(face->face_flags & FT_FACE_FLAG_SCALABLE)) {
            FT_Done_Face(face);
            return nullptr;
        }
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        return face;
    }

    // Resolved anew each time (a block is built once, so this is rare): the search paths may
    // have changed since, and a name may lead elsewhere now.
    FT_Face font(const std::string& name) {
        if (!library || name.empty()) return nullptr;
        const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
        if (path.empty()) return nullptr;
        auto it = fonts.find(path);
        if (it != fonts.end()) return it->second;
        FT_Face face = open(path);
        // A failed open is stored as null too, so an unusable file is not opened again for every
        // new block.
        fonts[path] = face;
        return face;
    }

    void loadFallbacks() {
        if (fallbacksLoaded || !library) return;
        // Set before the attempt, so missing fonts are searched for and logged only once.
        fallbacksLoaded = true;
        for (const std::string& path : defaultFallbackFonts())
            if (FT_Face face = open(path)) fallbacks.push_back(face);
        if (fallbacks.empty()) log("text: no fallback font is installed (fonts-dejavu-core, fonts-noto-cjk)");
    }

    // At 72 dpi a point equals a pixel, so size is simply pixels times 64: 24 pixels is 1536. The
    // initial -1 never matches a request, because build() keeps sizes at 1 or more.
    bool setSize(FT_Face face, long size) {
        auto [it, fresh] = currentSize.try_emplace(face, -1);
        if (it->second == size) return true;
        if (FT_Set_Char_Size(face, 0, size, 72, 72) != 0) return false;
        it->second = size;
        return true;
    }

    // The face that has the character, and its glyph index (0: the primary's missing-glyph box).
    std::pair<FT_Face, unsigned> pick(FT_Face primary, char32_t cp) {
        if (primary) {
            if (unsigned index = FT_Get_Char_Index(primary, cp)) return {primary, index};
        }
        // Reached only when the primary is absent or lacks the character, so text the primary
        // covers never opens the fallback files.
        loadFallbacks();
        for (FT_Face face : fallbacks)
            if (unsigned index = FT_Get_Char_Index(face, cp)) return {face, index};
        if (primary) return {primary, 0};
        // Without a primary, the first fallback supplies the missing-glyph box; a null face tells
        // layoutLine() to skip the character.
        return {fallbacks.empty() ? nullptr : fallbacks.front(), 0};
    }

    // Never returns null: a failure is cached as an empty glyph with no ink. The pointer stays
    // valid while more glyphs are added, since rehashing an unordered_map does not move its
    // elements.
    const Glyph* glyph(FT_Face face, long size, unsigned index, int outline) {
        const GlyphKey key{face, size, index, outline};
        if (auto it = glyphs.find(key); it != glyphs.end()) return &it->second;
        Glyph g;
        if (!setSize(face, size)) return &glyphs.emplace(key, std::move(g)).first->second;
        if (outline == 0) {
            if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0 &&
                FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
                g.left = face->glyph->bitmap_left;
                g.top = face->glyph->bitmap_top;
                g.advance = static_cast<float>(face->glyph->advance.x) / 64.0f;
                copyBitmap(face->glyph->bitmap, g);
            }
        } else if (stroker && FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP) == 0) {
            FT_Glyph shape = nullptr;
            if (FT_Get_Glyph(face->glyph, &shape) == 0) {
                // The radius is in 26.6 units, so an outline of 3 pixels is passed as 192.
                FT_Stroker_Set(stroker, static_cast<FT_Fixed>(outline) * 64, FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
                // Takes only the outside border, which rasterises as the whole letter grown by the
                // radius rather than a hollow ring; the fill is therefore stamped over it. Each
                // successful call frees the old shape and replaces it, so shape always holds the
                // one glyph still to be released.
                if (FT_Glyph_StrokeBorder(&shape, stroker, 0, 1) == 0 &&
                    FT_Glyph_To_Bitmap(&shape, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
                    auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(shape);
                    g.left = bitmap->left;
                    g.top = bitmap->top;
                    copyBitmap(bitmap->bitmap, g);
                }
                FT_Done_Glyph(shape);
            }
        }
        return &glyphs.emplace(key, std::move(g)).first->second;
    }

    struct Placed {
        FT_Face face;
        unsigned index;
        int x, baseline;  // pen position in the box (y down from the box's top)
    };

    // Runs in two modes: with out null it only measures, otherwise it also records the positions.
    // The pen stays fractional and each position is rounded on its own, so errors do not add up:
    // advances of 7.4 land at 0, 7 and 15.
    float layoutLine(FT_Face primary, long size, const std::string& line, std::vector<Placed>* out, float x0,
                     int baseline) {
        float pen = 0;
        for (char32_t cp : decodeUtf8(line)) {
            // Control characters, tabs included, take no space and draw nothing.
            if (cp < 0x20 || cp == 0x7F) continue;
            auto [face, index] = pick(primary, cp);
            if (!face) continue;
            const Glyph* g = glyph(face, size, index, 0);
            if (out) out->push_back({face, index, static_cast<int>(std::lround(x0 + pen)), baseline});
            pen += g->advance;
        }
        return pen;
    }

    // Fills a fresh entry. empty stays true until the last step, so each early return makes
    // block() answer null.
    void build(const std::vector<std::string>& lines, const Size& box, const TextStyle& style, Entry& entry) {
        entry.empty = true;
        if (!library || lines.empty() || !(style.fontSize > 0)) return;
        FT_Face primary = font(style.fontFile);
        const long size = std::max(1L, std::lround(style.fontSize * 64.0f));
        // The line's vertical metrics come from the face that draws it: the primary, else the first fallback.
        FT_Face metricsFace = primary;
        if (!metricsFace) {
            loadFallbacks();
            if (fallbacks.empty()) return;
            metricsFace = fallbacks.front();
        }
        // The metrics read below belong to the face's active size, so the size must be set first.
        if (!setSize(metricsFace, size)) return;
        const double ascender = metricsFace->size->metrics.ascender / 64.0;
        const double descender = metricsFace->size->metrics.descender / 64.0;
        const double lineHeight = style.lineHeight > 0 ? style.lineHeight : style.fontSize;
        const double total = lineHeight * static_cast<double>(lines.size());
        // Measured down from the box's top, and negative when the lines overflow a centred or
        // bottom-aligned box: 60 of text centred in 40 starts at -10.
        double top = 0;
        if (style.vAlign == VAlign::Center) top = (box.height - total) / 2;
        if (style.vAlign == VAlign::Bottom) top = box.height - total;

        std::vector<Placed> placed;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // Centres the span from ascender to descender in the line's slot; descender is
            // normally negative. With a line height of 30, ascender 22 and descender -6, the
            // baseline falls at 23, leaving 1 pixel above and below.
            const int baseline = static_cast<int>(
                std::lround(top + lineHeight * static_cast<double>(i) + (lineHeight + ascender + descender) / 2));
            // The width must be known before alignment can fix x0, hence the measuring pass; the
            // placing pass then finds its glyphs in the cache.
            const float width = layoutLine(primary, size, lines[i], nullptr, 0, 0);
            float x0 = 0;
            if (style.hAlign == HAlign::Center) x0 = (box.width - width) / 2;
            if (style.hAlign == HAlign::Right) x0 = box.width - width;
            layoutLine(primary, size, lines[i], &placed, x0, baseline);
        }
        if (placed.empty()) return;

        // The picture covers the box and every glyph's ink (outline included).
        const int pad = std::max(0, style.outline);
        int minX = 0, minY = 0, maxX = static_cast<int>(std::ceil(box.width)),
            maxY = static_cast<int>(std::ceil(box.height));
        for (const Placed& p : placed) {
            const Glyph* g = glyph(p.face, size, p.index, 0);
            // Spaces have no ink and must not widen the picture.
            if (g->width == 0) continue;
            minX = std::min(minX, p.x + g->left - pad);
            maxX = std::max(maxX, p.x + g->left + g->width + pad);
            minY = std::min(minY, p.baseline - g->top - pad);
            maxY = std::max(maxY, p.baseline - g->top + g->rows + pad);
        }
        const int w = maxX - minX, h = maxY - minY;
        // Caps the picture at 2^24 pixels, such as 4096 x 4096; a larger block is not drawn. The
        // product is taken in 64 bits so that it cannot overflow int.
        if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > (1LL << 24)) return;
        Image& image = entry.block.image;
        image.resize(w, h);
        // Blends one glyph over the picture in a single colour. The colour is premultiplied once,
        // then scaled by each pixel's coverage; gx and gy are box coordinates, shifted by minX and
        // minY into the image.
        auto stamp = [&](const Glyph* g, int gx, int gy, Color4B colour) {
            const unsigned a = colour.a;
            const unsigned r = mul255(colour.r, a), gr = mul255(colour.g, a), b = mul255(colour.b, a);
            for (int y = 0; y < g->rows; ++y) {
                const int iy = gy + y - minY;
                if (iy < 0 || iy >= h) continue;
                for (int x = 0; x < g->width; ++x) {
                    const int ix = gx + x - minX;
                    const unsigned cov = g->coverage[static_cast<std::size_t>(y) * static_cast<std::size_t>(g->width) +
                                                     static_cast<std::size_t>(x)];
                    if (cov == 0 || ix < 0 || ix >= w) continue;
                    std::uint8_t* d = image.pixel(ix, iy);
                    // What is already there keeps the share the new ink leaves: opaque colour at
                    // coverage 128 gives sa = 128 and inv = 127.
                    const unsigned sa = mul255(a, cov), inv = 255 - sa;
                    d[0] = static_cast<std::uint8_t>(std::min(255u, mul255(r, cov) + mul255(d[0], inv)));
                    d[1] = static_cast<std::uint8_t>(std::min(255u, mul255(gr, cov) + mul255(d[1], inv)));
                    d[2] = static_cast<std::uint8_t>(std::min(255u, mul255(b, cov) + mul255(d[2], inv)));
                    d[3] = static_cast<std::uint8_t>(std::min(255u, sa + mul255(d[3], inv)));
                }
            }
        };
        // All outlines go down before any fill, so a letter's outline cannot cover its neighbour's
        // face.
        if (style.outline > 0)
            for (const Placed& p : placed) {
                const Glyph* g = glyph(p.face, size, p.index, style.outline);
                stamp(g, p.x + g->left, p.baseline - g->top, style.outlineColour);
            }
        for (const Placed& p : placed) {
            const Glyph* g = glyph(p.face, size, p.index, 0);
            stamp(g, p.x + g->left, p.baseline - g->top, style.colour);
        }
        // Converts to y up: the picture's bottom-left corner relative to the box's. In a box 40
        // high, ink reaching down to maxY = 43 gives an origin y of -3.
        entry.block.origin = Vec2(static_cast<float>(minX), static_cast<float>(box.height - maxY));
        entry.empty = false;
    }
};

TextRenderer::TextRenderer() : impl_(std::make_unique<Impl>()) {}
TextRenderer::~TextRenderer() = default;

// Listed in order of preference: the first font that has the character wins, and the first that
// opens also sets the line metrics when there is no primary.
std::vector<std::string> TextRenderer::defaultFallbackFonts() {
    return {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
            "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"};
}

// Returns null when there is nothing to draw. The result belongs to the cache and lasts until an
// endFrame() that closes a frame in which it was not requested.
const TextBlock* TextRenderer::block(const std::vector<std::string>& lines, const Size& box, const TextStyle& style) {
    std::string key;
    for (const std::string& line : lines) key += line, key += '\n';
    char tail[256];
    // Every input that build() reads must appear in the key, or two different requests would share
    // one picture. A new style field has to be added here as well.
    std::snprintf(tail, sizeof tail, "\x1f%g %g %g %g %u %u %u %u %u %u %u %u %d %d %d", box.width, box.height,
                  style.fontSize, style.lineHeight, style.colour.r, style.colour.g, style.colour.b, style.colour.a,
                  style.outlineColour.r, style.outlineColour.g, style.outlineColour.b, style.outlineColour.a,
                  style.outline, static_cast<int>(style.hAlign), static_cast<int>(style.vAlign));
    key += tail;
    key += style.fontFile;
    auto [it, fresh] = impl_->blocks.try_emplace(std::move(key));
    if (fresh) impl_->build(lines, box, style, it->second);
    // Marked on hits and for empty entries too, which keeps them from being dropped and rebuilt.
    it->second.used = impl_->frame;
    return it->second.empty ? nullptr : &it->second.block;
}

void TextRenderer::endFrame() {
    // Compares before the counter moves on: a block last used in frame 5 survives the end of frame
    // 5 and is erased at the end of frame 6 if nobody asked again.
    std::erase_if(impl_->blocks, [&](const auto& entry) { return entry.second.used != impl_->frame; });
    ++impl_->frame;
}

}  // namespace engine::render
