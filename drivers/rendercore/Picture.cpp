/*
 * Turns image files and decoded images into the renderers' Picture, packed 32-bit ARGB rows, and
 * writes such rows back out as a TGA screenshot. LoadPicture finds a format handler for the path,
 * decodes the first frame and passes it with its alpha picture to PictureFromImage, which converts
 * the colours, merges the alpha and applies the colour key. The remaining helpers fill a Texture
 * record from a Picture and turn a picture's brightness into alpha. Failures to load or convert
 * are logged under the caller's name in `who`.
 */
#include "drivers/rendercore/Picture.h"

#include "drivers/PluginPath.h"
#include "framework/IEnvironment.h"
#include "framework/Log.h"
#include "framework/plugins/Texture.h"
#include "imaging/CImageData.h"
#include "imaging/CImageLoader.h"
#include "platform/Win32Types.h"

#include <cstring>
#include <memory>

namespace {

// The alpha picture as one byte per pixel: as it is when it has one byte a
// pixel (PNG pictures hand theirs over as an 8-bit buffer without a palette,
// whose bytes are the alpha values), else converted into `converted`. Null
// when it cannot be.
const CImageData* AlphaBytes(const CImageData& alpha, std::unique_ptr<CImageData>& converted)
{
    // The result points either at `alpha` itself or into `converted`, so both must outlive its
    // use.
    if (alpha.GetFormat() == Index8 || alpha.GetFormat() == A8)
        return &alpha;
    converted = std::make_unique<CImageData>(alpha);
    if (!converted->ConvertSelfTo(A8) || converted->GetFormat() != A8)
        return nullptr;
    return converted.get();
}

} // namespace

CImageLoader* FindImageLoader(IEnvironment* environment)
{
    // A loader offered by the environment comes before the global one. The cast relies on the
    // service of that name being a CImageLoader.
    IService* service = environment ? environment->GetService("ImageLoader") : nullptr;
    if (service)
        return static_cast<CImageLoader*>(service);
    return GetImageLoader();
}

bool PictureFromImage(const CImageData* image, const CImageData* alpha, uint32_t colourKey, Picture& out,
                      const char* who)
{
    // Both failure exits come before the first write to `out`, so a refused image leaves it
    // unchanged.
    if (!image || image->GetWidth() <= 0 || image->GetHeight() <= 0 || !image->GetData()) {
        LogError("%s: empty picture", who);
        return false;
    }
    // ConvertSelfTo works in place, so the caller's image is spared by converting a copy.
    CImageData pixels(*image);
    const int sourceFormat = image->GetFormat();
    // Some formats reach A8R8G8B8 only through another one.
    const bool converted = pixels.ConvertSelfTo(A8R8G8B8) ||
                           (pixels.ConvertSelfTo(X8R8G8B8) && pixels.ConvertSelfTo(A8R8G8B8)) ||
                           (pixels.ConvertSelfTo(X1R5G5B5) && pixels.ConvertSelfTo(A8R8G8B8));
    if (!converted || pixels.GetFormat() != A8R8G8B8) {
        LogError("%s: pictures of format %d cannot become textures", who, sourceFormat);
        return false;
    }
    out.width = pixels.GetWidth();
    out.height = pixels.GetHeight();
    out.pixels.resize(static_cast<size_t>(out.width) * out.height);
    // Rows are fetched one by one through GetRow, so the result is packed however the image spaces
    // its rows.
    for (int y = 0; y < out.height; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * out.width], pixels.GetRow(y), out.width * 4u);

    // Asked of the source format, because after the conversion every picture is A8R8G8B8 and would
    // seem to have alpha.
    out.hasAlpha = FormatHasAlpha(sourceFormat);
    std::unique_ptr<CImageData> alphaCopy;
    // An alpha picture of another size, or one that cannot be converted, is ignored without
    // failing, and the image keeps its own alpha.
    const CImageData* coverage =
        alpha && alpha->GetWidth() == out.width && alpha->GetHeight() == out.height && alpha->GetData()
            ? AlphaBytes(*alpha, alphaCopy)
            : nullptr;
    if (coverage) {
        for (int y = 0; y < out.height; ++y) {
            const BYTE* row = coverage->GetRow(y);
            uint32_t* texels = &out.pixels[static_cast<size_t>(y) * out.width];
            for (int x = 0; x < out.width; ++x)
                texels[x] = (texels[x] & 0x00FFFFFFu) | (uint32_t(row[x]) << 24);
        }
        out.hasAlpha = true;
    }
    // A key of 0 means no key, so keying on black needs a non-zero top byte, such as 0xFF000000.
    // The top byte is otherwise ignored: key 0x00FF00FF turns texel 0xFFFF00FF into 0x00FF00FF.
    // Running after the alpha merge, the key wins over the alpha picture.
    if (colourKey != 0) {
        const uint32_t key = colourKey & 0x00FFFFFFu;
        for (uint32_t& p : out.pixels)
            if ((p & 0x00FFFFFFu) == key)
                p &= 0x00FFFFFFu;
        out.hasAlpha = true;
    }
    return true;
}

