// Rasterises glyphs of an outline font file into coverage masks.
#pragma once

#include <memory>
#include <string>

#include "tools/assettool/generate/Raster.h"

namespace assetgen {

struct Glyph {
    Mask coverage;   // anti-aliased ink, 0..1
    int left = 0;    // pen position to the left edge of the mask
    int top = 0;     // baseline to the top row of the mask (up is positive)
    int advance = 0; // pen advance in whole pixels
};

class GlyphRasterizer {
public:
    GlyphRasterizer();
    ~GlyphRasterizer();
    GlyphRasterizer(const GlyphRasterizer&) = delete;
    GlyphRasterizer& operator=(const GlyphRasterizer&) = delete;

    // Opens the font file and selects the pixel size; false with a log line
    // when the file is missing or not a font.
    bool Open(const std::string& path, int pixelSize);
    bool IsOpen() const;

    // The glyph of a character; an empty mask for characters without ink.
    Glyph Render(unsigned char ch) const;
    // Height of capital letters above the baseline, in pixels.
    int CapHeight() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Where the build finds the DejaVu font files.
std::string DejaVuPath(const char* fileName);

} // namespace assetgen
