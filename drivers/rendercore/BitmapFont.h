// A bitmap font of the renderers: one picture of 16 x 6 glyph cells for the
// characters 32..127 (layout in framework/plugins/RenderStates.h), the advance of each glyph
// and the spacing after it.
#pragma once

#include "drivers/rendercore/Picture.h"
#include "framework/plugins/IFont.h"

#include <memory>
#include <string>

class BitmapFont : public IFont {
public:
    static constexpr int kFirstChar = 32;
    static constexpr int kGlyphs = 96;
    static constexpr int kColumns = 16;
    static constexpr int kRows = 6;

    // picture: A8R8G8B8 with transparency already resolved (alpha 0 is
    // background). Null (with a log line) when the picture cannot be divided
    // into 16 x 6 cells.
    static std::unique_ptr<BitmapFont> FromPicture(Picture picture, bool proportional, const char* name);
    // The built-in 5 x 8 font, drawn from a table in the code.
    static std::unique_ptr<BitmapFont> CreateBuiltIn();

    int TextWidth(const std::string& text) override;
    int TextHeight(const std::string& text) override;
    int CharSpacing() override { return m_spacing; }

    virtual ~BitmapFont() = default;

    int CellWidth() const { return m_cellWidth; }
    int CellHeight() const { return m_cellHeight; }
    // Advance of the byte c (without the spacing).
    int Advance(unsigned char c) const;
    // Whether c has a glyph cell; the cell's top-left texel.
    bool GlyphOrigin(unsigned char c, int* x, int* y) const;
    const Picture& Sheet() const { return m_picture; }

private:
    BitmapFont() = default;

    Picture m_picture;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_spacing = 1;
    int m_advances[kGlyphs] = {};
};
