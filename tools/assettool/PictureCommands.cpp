/*
 * Reads a picture through the image loader and either reports its properties or rewrites it in
 * another format. Both uses go through ReadPicture, which picks the handler and insists on a first
 * frame. RunConvert then works on that one image in a fixed order: widen small indices, fold in
 * the alpha layer, convert to the pixel format the writer needs, ask CanSave, save. FitsInFormat
 * checks the size before the steps that may enlarge the buffer. Failures travel up as an error
 * string, which Fail prints before returning exit code 1.
 */
#include "tools/assettool/PictureCommands.h"

#include "platform/Win32Types.h"
#include "tools/assettool/Commands.h"
#include "tools/assettool/Json.h"

#include "imaging/CImageLoader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Owns the loaded frames, so it must outlive the image pointers taken from them. The handler is
// borrowed from the image loader and not freed here.
struct Picture {
    std::unique_ptr<ImageFrameList> frames;
    CFormat* handler = nullptr;
};

bool ReadPicture(const std::string& path, Picture& picture, std::string& error)
{
    picture.handler = GetImageLoader()->FindFormatFor(path.c_str());
    if (!picture.handler) {
        error = "no picture handler accepts the file";
        return false;
    }
    picture.frames.reset(picture.handler->LoadFrames(path.c_str()));
    // A missing frame list and a list without an image at (0, 0) both count as unreadable, so
    // callers may use GetImage(0, 0) without a null check.
    if (!picture.frames || !picture.frames->GetImage(0, 0)) {
        error = std::string("the ") + picture.handler->GetName() + " reader cannot read the file";
        return false;
    }
    return true;
}

// Whether the picture in format fits the size a picture may have; if not,
// the error says so.
bool FitsInFormat(const CImageData& image, int format, std::string& error)
{
    // The int64_t factor makes the product with the height 64 bits wide, so a huge picture is
    // compared by its real size and not by a wrapped one.
    const int64_t bytes = FormatRowLength(format, image.GetWidth()) * int64_t{image.GetHeight()};
    if (bytes <= CImageData::kMaxDataSize)
        return true;
    error = "the picture is too large to convert: " + std::to_string(image.GetWidth()) + " x " +
            std::to_string(image.GetHeight()) + " pixels in format " + std::to_string(format) + " take " +
            std::to_string(bytes) + " bytes, more than the " + std::to_string(CImageData::kMaxDataSize >> 20) +
            " MiB a picture may hold";
    return false;
}

