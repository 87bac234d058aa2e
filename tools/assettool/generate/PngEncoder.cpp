/*
 * Packs a picture's ARGB pixels into rows of bytes and lets libpng compress them into a byte
 * vector in memory. EncodePng owns the libpng structs, the row buffer and the output, while
 * WriteRows makes the calls that may fail. libpng hands finished bytes to AppendBytes, which finds
 * the output vector through the io pointer. A failure comes back as false, after which the structs
 * are still freed and the output is emptied.
 */
#include "tools/assettool/generate/PngEncoder.h"

#include <png.h>

#include "framework/Log.h"

namespace assetgen {

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Needed although it does nothing: given a null flush callback, libpng falls back to its own,
// which treats the io pointer as a FILE.
void NoFlush(png_structp) {}

// libpng reports errors by a long jump back here; nothing in this frame needs
// unwinding, which is why it is kept apart from the caller.
__attribute__((noinline)) bool WriteRows(png_structp png, png_infop info, std::vector<uint8_t>* out, png_uint_32 width,
                                         png_uint_32 height, int colourType, png_bytepp rows)
{
    // Must run before the other libpng calls here: an error in any of them returns to this point
    // with a non-zero value.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    return true;
}

} // namespace

std::vector<uint8_t> EncodePng(const Raster& picture, bool withAlpha)
{
    std::vector<uint8_t> out;
    // PNG has no empty pictures, and the row code below needs at least one pixel.
    if (picture.Width() <= 0 || picture.Height() <= 0)
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        LogError("EncodePng: out of memory");
        return out;
    }
    const int channels = withAlpha ? 4 : 3;
    // The cast comes first so that the product is formed in size_t and not in int.
    std::vector<uint8_t> rows(static_cast<size_t>(picture.Width()) * picture.Height() * channels);
    std::vector<png_bytep> rowPointers(picture.Height());
    for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* row = &rows[static_cast<size_t>(y) * picture.Width() * channels];
        rowPointers[y] = row;
        for (int x = 0; x < picture.Width(); ++x) {
            uint32_t px = picture.Get(x, y);
            // Pixels are 0xAARRGGBB and PNG wants red first; each cast keeps the low 8 bits.
            // 0xFF336699 becomes 33 66 99, followed by FF with alpha.
            row[x * channels + 0] = static_cast<uint8_t>(px >> 16);
            row[x * channels + 1] = static_cast<uint8_t>(px >> 8);
            row[x * channels + 2] = static_cast<uint8_t>(px);
            if (withAlpha)
                row[x * channels + 3] = static_cast<uint8_t>(px >> 24);
        }
    }
    bool written = WriteRows(png, info, &out, static_cast<png_uint_32>(picture.Width()),
                             static_cast<png_uint_32>(picture.Height()),
                             withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, rowPointers.data());
    png_destroy_write_struct(&png, &info);
    if (!written) {
        LogError("EncodePng: the picture could not be encoded");
        // An error can strike after part of the file was appended, so the fragment is dropped.
        out.clear();
    }
    return out;
}

} // namespace assetgen
