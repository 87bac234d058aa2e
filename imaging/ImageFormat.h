/// @file
/// Pixel format ids shared by the whole system, the plug-ins included.
#pragma once

#include <cstdint>

enum ImageFormat : int32_t {
    ImageFormatNone = 0,
    Index8 = 1, ///< palette index, 256 entries
    A1R5G5B5 = 2, ///< bit 15 alpha (1 = opaque)
    X1R5G5B5 = 3, ///< bit 15 unused
    R5G6B5 = 4,
    R8G8B8 = 5, ///< bytes blue, green, red
    X8R8G8B8 = 6, ///< word 0xXXRRGGBB
    A8R8G8B8 = 7, ///< word 0xAARRGGBB
    A8 = 8, ///< alpha only
    A4R4G4B4 = 9,
    ImageFormatInvalid = 10,
    Index4 = 11, ///< two pixels a byte, first in the high nibble
    Index1 = 12, ///< eight pixels a byte, first in the top bit
    Index2 = 13, ///< four pixels a byte; no conversion rule reads or writes it
};

/// Bits of one pixel: 16 for X1R5G5B5, 0 for ids without pixels or unknown.
int FormatBitsPerPixel(int format);
/// True for A1R5G5B5, A8R8G8B8, A8 and A4R4G4B4.
bool FormatHasAlpha(int format);
/// Bytes that width pixels occupy (packed formats round up); 0 for unknown ids.
/// Computed in 64 bits so that no width can overflow it.
int64_t FormatRowLength(int format, int64_t width);
/// Whole bytes per pixel; 0 for the packed formats and unknown ids.
int FormatBytesPerPixel(int format);
/// True for Index8, Index4, Index2 and Index1.
bool FormatIsIndexed(int format);
/// Entries of the palette a buffer of this format is created with (0 for none).
int FormatPaletteSize(int format);
