/*
 * Reads and writes the raw IGF layout, in which the first header byte, the kind, decides what
 * follows the pixels. Loading takes the header, creates a buffer from its size and bit depth,
 * reads the pixels in one block and then handles the trailer or palette by kind. Saving writes
 * kind 6 when the image has a palette and kind 1 otherwise. A list with exactly one frame is saved
 * that way too, while other lists go through Animation.
 */
#include "imaging/CFormatIGF.h"

#include "imaging/Animation.h"
#include "imaging/CFile.h"
#include "imaging/ShortFile.h"
#include "platform/Win32Types.h"

#include <cstring>
#include <memory>

namespace {

// Its constructor registers the format at program start; without this object the loader would not
// learn of IGF from this file.
CFormatIGF g_formatIGF;

bool IsKind(int kind)
{
    return kind == 1 || kind == 5 || kind == 6 || kind == 7;
}

// Turns the header's depth into a buffer format. 15 and 16 both mean two bytes per pixel and
// differ only in the width of green, so the depth cannot be replaced by a byte count.
int FormatOfBits(int bits)
{
    switch (bits) {
    case 8:
        return Index8;
    case 15:
        return X1R5G5B5;
    case 16:
        return R5G6B5;
    case 24:
        return R8G8B8;
    case 32:
        return X8R8G8B8;
    default:
        return ImageFormatNone;
    }
}

// Goes the other way for saving, with 0 for formats the file cannot hold, which CanSave and Save
// both test. Two formats share 32, so an A8R8G8B8 image reads back as X8R8G8B8.
int BitsOfFormat(int format)
{
    switch (format) {
    case Index8:
        return 8;
    case X1R5G5B5:
        return 15;
    case R5G6B5:
        return 16;
    case R8G8B8:
        return 24;
    case X8R8G8B8:
    case A8R8G8B8:
        return 32;
    default:
        return 0;
    }
}

} // namespace

CFormatIGF::CFormatIGF()
{
    Register();
}

// Looks only at the first byte. LoadFrames also insists on the extension, so a yes here does not
// guarantee a load.
bool CFormatIGF::CanLoad(const char* fileName)
{
    CFile file;
    if (!fileName || !file.Open(fileName, CFile::ModeRead))
        return false;
    BYTE kind = 0;
    return file.Read(&kind, 1) == 1 && IsKind(kind);
}

bool CFormatIGF::CanSave(const CImageData* image)
{
    return image && BitsOfFormat(image->GetFormat()) != 0;
}

ImageFrameList* CFormatIGF::LoadFrames(const char* fileName)
{
    if (!HasExtension(fileName, "IGF"))
        return nullptr;
    CFile file;
    if (!file.Open(fileName, CFile::ModeRead))
        return nullptr;
    auto image = std::make_unique<CImageData>();
    BYTE header[14] = {};
    if (file.Read(header, 1) < 1)
        return nullptr;
    const int kind = header[0];
    if (IsKind(kind)) {
        if (file.Read(header + 1, 13) < 13)
            return nullptr;
        const int bits = header[1];
        // Sizes are little-endian 16-bit values: the bytes 0x2C and 0x01 give 44 + 256 = 300.
        const int width = header[6] | header[7] << 8;
        const int height = header[8] | header[9] << 8;
        if (width == 0 || height == 0)
            return nullptr;
        if (!image->Create(width, height, FormatOfBits(bits)))
            return nullptr;
        // A short file leaves the rest zero; the whole file is the header,
        // the pixels and, for kinds 6 and 7, a byte and the palette.
        uint64_t expected = 14 + uint64_t(image->GetDataSize());
        // With 100 bytes of pixels and a palette the file should hold 14 + 100 + 769 = 883 bytes.
        // A smaller one is reported, not refused.
        if ((kind == 6 || kind == 7) && image->GetPalette())
            expected += 1 + 768;
        if (file.GetSize() < expected)
            ReportShortFile("CFormatIGF::Load", fileName);
        if (image->GetData())
            file.Read(image->GetData(), image->GetDataSize());
        if (kind == 5) {
            // The trailer is skipped; a length past the end of the file is
            // not a picture of this kind.
            const int64_t length = file.ReadInt();
            const int64_t here = file.Tell();
            // The sum is done in 64 bits, so a huge length cannot wrap around. With 1000 bytes in
            // the file and here at 900, a length of 100 passes and 101 is refused.
            if (file.IsEof() || length < 0 || here < 0 || here + length > int64_t(file.GetSize()))
                return nullptr;
            file.Seek(length, 1);
            image->SetPalette(nullptr);
        } else if (kind == 6 || kind == 7) {
            // Steps over the single byte before the palette; LoadAt reads from the current file
            // position and would otherwise start one byte early.
            file.ReadByte();
            if (CPalette* palette = image->GetPalette())
                palette->LoadAt(file.GetHandle());
        } else {
            // Without a palette block an 8-bit picture reads as a grey ramp.
            image->SetPalette(nullptr);
        }
    }
    ImageFrameList* frames = new ImageFrameList();
    frames->AddFrame(image.release());
    return frames;
}

