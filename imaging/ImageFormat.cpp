/*
 * Answers questions about pixel format ids from fixed tables. Unknown ids fall through to 0 or
 * false, so a caller may pass any number. The row length has its own switch and is not derived
 * from the bit count, so a new format needs an entry in both, and one in the palette table if it
 * is indexed.
 */
#include "imaging/ImageFormat.h"

int FormatBitsPerPixel(int format)
{
    switch (format) {
    case Index8:
    case A8:
        return 8;
    case A1R5G5B5:
    case X1R5G5B5:
    case R5G6B5:
    case A4R4G4B4:
        return 16;
    case R8G8B8:
        return 24;
    case X8R8G8B8:
    case A8R8G8B8:
        return 32;
    case Index4:
        return 4;
    case Index1:
        return 1;
    case Index2:
        return 2;
    default:
        return 0;
    }
}

bool FormatHasAlpha(int format)
{
    return format == A1R5G5B5 || format == A8R8G8B8 || format == A8 || format == A4R4G4B4;
}

int64_t FormatRowLength(int format, int64_t width)
{
    if (width <= 0)
        return 0;
    switch (format) {
    case Index8:
    case A8:
        return width;
    case A1R5G5B5:
    case X1R5G5B5:
    case R5G6B5:
    case A4R4G4B4:
        return 2 * width;
    case R8G8B8:
        return 3 * width;
    case X8R8G8B8:
    case A8R8G8B8:
        return 4 * width;
    // The packed formats round up to whole bytes: 5 pixels take 3 bytes in Index4 and 2 in Index2,
    // and 9 pixels take 2 in Index1.
    case Index4:
        return (width + 1) / 2;
    case Index1:
        return (width + 7) / 8;
    case Index2:
        return (width + 3) / 4;
    default:
        return 0;
    }
}

int FormatBytesPerPixel(int format)
{
    int bits = FormatBitsPerPixel(format);
    // 16 bits give 2 and 24 give 3. The 0 for packed formats means the result must be checked
    // before it serves as a divisor.
    return bits >= 8 ? bits / 8 : 0;
}

bool FormatIsIndexed(int format)
{
    return format == Index8 || format == Index4 || format == Index2 || format == Index1;
}

int FormatPaletteSize(int format)
{
    // Two to the power of the bits per pixel, for indexed formats only; A8 has 8 bits but no
    // palette.
    switch (format) {
    case Index8:
        return 256;
    case Index4:
        return 16;
    case Index2:
        return 4;
    case Index1:
        return 2;
    default:
        return 0;
    }
}
