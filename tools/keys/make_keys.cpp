// Renders the key-help pictures that the programs add over the bottom-right
// corner of the frame: light, anti-aliased text on black (black adds nothing).
// The text is set with FreeType from the DejaVu fonts, so the picture is the
// same wherever the same Debian packages are installed.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "maps/bmp_writer.h"

namespace {

// Draws two square help pictures with FreeType and writes them as BMP files into the output
// folder. Each picture is a list of lines whose kind selects a font, colour and height from a
// table. The list is walked twice with the same drawing function: first without a canvas to
// measure the block, then with one to draw it into the corner. One success flag runs through all
// of this, and once it is false no further picture is written.
constexpr int32_t pictureSize = 256;
constexpr int32_t margin = 12;
constexpr int32_t keyColumn = 40;  // descriptions start this far right of the key names

struct Colour {
    uint8_t r, g, b;
};

// Top-down canvas; the BMP wants the bottom row first, which is flipped on output.
struct Canvas {
    // Rows from the top, three bytes a pixel, all black at the start.
    std::vector<uint8_t> rgb = std::vector<uint8_t>(size_t(pictureSize) * pictureSize * 3, 0);

    // Glyphs rarely overlap; taking the brighter value keeps a touching pair clean.
    void blend(int32_t x, int32_t y, Colour c, uint8_t coverage) {
        // Glyph positions may be negative or lie past the edge, so this check has to come before
        // the index is computed.
        if (x < 0 || y < 0 || x >= pictureSize || y >= pictureSize) return;
        uint8_t* p = &rgb[(size_t(y) * pictureSize + size_t(x)) * 3];
        const uint8_t v[3] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            // Adding 127 rounds to the nearest value: 200 at coverage 128 gives 25727 / 255 = 100,
            // and full coverage gives the colour unchanged.
            const uint8_t lit = uint8_t((v[i] * coverage + 127) / 255);
            if (lit > p[i]) p[i] = lit;
        }
    }
};

