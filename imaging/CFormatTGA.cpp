/*
 * Reads TGA pictures into a one-frame list and writes pictures out as uncompressed TGA. Loading
 * pulls the 18-byte header, the id field, the colour map and the pixels through one buffered
 * reader in exactly that order, since nothing seeks back; run-length data is unpacked by a helper
 * sharing that reader. Rows are placed by the header's row-order bit, while saving puts the bottom
 * row first. A file that ends after its header still gives a picture, with what is missing left
 * zero and the shortage reported.
 */
#include "imaging/CFormatTGA.h"

#include "framework/Log.h"
#include "imaging/BufferedReader.h"
#include "imaging/CFile.h"
#include "imaging/ShortFile.h"
#include "platform/Win32Types.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// Constructing this object is what registers the handler; nothing else here refers to it.
CFormatTGA g_formatTGA;

// Log lines one file's colour map may cause.
constexpr int kMapLinesPerFile = 16;

// Little-endian and free of alignment needs: the bytes 0x40 0x01 give 0x0140, which is 320.
uint16_t Word(const BYTE* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

// Reads the run-length stream into the picture. Runs continue across rows
// in stored order and are cut at the end of the picture.
// Returns false when the stream ends before the picture is full.
bool DecodeRuns(BufferedReader& in, CImageData& image, int bytesPerPixel, bool topFirst)
{
    const int32_t width = image.GetWidth();
    const int32_t height = image.GetHeight();
    // Counts rows in stream order, not picture order; reaching the height ends every loop below.
    int32_t storedRow = 0;
    int32_t column = 0;
    BYTE* row = image.GetRow(topFirst ? 0 : height - 1);
    BYTE value[4] = {};
    bool ended = false;
    // Steps one pixel and wraps at the row end, which is what lets a run cross rows. After the
    // last row the pointer is left alone, and the loops stop on storedRow before using it again.
    auto advance = [&]() {
        if (++column == width) {
            column = 0;
            ++storedRow;
            if (storedRow < height)
                row = image.GetRow(topFirst ? storedRow : height - 1 - storedRow);
        }
    };
    while (storedRow < height) {
        int header = in.Byte();
        if (header < 0)
            return false; // what is left stays zero
        // The low seven bits hold the count less one: 0x83 repeats one value 4 times, 0x03 is
        // followed by 4 separate pixels.
        int count = (header & 0x7F) + 1;
        if (header & 0x80) {
            // A value cut short is replaced by zero and its run still written. The flag keeps the
            // failure even when this run fills the picture and the loop ends normally.
            if (in.Read(value, uint32_t(bytesPerPixel)) < uint32_t(bytesPerPixel)) {
                memset(value, 0, sizeof value);
                ended = true;
            }
            for (; count > 0 && storedRow < height; --count) {
                memcpy(row + column * bytesPerPixel, value, size_t(bytesPerPixel));
                advance();
            }
        } else {
            for (; count > 0 && storedRow < height; --count) {
                if (in.Read(row + column * bytesPerPixel, uint32_t(bytesPerPixel)) < uint32_t(bytesPerPixel))
                    return false;
                advance();
            }
        }
    }
    return !ended;
}

} // namespace

CFormatTGA::CFormatTGA()
{
    Register();
}

// Content is tried first: a footer signature accepts the file whatever its name. Without one the
// extension decides, as many TGA files carry no footer.
bool CFormatTGA::CanLoad(const char* fileName)
{
    CFile file;
    if (fileName && file.Open(fileName, CFile::ModeRead)) {
        uint64_t size = file.GetSize();
        char footer[26];
        // The signature starts 8 bytes into the 26-byte footer. The size test keeps the seek from
        // going before the start of the file.
        if (size >= 26 && file.Seek(-26, 2) >= 0 && file.Read(footer, 26) == 26 &&
            memcmp(footer + 8, "TRUEVISION-XFILE", 16) == 0)
            return true;
    }
    return HasExtension(fileName, "TGA");
}

bool CFormatTGA::CanSave(const CImageData* image)
{
    if (!image)
        return false;
    int format = image->GetFormat();
    return format == Index8 || format == X1R5G5B5 || format == R8G8B8 || format == X8R8G8B8 || format == A8R8G8B8;
}

