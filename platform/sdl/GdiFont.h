// Internal to the platform layer: the built-in GDI text font, generated at
// build time (fontgen/) as 8-bit coverage masks for the Windows-1252 bytes.
#pragma once

#include <cstdint>

namespace platform_detail {

struct GdiFontGlyph {
    int16_t advance; // pen movement in pixels
    int16_t left;    // mask's left edge relative to the pen
    int16_t top;     // mask's top edge above the baseline
    uint16_t width;
    uint16_t height;
    uint32_t offset; // first byte in kGdiFontCoverage
};

extern const GdiFontGlyph kGdiFontGlyphs[256];
extern const uint8_t kGdiFontCoverage[];
extern const uint32_t kGdiFontCoverageSize;
extern const int kGdiFontAscent; // baseline below the line's top
extern const int kGdiFontHeight; // distance between lines

} // namespace platform_detail
