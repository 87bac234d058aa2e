/*
 * Reads bitmaps into a single-frame list and writes uncompressed ones. Loading goes straight
 * through the file: header, optional masks, palette, then pixels, with a running position so that
 * the gap up to the declared pixel offset can be skipped. Pixels come either from the run-length
 * decoder or row by row, and both fill the same image buffer, flipped when the file stores its
 * bottom row first. A file that ends early is reported but still gives a picture, while an
 * unusable header gives null. Saving builds the same layout in reverse.
 */
#include "imaging/CFormatBMP.h"

#include "framework/Log.h"
#include "imaging/BufferedReader.h"
#include "imaging/CFile.h"
#include "imaging/ShortFile.h"
#include "platform/Win32Types.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Nothing else in this file refers to this object: constructing it at program start is what
// registers the format.
CFormatBMP g_formatBMP;

// Builds the little-endian value byte by byte, so p needs no alignment. Each byte is widened
// before its shift, which keeps the top one out of an int's sign bit. The bytes 36 00 00 00 in hex
// give 54.
uint32_t Dword(const BYTE* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint16_t Word(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}
// The inverse of Dword: the casts to BYTE keep the low eight bits of each shifted value.
void PutDword(BYTE* p, uint32_t v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
    p[2] = BYTE(v >> 16);
    p[3] = BYTE(v >> 24);
}

// Run-length decoding of RLE8 (bits 8) and RLE4 (bits 4). Pixels outside
// the picture are dropped; decoding ends at the end mark, the end of the
// file or past the last row; false when it is the end of the file.
bool DecodeRuns(BufferedReader& in, CImageData& image, int bits, bool bottomUp)
{
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    int32_t column = 0;
    int32_t storedRow = 0;
    // Stores one pixel and moves on; at the right edge it does nothing, so overlong runs cannot
    // leave the row. It does not check storedRow, which the main loop keeps below height. With 4
    // bits, even columns take the high half of a byte and odd ones the low half: column 5 is the
    // low half of byte 2.
    auto put = [&](int value) {
        if (column < width) {
            BYTE* row = image.GetRow(bottomUp ? height - 1 - storedRow : storedRow);
            if (bits == 8) {
                row[column] = BYTE(value);
            } else {
                BYTE& b = row[column >> 1];
                b = (column & 1) ? BYTE((b & 0xF0) | (value & 0x0F)) : BYTE((b & 0x0F) | (value << 4));
            }
            ++column;
        }
    };
    while (storedRow < height) {
        int n = in.Byte();
        int v = in.Byte();
        if (n < 0 || v < 0)
            return false;
        if (n > 0) {
            // At 4 bits the two halves of v alternate, high half first: a count of 3 with 0xAB
            // gives A, B, A.
            for (int i = 0; i < n && column < width; ++i)
                put(bits == 8 ? v : ((i & 1) ? (v & 0x0F) : (v >> 4)));
            continue;
        }
        // A zero count makes the second byte a command: 0 ends the row, 1 ends the picture, 2
        // moves the position, and a larger value announces that many literal pixels.
        if (v == 0) {
            column = 0;
            ++storedRow;
        } else if (v == 1) {
            return true;
        } else if (v == 2) {
            int dx = in.Byte();
            int dy = in.Byte();
            if (dx < 0 || dy < 0)
                return false;
            // Column is clamped to width, where put drops pixels until the next row starts. The
            // row may go past the end, because the loop condition is tested again before anything
            // is drawn.
            column = std::min(width, column + dx);
            storedRow += dy;
        } else {
            // At 4 bits two pixels share a byte, and an odd count leaves the last low half unused:
            // v = 5 takes 3 bytes, and the test on i stops the sixth pixel.
            int bytes = bits == 8 ? v : (v + 1) / 2;
            int i = 0;
            for (int b = 0; b < bytes; ++b) {
                int value = in.Byte();
                if (value < 0)
                    return false;
                if (bits == 8) {
                    put(value);
                } else {
                    put(value >> 4);
                    if (++i < v)
                        put(value & 0x0F);
                    ++i;
                }
            }
            // Literal data is padded to an even number of bytes; without this read the next count
            // would be taken from the padding.
            if (bytes & 1)
                in.Byte();
        }
    }
    return true;
}

} // namespace

CFormatBMP::CFormatBMP()
{
    // Registration uses the display name from the virtual GetName, so it belongs in this
    // constructor, where the call already reaches this class's override.
    Register();
}

