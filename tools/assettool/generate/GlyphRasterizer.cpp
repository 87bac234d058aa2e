/*
 * Wraps one FreeType library and one font face behind the private Impl, so that users of the class
 * never see FreeType types. Open starts the library once and puts a face at a pixel size in place.
 * Render and CapHeight then load characters into that face's single glyph slot and read the result
 * back. A failed Open leaves no face, and without one both give empty results.
 */
#include "tools/assettool/generate/GlyphRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include "framework/Log.h"

namespace assetgen {

struct GlyphRasterizer::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

GlyphRasterizer::GlyphRasterizer() : m_impl(std::make_unique<Impl>()) {}

GlyphRasterizer::~GlyphRasterizer()
{
    // The face goes first: FT_Done_FreeType also frees the faces of its library, so the other
    // order would release the face twice.
    if (m_impl->face)
        FT_Done_Face(m_impl->face);
    if (m_impl->library)
        FT_Done_FreeType(m_impl->library);
}

bool GlyphRasterizer::Open(const std::string& path, int pixelSize)
{
    if (!m_impl->library && FT_Init_FreeType(&m_impl->library) != 0) {
        LogError("GlyphRasterizer: cannot start the font rasteriser");
        m_impl->library = nullptr;
        return false;
    }
    // The old face goes before the new file is tried, so a failed Open does not fall back to the
    // previous font. The library is kept for the next call.
    if (m_impl->face) {
        FT_Done_Face(m_impl->face);
        m_impl->face = nullptr;
    }
    if (FT_New_Face(m_impl->library, path.c_str(), 0, &m_impl->face) != 0) {
        LogError("GlyphRasterizer: cannot open font %s", path.c_str());
        m_impl->face = nullptr;
        return false;
    }
    // A width of 0 tells FreeType to use the height for both directions.
    if (FT_Set_Pixel_Sizes(m_impl->face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        LogError("GlyphRasterizer: font %s has no size %d", path.c_str(), pixelSize);
        FT_Done_Face(m_impl->face);
        m_impl->face = nullptr;
        return false;
    }
    return true;
}

bool GlyphRasterizer::IsOpen() const
{
    return m_impl->face != nullptr;
}

Glyph GlyphRasterizer::Render(unsigned char ch) const
{
    Glyph glyph;
    if (!m_impl->face)
        return glyph;
    FT_Face face = m_impl->face;
    if (FT_Load_Char(face, ch, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return glyph;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // The metrics are filled in before the check for ink, so a space still moves the pen although
    // its mask stays empty.
    glyph.left = face->glyph->bitmap_left;
    glyph.top = face->glyph->bitmap_top;
    // FreeType counts the advance in 64ths of a pixel; adding 32 before the shift rounds to the
    // nearest. 632 is 9.875 pixels and gives 664 >> 6 = 10.
    glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
    if (bm.pixel_mode != FT_PIXEL_MODE_GRAY || bm.width == 0 || bm.rows == 0)
        return glyph;
    int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    float scale = bm.num_grays > 1 ? 1.0f / static_cast<float>(bm.num_grays - 1) : 1.0f;
    // Copied, because the slot's bitmap belongs to the face and the next character loaded
    // overwrites it.
    glyph.coverage = Mask(w, h);
    for (int y = 0; y < h; ++y) {
        // Rows lie pitch bytes apart, which can differ from the width because of padding.
        const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
        for (int x = 0; x < w; ++x)
            glyph.coverage.Set(x, y, row[x] * scale);
    }
    return glyph;
}

int GlyphRasterizer::CapHeight() const
{
    if (!m_impl->face)
        return 0;
    // Loaded with the same flags as in Render, so the height agrees with the top that Render
    // reports for an H.
    if (FT_Load_Char(m_impl->face, 'H', FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0)
        return 0;
    return m_impl->face->glyph->bitmap_top;
}

std::string DejaVuPath(const char* fileName)
{
    return std::string("/usr/share/fonts/truetype/dejavu/") + fileName;
}

} // namespace assetgen