ImageFrameList* CFormatTGA::LoadFrames(const char* fileName)
{
    CFile file;
    if (!fileName || !file.Open(fileName, CFile::ModeRead))
        return nullptr;
    auto in = std::make_unique<BufferedReader>(file);
    BYTE header[18];
    if (in->Read(header, 18) < 18)
        return nullptr;
    const int idLength = header[0];
    const int mapType = header[1];
    const int imageType = header[2];
    const int mapFirst = Word(header + 3);
    const int mapLength = Word(header + 5);
    const int mapEntryBits = header[7];
    const int width = Word(header + 12);
    const int height = Word(header + 14);
    int depth = header[16];
    // Bit 5 set means the first stored row is the top one.
    const bool topFirst = (header[17] & 0x20) != 0;
    // 15-bit pixels also take two bytes. Left at 15, depth / 8 would give one byte per pixel
    // further down.
    if (depth == 15)
        depth = 16;

    int format;
    switch (depth) {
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
        format = A8R8G8B8;
        break;
    default:
        return nullptr;
    }
    // Create accepts a zero size, so it is refused here; with a width of zero the column test in
    // DecodeRuns would never match.
    if (width == 0 || height == 0)
        return nullptr;

    auto image = std::make_unique<CImageData>();
    if (!image->Create(width, height, format))
        return nullptr;
    in->Skip(uint32_t(idLength));

    bool complete = true;
    CPalette* palette = image->GetPalette();
    if (depth == 8 && mapType == 1) {
        // Entries past the 256 of the palette are dropped, each with the
        // palette's line, up to kMapLinesPerFile lines for one file.
        int dropped = 0;
        // Every entry is read, even a dropped one, so that the pixels start at the right byte.
        // With mapFirst 250, mapLength 20 and 256 colours, indices 256 to 269 are dropped: 14
        // lines and no summary.
        for (int i = 0; i < mapLength; ++i) {
            BYTE entry[3] = {};
            if (in->Read(entry, 3) < 3)
                complete = false;
            const int index = mapFirst + i;
            // Only an index past the palette raises the count, because the second test is skipped
            // for the others.
            if (index < palette->GetCount() || ++dropped <= kMapLinesPerFile)
                palette->SetColor(index, entry[2], entry[1], entry[0]);
        }
        if (dropped > kMapLinesPerFile)
            Log("CFormatTGA::Load %d more colour map entries past the palette dropped", dropped - kMapLinesPerFile);
    } else {
        // Without a colour map the 8-bit values are grey levels, so the palette becomes an even
        // ramp.
        if (depth == 8) {
            for (int i = 0; i < 256; ++i)
                palette->SetColor(i, BYTE(i), BYTE(i), BYTE(i));
        }
        // A colour map beside a true-colour picture is skipped by its size.
        if (mapType == 1)
            in->Skip(uint32_t(mapLength) * uint32_t((mapEntryBits + 7) / 8));
    }

    const int bytesPerPixel = depth / 8;
    // These three types are run-length encoded; any other type is read as plain rows.
    if (imageType == 9 || imageType == 10 || imageType == 11) {
        if (!DecodeRuns(*in, *image, bytesPerPixel, topFirst))
            complete = false;
    } else {
        const uint32_t rowBytes = uint32_t(width) * uint32_t(bytesPerPixel);
        for (int r = 0; r < height; ++r) {
            if (in->Read(image->GetRow(topFirst ? r : height - 1 - r), rowBytes) < rowBytes) {
                complete = false;
                break; // a short file leaves the rest zero
            }
        }
    }
    if (!complete)
        ReportShortFile("CFormatTGA::Load", fileName);
    // A short picture is still returned; only the report tells it from a full one.
    ImageFrameList* frames = new ImageFrameList();
    frames->AddFrame(image.release());
    return frames;
}

bool CFormatTGA::Save(const char* fileName, const CImageData* image, const CImageData* alpha)
{
    if (!CanSave(image) || !fileName)
        return false;
    CFile file;
    if (!file.Open(fileName, CFile::ModeWrite))
        return false;

    const int format = image->GetFormat();
    const CPalette* palette = image->GetPalette();
    const bool writeMap = format == Index8 && palette && palette->GetCount() > 0;
    int depth;
    switch (format) {
    case Index8:
        depth = 8;
        break;
    case X1R5G5B5:
        depth = 16;
        break;
    case R8G8B8:
        // Alpha is merged for R8G8B8 alone; with the other formats the alpha image is ignored.
        depth = alpha ? 32 : 24;
        break;
    default:
        depth = 32;
        break;
    }
    BYTE header[18] = {};
    header[1] = writeMap ? 1 : 0;
    header[2] = format == Index8 ? 1 : 2;
    if (writeMap) {
        header[5] = 0;
        header[6] = 1; // 256 entries
        header[7] = 24;
    }
    header[9] = 1;
    header[12] = BYTE(image->GetWidth());
    header[13] = BYTE(image->GetWidth() >> 8);
    header[14] = BYTE(image->GetHeight());
    header[15] = BYTE(image->GetHeight() >> 8);
    header[16] = BYTE(depth);
    file.Write(header, 18);

    if (writeMap) {
        BYTE map[768];
        for (int i = 0; i < 256; ++i) {
            // Blue, green, red is the order in which LoadFrames reads the entries back.
            map[3 * i] = palette->GetBlue(i);
            map[3 * i + 1] = palette->GetGreen(i);
            map[3 * i + 2] = palette->GetRed(i);
        }
        file.Write(map, 768);
    }

    // An R8G8B8 picture with an alpha image goes out as 32 bits, the alpha
    // bytes in fourth place.
    std::unique_ptr<CImageData> merged;
    const CImageData* source = image;
    // True only for R8G8B8 with an alpha image, so alpha is not null inside.
    if (depth == 32 && image->GetBitsPerPixel() == 24) {
        merged = std::make_unique<CImageData>(*image);
        if (!merged->ConvertSelfTo(X8R8G8B8))
            return false;
        // The two sizes may differ. Pixels outside the shared area keep the 255 that the
        // conversion put in their fourth byte.
        const int32_t w = std::min(merged->GetWidth(), alpha->GetWidth());
        const int32_t h = std::min(merged->GetHeight(), alpha->GetHeight());
        if (alpha->GetBytesPerPixel() == 1 && alpha->GetData()) {
            for (int32_t y = 0; y < h; ++y) {
                BYTE* d = merged->GetRow(y);
                const BYTE* a = alpha->GetRow(y);
                for (int32_t x = 0; x < w; ++x)
                    d[4 * x + 3] = a[x];
            }
        }
        source = merged.get();
    }
    // Taken from the depth and not from the pitch, so row padding stays out of the file.
    const int32_t rowBytes = source->GetWidth() * (depth / 8);
    if (source->GetData()) {
        // Bottom row first matches header byte 17, which is left at zero.
        for (int32_t y = source->GetHeight() - 1; y >= 0; --y)
            file.Write(source->GetRow(y), rowBytes);
    }
    return true;
}