bool LoadPicture(IEnvironment* environment, const char* path, uint32_t colourKey, Picture& out, const char* who)
{
    const std::string full = ResolvePluginPath(path);
    CImageLoader* loader = FindImageLoader(environment);
    CFormat* handler = loader ? loader->FindFormatFor(full.c_str()) : nullptr;
    if (!handler) {
        LogError("%s: no picture format reads %s", who, full.c_str());
        return false;
    }
    // The list is owned here and freed on return, after PictureFromImage has copied the pixels
    // out.
    std::unique_ptr<ImageFrameList> frames(handler->LoadFrames(full.c_str()));
    const CImageData* image = frames ? frames->GetImage(0, 0) : nullptr;
    if (!image) {
        LogError("%s: cannot read the picture %s", who, full.c_str());
        return false;
    }
    return PictureFromImage(image, frames->GetAlpha(0, 0), colourKey, out, who);
}

void DescribeTexture(Texture& record, uint32_t tag, const Picture& picture)
{
    // Clearing the whole record first leaves the fields not set below at zero.
    std::memset(&record, 0, sizeof(Texture));
    record.rendererTag = tag;
    record.format = picture.hasAlpha ? A8R8G8B8 : X8R8G8B8;
    record.width = picture.width;
    record.height = picture.height;
}

void CoverageToAlpha(Picture& picture)
{
    for (uint32_t& p : picture.pixels) {
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        // The weights add up to 256, so white stays 255 after the shift. Pure red at alpha 128
        // gives 255 * 77 >> 8 = 76, then 76 * 128 / 255 = 38, and the texel becomes 0x26FFFFFF:
        // white, with the brightness held in alpha alone.
        uint32_t lum = (r * 77 + g * 150 + b * 29) >> 8;
        if (picture.hasAlpha)
            lum = lum * (p >> 24) / 255;
        p = (lum << 24) | 0x00FFFFFFu;
    }
}

bool SaveScreenshot(IEnvironment* environment, const char* path, const uint32_t* argb, int width, int height,
                    const char* who)
{
    // `argb` must hold width * height pixels, top row first and without gaps between rows.
    CImageData image;
    if (!image.Create(width, height, A8R8G8B8))
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.GetRow(y), argb + static_cast<size_t>(y) * width, width * 4u);
    CImageLoader* loader = FindImageLoader(environment);
    CFormat* tga = loader ? loader->GetFormat("TGA Image") : nullptr;
    const std::string full = ResolvePluginPath(path);
    // A missing TGA handler and a failed write share this exit and its log line.
    if (!tga || !tga->Save(full.c_str(), &image, nullptr)) {
        LogError("%s::SaveScreenshot cannot write %s", who, full.c_str());
        return false;
    }
    Log("%s: screenshot %s", who, full.c_str());
    return true;
}
