#include "imaging/CFormatPNG.h"

#include "platform/Win32File.h"

#include <png.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

CFormatPNG g_formatPNG;

// Everything a decode holds, kept in one place so that an error leaving
// through longjmp can release it all.
struct PngRead {
    FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    BYTE* pixels = nullptr;
    png_bytep* rows = nullptr;
    CImageData* image = nullptr;
    CImageData* alpha = nullptr;
    size_t largestBlock = 0;
};

void Release(PngRead& r)
{
    if (r.png)
        png_destroy_read_struct(&r.png, r.info ? &r.info : nullptr, nullptr);
    r.png = nullptr;
    r.info = nullptr;
    free(r.rows);
    r.rows = nullptr;
    free(r.pixels);
    r.pixels = nullptr;
    if (r.file)
        fclose(r.file);
    r.file = nullptr;
}

// libpng reports through these: errors end the decode, warnings are dropped.
[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}
void OnWarning(png_structp, png_const_charp) {}

// libpng's memory goes through these, to note the largest block.
png_voidp Allocate(png_structp png, png_alloc_size_t size)
{
    PngRead* r = static_cast<PngRead*>(png_get_mem_ptr(png));
    if (r)
        r->largestBlock = std::max<size_t>(r->largestBlock, size);
    return malloc(size);
}
void Free(png_structp, png_voidp block)
{
    free(block);
}

void GreyRamp(CPalette* palette, int depth)
{
    const int top = (1 << depth) - 1;
    for (int c = 0; c <= top; ++c)
        palette->SetColor(c, BYTE(c * 255 / top), BYTE(c * 255 / top), BYTE(c * 255 / top));
}

// Runs the decode; false when libpng gave up. Holds no object with a
// destructor, because an error leaves through longjmp.
bool Decode(PngRead& r)
{
    if (setjmp(png_jmpbuf(r.png)))
        return false;
    png_init_io(r.png, r.file);
    png_set_sig_bytes(r.png, 8);
    // Every chunk but IHDR, PLTE, tRNS, IDAT and IEND is skipped unread: the
    // reader uses none of them, and libpng would otherwise take a buffer of
    // the length a text or profile chunk declares before finding the file
    // too short for it.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(r.png, r.info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (depth == 16)
        png_set_strip_16(r.png);
    // Transparency becomes an alpha channel; the same switch expands
    // palette pictures to RGB and grey below 8 bits to 8 bits.
    if (png_get_valid(r.png, r.info, PNG_INFO_tRNS))
        png_set_expand(r.png);
    // Colour samples arrive in the buffer's blue, green, red order.
    png_set_bgr(r.png);
    png_read_update_info(r.png, r.info);
    png_get_IHDR(r.png, r.info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);

    const size_t rowBytes = png_get_rowbytes(r.png, r.info);
    if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX ||
        rowBytes > size_t(CImageData::kMaxDataSize) / height)
        png_error(r.png, "Visual PNG: picture too large");
    const int32_t w = int32_t(width);
    const int32_t h = int32_t(height);
    r.image = new CImageData();
    CImageData& image = *r.image;
    const bool indexed = (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_PALETTE) &&
                         (depth == 1 || depth == 2 || depth == 4 || depth == 8);
    const bool rgb = colorType == PNG_COLOR_TYPE_RGB && depth == 8;
    const bool withAlpha =
        (colorType == PNG_COLOR_TYPE_GRAY_ALPHA || colorType == PNG_COLOR_TYPE_RGB_ALPHA) && depth == 8;
    const bool grey = colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
    int format = ImageFormatNone;
    if (indexed)
        format = depth == 1 ? Index1 : depth == 2 ? Index2 : depth == 4 ? Index4 : Index8;
    else if (rgb)
        format = R8G8B8;
    else if (withAlpha)
        format = grey ? Index8 : R8G8B8;
    if (format != ImageFormatNone && !image.Create(w, h, format))
        png_error(r.png, "Visual PNG: out of memory");

    // Pictures without alpha decode straight into their buffer; the others
    // into a block that is then split into colour and alpha.
    r.rows = static_cast<png_bytep*>(malloc(sizeof(png_bytep) * height));
    if (!r.rows)
        png_error(r.png, "Visual PNG: out of memory");
    const bool direct = (indexed || rgb) && size_t(image.GetRowLength()) == rowBytes;
    if (!direct) {
        r.pixels = static_cast<BYTE*>(malloc(rowBytes * height));
        if (!r.pixels)
            png_error(r.png, "Visual PNG: out of memory");
    }
    for (png_uint_32 y = 0; y < height; ++y)
        r.rows[y] = direct ? image.GetRow(int32_t(y)) : r.pixels + y * rowBytes;
    png_read_image(r.png, r.rows);
    free(r.rows);
    r.rows = nullptr;
    png_read_end(r.png, nullptr);
    fclose(r.file);
    r.file = nullptr;

    if (indexed) {
        if (colorType == PNG_COLOR_TYPE_GRAY) {
            GreyRamp(image.GetPalette(), depth);
        } else {
            png_colorp entries = nullptr;
            int count = 0;
            if (png_get_PLTE(r.png, r.info, &entries, &count) && entries) {
                count = std::min(count, image.GetPalette()->GetCount());
                for (int i = 0; i < count; ++i)
                    image.GetPalette()->SetColor(i, entries[i].red, entries[i].green, entries[i].blue);
            }
        }
    } else if (withAlpha) {
        r.alpha = new CImageData();
        if (!r.alpha->Create(w, h, Index8))
            return false;
        if (grey) {
            for (int c = 0; c < 256; ++c)
                image.GetPalette()->SetColor(c, BYTE(c), BYTE(c), BYTE(c));
        }
        for (int32_t y = 0; y < h; ++y) {
            const BYTE* s = r.pixels + size_t(y) * rowBytes;
            BYTE* d = image.GetRow(y);
            BYTE* a = r.alpha->GetRow(y);
            if (grey) {
                for (int32_t x = 0; x < w; ++x, s += 2) {
                    d[x] = s[0];
                    a[x] = s[1];
                }
            } else {
                for (int32_t x = 0; x < w; ++x, s += 4, d += 3) {
                    d[0] = s[0];
                    d[1] = s[1];
                    d[2] = s[2];
                    a[x] = s[3];
                }
            }
        }
    }
    // Any other kind gives an empty buffer.
    return true;
}

} // namespace

CFormatPNG::CFormatPNG()
{
    Register();
}

bool CFormatPNG::CanLoad(const char* fileName)
{
    return HasExtension(fileName, "PNG");
}

ImageFrameList* CFormatPNG::LoadFrames(const char* fileName)
{
    m_largestDecoderBlock = 0;
    if (!HasExtension(fileName, "PNG"))
        return nullptr;
    char path[4096];
    PlatformPathFromName(fileName, path, sizeof path);
    PngRead r;
    r.file = fopen(path, "rb");
    if (!r.file)
        return nullptr;
    png_byte signature[8];
    if (fread(signature, 1, 8, r.file) != 8 || png_sig_cmp(signature, 0, 8) != 0) {
        Release(r);
        return nullptr;
    }
    r.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning, &r, Allocate, Free);
    if (r.png)
        r.info = png_create_info_struct(r.png);
    if (!r.png || !r.info) {
        Release(r);
        return nullptr;
    }
    const bool ok = Decode(r);
    Release(r);
    m_largestDecoderBlock = r.largestBlock;
    if (!ok) {
        delete r.image;
        delete r.alpha;
        return nullptr;
    }
    ImageFrameList* frames = new ImageFrameList();
    frames->AddFrame(r.image, r.alpha);
    return frames;
}