// Judges by the first two bytes, not by the extension. A file shorter than that is turned down.
bool CFormatBMP::CanLoad(const char* fileName)
{
    CFile file;
    if (!fileName || !file.Open(fileName, CFile::ModeRead))
        return false;
    char magic[2];
    return file.Read(magic, 2) == 2 && magic[0] == 'B' && magic[1] == 'M';
}

bool CFormatBMP::CanSave(const CImageData* image)
{
    if (!image)
        return false;
    int f = image->GetFormat();
    return f == Index8 || f == X1R5G5B5 || f == R8G8B8 || f == X8R8G8B8 || f == Index4 || f == Index1;
}

ImageFrameList* CFormatBMP::LoadFrames(const char* fileName)
{
    CFile file;
    if (!fileName || !file.Open(fileName, CFile::ModeRead))
        return nullptr;
    const uint64_t fileSize = file.GetSize();
    auto in = std::make_unique<BufferedReader>(file);
    BYTE header[54];
    if (in->Read(header, 54) < 54)
        return nullptr;
    const uint32_t pixelOffset = Dword(header + 10);
    const uint32_t infoSize = Dword(header + 14);
    const int32_t width = int32_t(Dword(header + 18));
    const int32_t rawHeight = int32_t(Dword(header + 22));
    const int bits = Word(header + 28);
    const uint32_t compression = Dword(header + 30);
    const uint32_t colorsUsed = Dword(header + 46);

    int format;
    switch (bits) {
    case 1:
        format = Index1;
        break;
    case 4:
        format = Index4;
        break;
    case 8:
        format = Index8;
        break;
    case 16:
        format = X1R5G5B5;
        break;
    case 24:
        format = R8G8B8;
        break;
    case 32:
        format = X8R8G8B8;
        break;
    default:
        Log("CFormatBMP::Load  biBitCount %d not supported yet.\n", bits);
        return nullptr;
    }
    // A negative height marks rows stored top first. It is negated in 64 bits because the lowest
    // 32-bit value has no positive counterpart; the range check below then rejects that one.
    const bool bottomUp = rawHeight >= 0;
    const int64_t height = bottomUp ? int64_t(rawHeight) : -int64_t(rawHeight);
    if (width <= 0 || height <= 0 || height > INT32_MAX)
        return nullptr;

    const bool runs = (bits == 8 && compression == 1) || (bits == 4 && compression == 2);
    if (!runs) {
        // Run-length pictures may describe a large picture in a few bytes;
        // uncompressed ones hold every stored row in the file.
        const int64_t stride = (int64_t(width) * bits + 31) / 32 * 4;
        // The division guards the product against overflow. For 10000 by 10000 at 24 bits the
        // stride is 30000 and declared is 300,000,000, so the file must hold at least 18,750,000
        // bytes.
        const int64_t declared = height > INT64_MAX / stride ? INT64_MAX : stride * height;
        if (declared > kLargePixelData && int64_t(fileSize) < declared / kLeastShareHeld) {
            Log("CFormatBMP::Load  %s declares %lld bytes of pixels but holds %llu bytes.\n", fileName,
                (long long)declared, (unsigned long long)fileSize);
            return nullptr;
        }
    }

    auto image = std::make_unique<CImageData>();
    if (!image->Create(width, int32_t(height), format))
        return nullptr;

    // Counts the bytes consumed so far, starting after the 54 read above. Each later read of masks
    // or palette must add to it, or the skip to pixelOffset lands in the wrong place.
    uint32_t position = 54;
    // Bit-field masks follow a 40-byte header; longer headers carry them
    // inside and are skipped up to their end.
    BYTE masks[12] = {};
    const bool bitFields = bits == 16 && compression == 3;
    if (infoSize > 40 && infoSize < 0x10000) {
        uint32_t extra = infoSize - 40;
        uint32_t inHeader = std::min<uint32_t>(extra, 12);
        in->Read(masks, inHeader);
        in->Skip(extra - inHeader);
        position += extra;
    } else if (bitFields) {
        in->Read(masks, 12);
        position += 12;
    }

    bool complete = true;
    if (FormatIsIndexed(format)) {
        // Only 8-bit files say how many entries they carry. At 1 and 4 bits
        // the palette is complete, unless the file's pixel offset says that
        // the pixels begin before its end.
        const uint32_t full = 1u << bits;
        uint32_t entries = full;
        if (bits == 8 && colorsUsed > full)
            return nullptr; // more colours than indices
        if (bits == 8 && colorsUsed > 0)
            entries = colorsUsed;
        // With 4 bits, position 54 and pixelOffset 86, only (86 - 54) / 4 = 8 entries are read
        // instead of 16. Reading all 16 would swallow the first pixels.
        if (bits < 8 && pixelOffset >= position && pixelOffset < position + 4 * full)
            entries = (pixelOffset - position) / 4;
        CPalette* palette = image->GetPalette();
        BYTE entry[4];
        for (uint32_t i = 0; i < entries; ++i) {
            if (in->Read(entry, 4) < 4) {
                complete = false;
                break;
            }
            // File entries are blue, green, red and an unused byte, while SetColor takes red
            // first.
            palette->SetColor(int32_t(i), entry[2], entry[1], entry[0]);
        }
        position += 4 * entries;
    }
    // Pixels that start further on than the palette's end are found there.
    if (pixelOffset > position)
        in->Skip(pixelOffset - position);

    if (runs) {
        if (!DecodeRuns(*in, *image, bits, bottomUp))
            complete = false;
    } else {
        // The first mask is the red one, and 0xF800 means five red bits at the top, thus 5-6-5.
        // The buffer is made anew in that format before any row is read, and converted afterwards,
        // so callers get X1R5G5B5 for every 16-bit file.
        if (bitFields && Dword(masks) == 0xF800) {
            if (!image->Create(width, int32_t(height), R5G6B5))
                return nullptr;
        }
        const uint32_t rowLength = uint32_t(image->GetRowLength());
        // Stored rows fill up to a multiple of 4 bytes: a row of 9 has 3 bytes of padding, and the
        // outer remainder turns 4 into 0 for a row of 8.
        const uint32_t padding = (4 - rowLength % 4) % 4;
        for (int64_t r = 0; r < height; ++r) {
            BYTE* row = image->GetRow(int32_t(bottomUp ? height - 1 - r : r));
            if (in->Read(row, rowLength) < rowLength) {
                complete = false;
                break; // a short file leaves the rest zero
            }
            in->Skip(padding);
        }
        if (image->GetFormat() == R5G6B5 && !image->ConvertSelfTo(X1R5G5B5))
            return nullptr;
    }
    if (!complete)
        ReportShortFile("CFormatBMP::Load", fileName);
    ImageFrameList* frames = new ImageFrameList();
    frames->AddFrame(image.release());
    return frames;
}

