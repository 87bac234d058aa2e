#include "tools/assettool/PictureCommands.h"

#include "tools/assettool/Commands.h"
#include "tools/assettool/Json.h"

#include "imaging/CImageLoader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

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
    if (!picture.frames || !picture.frames->GetImage(0, 0)) {
        error = std::string("the ") + picture.handler->GetName() + " reader cannot read the file";
        return false;
    }
    return true;
}

// Folds the alpha layer into the colour image as an A8R8G8B8 buffer.
bool MergeAlpha(CImageData& image, const CImageData& alpha, std::string& error)
{
    if (!image.ConvertSelfTo(A8R8G8B8)) {
        error = "picture format " + std::to_string(image.GetFormat()) + " cannot take an alpha layer";
        return false;
    }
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
    CFormat* writer = GetImageLoader()->FindFormatByExtension(out);
    if (!writer)
        return Fail(out, "no picture format has this extension");

    Picture picture;
    std::string error;
    if (!ReadPicture(in, picture, error))
        return Fail(in, error);
    CImageData* image = picture.frames->GetImage(0, 0);
    if (const CImageData* alpha = picture.frames->GetAlpha(0, 0); alpha && !MergeAlpha(*image, *alpha, error))
        return Fail(in, error);

    // TGA goes out as 32-bit A8R8G8B8, BMP as 24-bit, IGF as it is.
    const std::string name = writer->GetName();
    int target = image->GetFormat();
    if (name == "TGA Image")
        target = A8R8G8B8;
    else if (name == "BMP Image")
        target = R8G8B8;
    if (!image->ConvertSelfTo(target))
        return Fail(in, "picture format " + std::to_string(image->GetFormat()) + " has no conversion to format " +
                            std::to_string(target));
    if (!writer->CanSave(image))
        return Fail(out, "the " + name + " writer cannot write picture format " + std::to_string(image->GetFormat()));
    if (!writer->Save(out, image, nullptr))
        return Fail(out, "cannot write the file");
    return 0;
}