// Pictures of 1, 2 or 4 bits a pixel become Index8 with the same colours
// (a picture without a palette reads as a grey ramp of its indices, as the
// conversions take it); every other conversion starts from there. Other
// formats are left as they are.
bool UnpackIndices(CImageData*& image, std::unique_ptr<CImageData>& unpacked, std::string& error)
{
    const int format = image->GetFormat();
    const int bits = format == Index1 ? 1 : format == Index2 ? 2 : format == Index4 ? 4 : 0;
    if (bits == 0)
        return true;
    if (!FitsInFormat(*image, Index8, error))
        return false;
    auto wide = std::make_unique<CImageData>();
    if (!wide->Create(image->GetWidth(), image->GetHeight(), Index8) || !image->GetData()) {
        error = "picture format " + std::to_string(format) + " cannot be unpacked";
        return false;
    }
    const int perByte = 8 / bits;
    const int mask = (1 << bits) - 1;
    for (int32_t y = 0; y < image->GetHeight(); ++y) {
        const BYTE* from = image->GetRow(y);
        BYTE* to = wide->GetRow(y);
        // The leftmost pixel sits in the highest bits. With 4 bits, x = 0 shifts by 8 - 4 = 4 and
        // takes the high half, x = 1 shifts by 0 and takes the low half. With 1 bit, x = 10 reads
        // byte 1 shifted by 8 - 3 = 5.
        for (int32_t x = 0; x < image->GetWidth(); ++x)
            to[x] = BYTE((from[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask);
    }
    const CPalette* palette = image->GetPalette();
    CPalette* target = wide->GetPalette();
    // At most 2, 4 or 16 entries can be addressed by the unpacked indices. A source palette
    // shorter than that leaves the remaining entries as Create set them.
    const int entries = std::min(1 << bits, target->GetCount());
    for (int i = 0; i < entries; ++i) {
        if (palette && i < palette->GetCount())
            target->SetColor(i, palette->GetRed(i), palette->GetGreen(i), palette->GetBlue(i));
        else if (!palette)
            target->SetColor(i, BYTE(i), BYTE(i), BYTE(i));
    }
    unpacked = std::move(wide);
    // Redirects the caller's pointer to the new buffer, which unpacked owns and must keep alive
    // while image is in use. On the early return for other formats, image still points into the
    // frame list.
    image = unpacked.get();
    return true;
}

// Folds the alpha layer into the colour image as an A8R8G8B8 buffer.
bool MergeAlpha(CImageData& image, const CImageData& alpha, std::string& error)
{
    if (!FitsInFormat(image, A8R8G8B8, error))
        return false;
    // The conversion has to come first: only the 32-bit format has a fourth byte per pixel for the
    // loop below to fill.
    if (!image.ConvertSelfTo(A8R8G8B8)) {
        error = "picture format " + std::to_string(image.GetFormat()) + " cannot take an alpha layer";
        return false;
    }
    // Layers of different size are merged over their common area; pixels outside it keep the alpha
    // that the conversion gave them.
    const int32_t w = std::min(image.GetWidth(), alpha.GetWidth());
    const int32_t h = std::min(image.GetHeight(), alpha.GetHeight());
    for (int32_t y = 0; y < h; ++y) {
        BYTE* d = image.GetRow(y);
        const BYTE* a = alpha.GetRow(y);
        for (int32_t x = 0; x < w; ++x)
            d[4 * x + 3] = a[x];
    }
    return true;
}

int Fail(const char* path, const std::string& error)
{
    fprintf(stderr, "assettool: %s: %s\n", path, error.c_str());
    return 1;
}

} // namespace

bool IsPicture(const std::vector<uint8_t>&, const std::string& path)
{
    // Judges by the path through the loader, so the head bytes that the other probes rely on are
    // not needed.
    return GetImageLoader()->FindFormatFor(path.c_str()) != nullptr;
}

bool DescribePicture(const std::string& path, AssetInfo& info, std::string& error)
{
    Picture picture;
    if (!ReadPicture(path, picture, error))
        return false;
    const CImageData* image = picture.frames->GetImage(0, 0);
    const CPalette* palette = image->GetPalette();
    info.kind = "picture";
    info.Add("handler", JsonString(picture.handler->GetName()));
    info.Add("format", JsonNumber(int64_t{image->GetFormat()}));
    info.Add("width", JsonNumber(int64_t{image->GetWidth()}));
    info.Add("height", JsonNumber(int64_t{image->GetHeight()}));
    info.Add("palette", JsonNumber(int64_t{palette ? palette->GetCount() : 0}));
    info.Add("alpha_layer", picture.frames->GetAlpha(0, 0) ? "true" : "false");
    return true;
}

int RunConvert(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: assettool convert IN OUT\n");
        return 2;
    }
    const char* in = argv[0];
    const char* out = argv[1];
    // Looked up by extension because the output need not exist yet, and before the input is read,
    // so an unusable output name is refused without loading anything.
    CFormat* writer = GetImageLoader()->FindFormatByExtension(out);
    if (!writer)
        return Fail(out, "no picture format has this extension");

    Picture picture;
    std::string error;
    if (!ReadPicture(in, picture, error))
        return Fail(in, error);
    CImageData* image = picture.frames->GetImage(0, 0);
    std::unique_ptr<CImageData> unpacked;
    if (!UnpackIndices(image, unpacked, error))
        return Fail(in, error);
    // Has to follow UnpackIndices, which may replace the image, and precede the choice of target
    // below.
    if (const CImageData* alpha = picture.frames->GetAlpha(0, 0); alpha && !MergeAlpha(*image, *alpha, error))
        return Fail(in, error);

    // TGA goes out as 32-bit A8R8G8B8, BMP as 24-bit, IGF as it is.
    const std::string name = writer->GetName();
    // Read after the merge: a writer with neither name below is given A8R8G8B8 if an alpha layer
    // was folded in, and CanSave decides whether it takes that.
    int target = image->GetFormat();
    if (name == "TGA Image")
        target = A8R8G8B8;
    else if (name == "BMP Image")
        target = R8G8B8;
    if (!FitsInFormat(*image, target, error))
        return Fail(in, error);
    if (!image->ConvertSelfTo(target))
        return Fail(in, "picture format " + std::to_string(image->GetFormat()) + " has no conversion to format " +
                            std::to_string(target));
    if (!writer->CanSave(image))
        return Fail(out, "the " + name + " writer cannot write picture format " + std::to_string(image->GetFormat()));
    if (!writer->Save(out, image, nullptr))
        return Fail(out, "cannot write the file");
    return 0;
}