bool CFormatIGF::Save(const char* fileName, const CImageData* image, const CImageData* alpha)
{
    if (!fileName || !image)
        return false;
    CFile file;
    if (!file.Open(fileName, CFile::ModeWrite))
        return false;
    const int bits = BitsOfFormat(image->GetFormat());
    // The header holds 16-bit sizes.
    if (bits == 0 || image->GetWidth() > 0xFFFF || image->GetHeight() > 0xFFFF)
        return false;
    const CPalette* palette = image->GetPalette();
    const bool withPalette = image->GetFormat() != ImageFormatNone && palette;
    BYTE header[14] = {};
    // The kind must agree with what is written below: 6 makes the reader expect the extra byte and
    // 768 palette bytes, 1 makes it drop the palette.
    header[0] = withPalette ? 6 : 1;
    header[1] = BYTE(bits);
    header[2] = 1;
    header[6] = BYTE(image->GetWidth());
    header[7] = BYTE(image->GetWidth() >> 8);
    header[8] = BYTE(image->GetHeight());
    header[9] = BYTE(image->GetHeight() >> 8);
    file.Write(header, 14);
    // Rows go out at their natural length, which is how the reader takes them.
    if (image->GetData()) {
        // A pitch equal to the row length means there are no gaps between rows, so one write
        // covers them all. Otherwise each row is written alone to keep the gaps out of the file.
        if (image->GetPitch() == image->GetRowLength()) {
            file.Write(image->GetData(), int32_t(image->GetDataSize()));
        } else {
            for (int32_t y = 0; y < image->GetHeight(); ++y)
                file.Write(image->GetRow(y), image->GetRowLength());
        }
    }
    if (withPalette) {
        BYTE block[1 + 768];
        // The byte that LoadFrames skips, followed by 256 entries in red, green, blue order.
        block[0] = 0;
        for (int i = 0; i < 256; ++i) {
            block[1 + 3 * i] = palette->GetRed(i);
            block[2 + 3 * i] = palette->GetGreen(i);
            block[3 + 3 * i] = palette->GetBlue(i);
        }
        file.Write(block, sizeof block);
    }
    return true;
}

bool CFormatIGF::SaveFrames(const char* fileName, ImageFrameList* frames)
{
    if (!fileName || !frames)
        return false;
    // A single frame takes the plain layout, which LoadFrames can read back.
    if (frames->GetFrameCount() == 1)
        return Save(fileName, frames->GetImage(0, 0), nullptr);
    Animation animation(3);
    for (int32_t i = 0; i < frames->GetFrameCount(); ++i) {
        const CImageData* source = frames->GetImage(i, 0);
        if (!source)
            continue; // a frame without a colour image has nothing to write
        Image* image = new Image();
        image->FromImageData(*source);
        // Scales the delay from milliseconds to seconds: 500 becomes 0.5.
        const float seconds = float(double(frames->GetFrame(i)->delay) * 0.001);
        uint32_t value;
        // Add gets the float's bit pattern, not a rounded number: 0.5 is passed as 0x3F000000.
        // Copying the bytes avoids reading a float through an integer pointer.
        memcpy(&value, &seconds, 4);
        animation.Add(image, value);
    }
    animation.Save(fileName);
    return true;
}