// Turns UTF-8 into code points, taking the sequence length from the lead byte. For "ö" (C3 B6) one
// byte follows, the lead keeps its low five bits, 3, and 3 << 6 | 0x36 gives U+00F6. Invalid
// sequences are not reported; the bounds check only keeps a cut-off one from reading past the end.
std::vector<uint32_t> decodeUtf8(const std::string& text) {
    std::vector<uint32_t> out;
    for (size_t i = 0; i < text.size();) {
        const uint8_t lead = uint8_t(text[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
        ++i;
        for (; extra > 0 && i < text.size(); --extra, ++i) cp = (cp << 6) | (uint8_t(text[i]) & 0x3F);
        out.push_back(cp);
    }
    return out;
}

// A face at one pixel size. The face is borrowed, and several fonts share the same one.
struct Font {
    FT_Face face = nullptr;
    int32_t pixels = 0;
};

bool loadGlyph(const Font& font, uint32_t cp) {
    // The size is a state of the face, not of this struct. The bold face serves both 24 and 14
    // pixels, so the size is set again before each glyph.
    FT_Set_Pixel_Sizes(font.face, 0, FT_UInt(font.pixels));
    const FT_UInt index = FT_Get_Char_Index(font.face, cp);
    // Index 0 is the font's missing-glyph box. It counts as a failure, so that no picture is made
    // with boxes in its text.
    if (index == 0) {
        std::fprintf(stderr, "the font has no glyph for U+%04X\n", unsigned(cp));
        return false;
    }
    // The rendered bitmap lies in the face's single glyph slot and lasts only until the next load
    // from that face.
    return FT_Load_Glyph(font.face, index, FT_LOAD_DEFAULT) == 0 &&
           FT_Render_Glyph(font.face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

// The result is in 1/64 pixel at the face's current size, so loadGlyph must have set that size
// first. A left of 0 marks the start of a run, where there is no pair to kern.
FT_Pos kerning(const Font& font, uint32_t left, uint32_t right) {
    if (!FT_HAS_KERNING(font.face) || left == 0) return 0;
    FT_Vector delta{};
    FT_Get_Kerning(font.face, FT_Get_Char_Index(font.face, left), FT_Get_Char_Index(font.face, right),
                   FT_KERNING_DEFAULT, &delta);
    return delta.x;
}

// Draws (or, with no canvas, only measures) one run of text; returns its advance in pixels.
int32_t drawText(Canvas* canvas, const Font& font, const std::string& text, int32_t x, int32_t baseline,
                 Colour colour, bool* ok) {
    // The pen counts in 1/64 pixel, as FreeType's advances do; x = 40 starts at 2560.
    FT_Pos pen = FT_Pos(x) * 64;
    uint32_t previous = 0;
    for (uint32_t cp : decodeUtf8(text)) {
        if (!loadGlyph(font, cp)) {
            *ok = false;
            // The flag is only ever cleared here, never set, so one flag can collect the failures
            // of many runs.
            return 0;
        }
        pen += kerning(font, previous, cp);
        const FT_GlyphSlot slot = font.face->glyph;
        if (canvas) {
            const FT_Bitmap& bitmap = slot->bitmap;
            // Rounds to the nearest pixel for drawing only: a pen of 2600 (40.6 pixels) gives 41.
            // The pen itself keeps its fraction, so rounding errors do not add up along the line.
            const int32_t left = int32_t((pen + 32) >> 6) + slot->bitmap_left;
            // bitmap_top counts upwards from the baseline while the canvas counts downwards, hence
            // the subtraction.
            const int32_t top = baseline - slot->bitmap_top;
            for (unsigned row = 0; row < bitmap.rows; ++row)
                for (unsigned col = 0; col < bitmap.width; ++col)
                    canvas->blend(left + int32_t(col), top + int32_t(row), colour,
                                  bitmap.buffer[row * unsigned(bitmap.pitch) + col]);
        }
        pen += slot->advance.x;
        previous = cp;
    }
    return int32_t((pen + 32) >> 6) - x;
}

struct Line {
    // The values index the styles table in main, so both must keep the same order.
    enum Kind { Title, Subtitle, Note, Heading, Key, Rule } kind;
    std::string left;
    std::string right;  // the key's meaning
};

struct Help {
    const char* file;
    std::vector<Line> lines;
};

// Releases FreeType on every way out, so a failed run leaves nothing behind.
struct FreeTypeSession {
    // These start as null, so the destructor releases only what was really opened.
    FT_Library library = nullptr;
    FT_Face regular = nullptr;
    FT_Face bold = nullptr;
    ~FreeTypeSession() {
        // The faces go before the library, because FT_Done_FreeType also destroys the faces that
        // still belong to it.
        if (bold) FT_Done_Face(bold);
        if (regular) FT_Done_Face(regular);
        if (library) FT_Done_FreeType(library);
    }
};

struct Style {
    // Null for a rule, which has a colour and a height but no text.
    const Font* font;
    Colour colour;
    int32_t advance;  // line height in pixels
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <font folder> <output folder>\n", argv[0]);
        return 2;
    }
    const std::string fontFolder = argv[1];
    const std::string outFolder = argv[2];

    FreeTypeSession session;
    if (FT_Init_FreeType(&session.library) != 0) {
        std::fprintf(stderr, "cannot start FreeType\n");
        return 1;
    }
    const std::string regularPath = fontFolder + "/DejaVuSans.ttf";
    const std::string boldPath = fontFolder + "/DejaVuSans-Bold.ttf";
    // If the regular font fails, the bold one is not tried and its face stays null.
    if (FT_New_Face(session.library, regularPath.c_str(), 0, &session.regular) != 0 ||
        FT_New_Face(session.library, boldPath.c_str(), 0, &session.bold) != 0) {
        std::fprintf(stderr, "cannot open %s or %s\n", regularPath.c_str(), boldPath.c_str());
        return 1;
    }

    const Font titleFont{session.bold, 24};
    const Font subtitleFont{session.regular, 14};
    const Font noteFont{session.regular, 12};
    const Font keyFont{session.bold, 14};
    const Font meaningFont{session.regular, 14};

    // One entry for each Line::Kind, in the order of the enum. A new kind needs its entry at the
    // same position.
    const Style styles[] = {
        {&titleFont, {255, 214, 120}, 30},  // Title
        {&subtitleFont, {230, 230, 230}, 18},  // Subtitle
        {&noteFont, {170, 170, 170}, 16},  // Note
        {&noteFont, {170, 170, 170}, 18},  // Heading
        {&keyFont, {255, 255, 255}, 20},  // Key
        {nullptr, {110, 110, 110}, 10},  // Rule
    };

    // Shared by both pictures and appended to each one's own lines before measuring.
    const std::vector<Line> keyLines = {
        {Line::Heading, "Tasten", ""},
        {Line::Key, "Esc", "Beenden"},
        {Line::Key, "F8", "Vollbild / Fenster"},
        {Line::Key, "L", "zweites Licht an/aus"},
    };
    // The literals must reach decodeUtf8 as UTF-8, so the umlauts depend on this source being
    // stored that way.
    std::vector<Help> pictures = {
        {"keys2.bmp",
         {{Line::Title, "Phong-Demo", ""},
          {Line::Subtitle, "Phong pro Pixel", ""},
          {Line::Note, "mit Höhen- und Glanzkarte", ""},
          {Line::Rule, "", ""}}},
        {"keys1.bmp",
         {{Line::Title, "DOT3-Demo", ""},
          {Line::Subtitle, "DOT3 Bump Mapping", ""},
          {Line::Note, "diffuses Licht über Höhenkarte", ""},
          {Line::Rule, "", ""}}},
    };

    bool ok = true;
    for (Help& help : pictures) {
        help.lines.insert(help.lines.end(), keyLines.begin(), keyLines.end());

        // The block sits in the bottom-right corner with a margin, because a
        // window smaller than the picture cuts off its top and left first.
        int32_t blockWidth = 0;
        int32_t blockHeight = 0;
        for (const Line& line : help.lines) {
            const Style& style = styles[line.kind];
            blockHeight += style.advance;
            // A rule adds to the height but not to the width, as it is later drawn as wide as the
            // block.
            if (!style.font) continue;
            // For a key line this width is replaced below by the fixed column plus the meaning,
            // but the call still finds glyphs missing from the key's name.
            int32_t width = drawText(nullptr, *style.font, line.left, 0, 0, style.colour, &ok);
            if (line.kind == Line::Key)
                width = keyColumn + drawText(nullptr, meaningFont, line.right, 0, 0, style.colour, &ok);
            if (width > blockWidth) blockWidth = width;
        }
        const int32_t left = pictureSize - margin - blockWidth;
        // The lines of either picture add up to 152 pixels, so the block starts at 256 - 12 - 152
        // = 92.
        int32_t top = pictureSize - margin - blockHeight;
        // Keeps the margin on the left and top as well, which limits the block to 232 pixels each
        // way.
        if (left < margin || top < margin) {
            std::fprintf(stderr, "the text of %s does not fit: %d x %d pixels\n", help.file, blockWidth, blockHeight);
            return 1;
        }

        Canvas canvas;
        for (const Line& line : help.lines) {
            const Style& style = styles[line.kind];
            if (!style.font) {
                // With a height of 10 the rule lies 3 pixels below the top of its line, leaving
                // more space under it than above.
                const int32_t y = top + style.advance / 2 - 2;
                for (int32_t x = left; x < left + blockWidth; ++x) canvas.blend(x, y, style.colour, 255);
            } else {
                // The lowest descender of a line stays within its advance.
                const int32_t baseline = top + style.advance - style.font->pixels / 4;
                drawText(&canvas, *style.font, line.left, left, baseline, style.colour, &ok);
                if (line.kind == Line::Key)
                    drawText(&canvas, meaningFont, line.right, left + keyColumn, baseline, {225, 225, 225}, &ok);
            }
            top += style.advance;
        }

        RgbImage image(pictureSize, pictureSize);
        // Canvas row 0 goes to image row 255, since the image starts with the bottom row.
        for (int32_t y = 0; y < pictureSize; ++y)
            for (int32_t x = 0; x < pictureSize * 3; ++x)
                image.pixels[size_t(pictureSize - 1 - y) * pictureSize * 3 + size_t(x)] =
                    canvas.rgb[size_t(y) * pictureSize * 3 + size_t(x)];
        // The flag is tested first, so a picture with a missing glyph is not written, nor is any
        // picture after a failure.
        ok = ok && writeFile((outFolder + "/" + help.file).c_str(), encodeBmp24(image));
    }
    return ok ? 0 : 1;
}
