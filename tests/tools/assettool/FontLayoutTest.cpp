// The font pictures against the renderer's font layout: 16 x 6 cells for the
// characters 32..127, glyphs at the left edge on one baseline, transparent
// background, advances measured from the pixels plus one pixel of spacing.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/assettool/generate/GamePictures.h"

using namespace assetgen;

namespace {

struct FontPicture {
    Raster picture;
    int cellWidth, cellHeight;
    uint32_t key;

    bool Ink(unsigned char ch, int x, int y) const
    {
        int cx = (ch - 32) % 16 * cellWidth, cy = (ch - 32) / 16 * cellHeight;
        return picture.Get(cx + x, cy + y) != key;
    }
    int Advance(unsigned char ch) const
    {
        int right = -1;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                if (Ink(ch, x, y))
                    right = std::max(right, x);
        return right < 0 ? std::max(1, cellWidth / 3) : right + 1;
    }
    int TextWidth(const std::string& text) const
    {
        int w = 0;
        for (size_t i = 0; i < text.size(); ++i)
            w += Advance(static_cast<unsigned char>(text[i])) + (i + 1 < text.size() ? 1 : 0);
        return w;
    }
    // Rows from the top of the first to the bottom of the last inked row.
    int InkHeight(unsigned char ch) const
    {
        int top = cellHeight, bottom = -1;
        for (int y = 0; y < cellHeight; ++y)
            for (int x = 0; x < cellWidth; ++x)
                if (Ink(ch, x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        return bottom < top ? 0 : bottom - top + 1;
    }
    int FirstInkColumn(unsigned char ch) const
    {
        for (int x = 0; x < cellWidth; ++x)
            for (int y = 0; y < cellHeight; ++y)
                if (Ink(ch, x, y))
                    return x;
        return -1;
    }
    int BottomOfInk(unsigned char ch) const
    {
        for (int y = cellHeight - 1; y >= 0; --y)
            for (int x = 0; x < cellWidth; ++x)
                if (Ink(ch, x, y))
                    return y;
        return -1;
    }
};

const FontPicture& BigFont()
{
    static const FontPicture font{MakeBigFont(), 32, 32, kMagentaKey};
    return font;
}

const FontPicture& SmallFont()
{
    static const FontPicture font{MakeSmallFont(), 16, 20, 0xFF000000u};
    return font;
}

} // namespace

TEST(FontPictures, GridSizesAndEveryPrintableCharacterInked)
{
    struct Case {
        const FontPicture* font;
        int width, height;
    } cases[] = {{&BigFont(), 512, 192}, {&SmallFont(), 256, 120}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.font->picture.Width(), c.width);
        EXPECT_EQ(c.font->picture.Height(), c.height);
        EXPECT_EQ(c.font->InkHeight(' '), 0);
        EXPECT_EQ(c.font->InkHeight(127), 0);
        for (int ch = 33; ch < 127; ++ch) {
            EXPECT_GT(c.font->InkHeight(static_cast<unsigned char>(ch)), 0) << static_cast<char>(ch);
            // At the left edge of the cell, and never touching the next cell.
            EXPECT_LE(c.font->FirstInkColumn(static_cast<unsigned char>(ch)), 2) << static_cast<char>(ch);
            EXPECT_LT(c.font->Advance(static_cast<unsigned char>(ch)), c.font->cellWidth) << static_cast<char>(ch);
        }
    }
}

TEST(FontPictures, LettersShareOneBaseline)
{
    for (const FontPicture* font : {&BigFont(), &SmallFont()}) {
        int base = font->BottomOfInk('H');
        for (unsigned char ch : {'A', 'E', 'M', 'Z', 'x', '1', '7'})
            EXPECT_EQ(font->BottomOfInk(ch), base) << ch;
        EXPECT_GT(font->BottomOfInk('g'), base);
    }
}

TEST(FontPictures, BigFontFitsTheMenuAndTheScreen)
{
    const FontPicture& font = BigFont();
    // Capitals about 24 pixels tall (their 3D side and outline add a few),
    // within the 30 pixels between menu lines.
    EXPECT_GE(font.InkHeight('H'), 24);
    EXPECT_LE(font.InkHeight('H'), 30);
    EXPECT_LE(font.TextWidth("N CHOOSE ROAD"), 350);
    EXPECT_LE(font.TextWidth("YOU LEFT THE SAFE ROAD!"), 640);
    EXPECT_LE(60 + font.TextWidth("CHOOSE A ROAD NUMBER"), 640);
    // Nothing but glyphs differs from the key: no colour that is almost magenta.
    for (uint32_t px : font.picture.Pixels()) {
        ASSERT_EQ(px >> 24, 0xFFu);
        if (px != kMagentaKey) {
            ASSERT_FALSE(((px >> 16) & 0xFF) > 0xF0 && (px & 0xFF) > 0xF0 && ((px >> 8) & 0xFF) < 0x10);
        }
    }
}

TEST(FontPictures, SmallFontIsGreyCoverageAndFitsTheMenuLines)
{
    const FontPicture& font = SmallFont();
    EXPECT_GE(font.InkHeight('d') + font.InkHeight('p') - font.InkHeight('o'), 13);
    EXPECT_LE(font.InkHeight('d') + font.InkHeight('p') - font.InkHeight('o'), 16);
    for (uint32_t px : font.picture.Pixels()) {
        ASSERT_EQ((px >> 16) & 0xFF, px & 0xFF);
        ASSERT_EQ((px >> 8) & 0xFF, px & 0xFF);
    }
    // The menu writes these from x = 300 on a 640-pixel screen.
    for (const char* line :
         {"Control the egg with the cursor keys, press SPACE", "to skip the delaying scenes.",
          "Survive as long as possible while collecting coins.", "Picking 50 coins will advance you to the next road.",
          "Every road needs you to get one coin more."})
        EXPECT_LE(300 + font.TextWidth(line), 640) << line;
}