bool CFormatBMP::Save(const char* fileName, const CImageData* image, const CImageData* alpha)
{
    // CanSave also turns down a null image, so this test has to come before image is used, and it
    // runs before the file is opened for writing.
    if (!CanSave(image) || !fileName)
        return false;
    CFile file;
    if (!file.Open(fileName, CFile::ModeWrite))
        return false;

    const int bits = image->GetFormat() == X1R5G5B5 ? 16 : FormatBitsPerPixel(image->GetFormat());
    const CPalette* palette = image->GetPalette();
    uint32_t entries = 0;
    if (bits <= 8 && palette && palette->GetCount() > 0)
        entries = std::min<uint32_t>(uint32_t(palette->GetCount()), 1u << bits);
    // Readers take a whole palette at 1 and 4 bits: a shorter one is padded
    // with black.
    const uint32_t written = entries && bits < 8 ? 1u << bits : entries;
    const uint32_t rowLength = uint32_t(image->GetRowLength());
    const uint32_t padding = (4 - rowLength % 4) % 4;
    const uint32_t pixelOffset = 54 + 4 * written;
    const uint32_t fileSize = pixelOffset + (rowLength + padding) * uint32_t(image->GetHeight());

    BYTE header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    PutDword(header + 2, fileSize);
    PutDword(header + 10, pixelOffset);
    PutDword(header + 14, 40);
    PutDword(header + 18, uint32_t(image->GetWidth()));
    PutDword(header + 22, uint32_t(image->GetHeight()));
    header[26] = 1;
    header[28] = BYTE(bits);
    // A palette shorter than the indices says how long it is.
    if (entries && written < (1u << bits))
        PutDword(header + 46, written);
    file.Write(header, 54);

    if (written) {
        // Zero-filled, which supplies the black entries between entries and written.
        BYTE map[256 * 4] = {};
        for (uint32_t i = 0; i < entries; ++i) {
            map[4 * i] = palette->GetBlue(int32_t(i));
            map[4 * i + 1] = palette->GetGreen(int32_t(i));
            map[4 * i + 2] = palette->GetRed(int32_t(i));
        }
        file.Write(map, int32_t(4 * written));
    }
    const BYTE zeros[4] = {};
    if (image->GetData()) {
        // The header holds a positive height, so the bottom row must go out first.
        for (int32_t y = image->GetHeight() - 1; y >= 0; --y) {
            file.Write(image->GetRow(y), int32_t(rowLength));
            if (padding)
                file.Write(zeros, int32_t(padding));
        }
    }
    file.Flush();
    return true;
}
