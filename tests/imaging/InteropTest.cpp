// Our readers against independent decoders on files made by other encoders
// (tests/data/imaging/make_fixtures.py), and our writers read back by them.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include "imaging/CImageLoader.h"

#include "ImagingTestSupport.h"
#include "platform/Win32Types.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string Fixture(const std::string& name)
{
    // Without VARNEK_TEST_DATA the path is relative, so it resolves only from a working directory
    // that holds tests/data. The null check must come first, because a std::string cannot be built
    // from a null pointer.
    const char* root = getenv("VARNEK_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/imaging/interop/" + name;
}

// A picture as RGBA bytes, with what of it can be compared: X formats carry
// no alpha, and 5-bit channels are compared in their 5 bits, because
// decoders widen them in different ways.
struct Rgba {
    int width = 0;
    int height = 0;
    // Four bytes a pixel in the order R, G, B, A, rows from y = 0 and without padding, so pixel
    // (x, y) starts at (y * width + x) * 4.
    Bytes pixels;
    bool alpha = true;
    bool fiveBit = false;
};

Rgba FromOurs(const CImageData& image, const CImageData* alpha)
{
    Rgba out;
    out.width = image.GetWidth();
    out.height = image.GetHeight();
    const int format = image.GetFormat();
    // Formats that carry no alpha of their own but are listed here are still compared: their alpha
    // stays 255, so the other decoder must report them opaque. Without an alpha image, the X
    // formats drop out of the alpha comparison.
    out.alpha = format == A8R8G8B8 || alpha || FormatIsIndexed(format) || format == R8G8B8;
    out.fiveBit = format == X1R5G5B5;
    const CPalette* palette = image.GetPalette();
    const int bits = FormatBitsPerPixel(format);
    for (int y = 0; y < out.height; ++y) {
        const BYTE* row = image.GetRow(y);
        for (int x = 0; x < out.width; ++x) {
            BYTE r = 0, g = 0, b = 0, a = 255;
            if (FormatIsIndexed(format)) {
                // Pixels below 8 bits are packed with the leftmost in the high bits. With 2 bits
                // and x = 5 the byte is 10 / 8 = 1, the shift 8 - 2 - 2 = 4 and the mask 3.
                int i = bits == 8 ? row[x] : (row[x * bits / 8] >> (8 - bits - (x * bits) % 8)) & ((1 << bits) - 1);
                r = palette->GetRed(i);
                g = palette->GetGreen(i);
                b = palette->GetBlue(i);
            } else if (format == X1R5G5B5) {
                // The low byte comes first. The shift binds tighter than the OR, so only the
                // second byte moves up.
                int p = row[2 * x] | row[2 * x + 1] << 8;
                // The five bits go to the top of the byte and the low three stay zero, so 31
                // becomes 248. ExpectSame shifts them down again.
                r = BYTE(((p >> 10) & 31) << 3);
                g = BYTE(((p >> 5) & 31) << 3);
                b = BYTE((p & 31) << 3);
            } else {
                // Bytes lie as B, G, R and, with four bytes a pixel, a fourth that counts only for
                // A8R8G8B8.
                const int n = format == R8G8B8 ? 3 : 4;
                b = row[n * x];
                g = row[n * x + 1];
                r = row[n * x + 2];
                if (format == A8R8G8B8)
                    a = row[4 * x + 3];
            }
            // A separate alpha image overrides whatever the pixel itself gave. It is read at one
            // byte a pixel and must cover the full width and height.
            if (alpha)
                a = alpha->GetRow(y)[x];
            out.pixels.insert(out.pixels.end(), {r, g, b, a});
        }
    }
    return out;
}

Rgba FromStb(const std::string& path)
{
    Rgba out;
    int channels = 0;
    // The final 4 makes stb_image return RGBA whatever the file holds; channels only receives the
    // file's own count and is not used.
    stbi_uc* data = stbi_load(path.c_str(), &out.width, &out.height, &channels, 4);
    // A failed load is recorded but does not stop here: the caller gets a picture without pixels,
    // which ExpectSame then rejects.
    EXPECT_TRUE(data) << stbi_failure_reason();
    if (data) {
        out.pixels.assign(data, data + size_t(out.width) * out.height * 4);
        stbi_image_free(data);
    }
    return out;
}

// The raw file has no header, so the caller supplies the size. A missing or short file shows up in
// ExpectSame as a wrong byte count.
Rgba FromRaw(const std::string& path, int width, int height)
{
    std::ifstream in(path, std::ios::binary);
    Rgba out;
    out.width = width;
    out.height = height;
    out.pixels.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return out;
}

// Compares every pixel; reports the first difference.
void ExpectSame(const Rgba& ours, const Rgba& theirs)
{
    // The sizes are checked before the loop, since it indexes both buffers with one counter. A
    // failed ASSERT leaves only this function, so the calling test goes on with its next picture.
    ASSERT_EQ(ours.width, theirs.width);
    ASSERT_EQ(ours.height, theirs.height);
    ASSERT_EQ(theirs.pixels.size(), size_t(ours.width) * ours.height * 4);
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        const size_t channel = i % 4;
        if (channel == 3 && !ours.alpha)
            continue;
        int a = ours.pixels[i];
        int b = theirs.pixels[i];
        // Dropping the low three bits makes 248 and 255 both 31, so either way of widening passes.
        // Alpha is still compared in full.
        if (ours.fiveBit && channel < 3) {
            a >>= 3;
            b >>= 3;
        }
        // With a width of 13, i = 57 is pixel 14, reported as 1,1 channel 1.
        ASSERT_EQ(a, b) << "pixel " << i / 4 % ours.width << "," << i / 4 / ours.width << " channel " << channel;
    }
}

struct Fixture_ {
    const char* file;
    const char* handler;
    // The format expected in memory after loading, which can differ from the file's layout: 16-bit
    // grey is expected as Index8 and 565 as X1R5G5B5.
    int format;
};

const Fixture_ kFixtures[] = {
    {"im-tga24-raw.tga", "TGA Image", R8G8B8},
    {"im-tga24-rle.tga", "TGA Image", R8G8B8},
    {"im-tga24-raw-top.tga", "TGA Image", R8G8B8},
    {"im-tga32-raw.tga", "TGA Image", A8R8G8B8},
    {"im-tga32-rle.tga", "TGA Image", A8R8G8B8},
    {"im-tga32-rle-top.tga", "TGA Image", A8R8G8B8},
    {"im-tga8-map-raw.tga", "TGA Image", Index8},
    {"im-tga8-map-rle.tga", "TGA Image", Index8},
    {"im-tga8-map-raw-top.tga", "TGA Image", Index8},
    {"im-tga8-grey-raw.tga", "TGA Image", Index8},
    {"im-tga8-grey-rle.tga", "TGA Image", Index8},
    {"our-tga16-raw.tga", "TGA Image", X1R5G5B5},
    {"our-tga15-rle-top.tga", "TGA Image", X1R5G5B5},
    {"our-tga24-rle-cross.tga", "TGA Image", R8G8B8},
    {"our-tga32-rle-top.tga", "TGA Image", A8R8G8B8},
    {"our-tga8-map-rle-top.tga", "TGA Image", Index8},
    {"our-tga8-grey-run.tga", "TGA Image", Index8},
    {"im-bmp1.bmp", "BMP Image", Index1},
    {"im-bmp4.bmp", "BMP Image", Index4},
    {"im-bmp8.bmp", "BMP Image", Index8},
    {"im-bmp24.bmp", "BMP Image", R8G8B8},
    {"im-bmp32-v5.bmp", "BMP Image", X8R8G8B8},
    {"im-bmp16-565-v5.bmp", "BMP Image", X1R5G5B5},
    {"our-bmp8-short-palette.bmp", "BMP Image", Index8},
    {"our-bmp4-short-palette.bmp", "BMP Image", Index4},
    {"our-bmp8-topdown.bmp", "BMP Image", Index8},
    {"our-bmp1-topdown.bmp", "BMP Image", Index1},
    {"our-bmp24-topdown.bmp", "BMP Image", R8G8B8},
    {"our-bmp16-555.bmp", "BMP Image", X1R5G5B5},
    {"our-bmp16-565.bmp", "BMP Image", X1R5G5B5},
    {"our-bmp32.bmp", "BMP Image", X8R8G8B8},
    {"im-png-grey1.png", "PNG Image", Index1},
    {"im-png-grey2.png", "PNG Image", Index2},
    {"im-png-grey4.png", "PNG Image", Index4},
    {"im-png-grey8.png", "PNG Image", Index8},
    {"im-png-grey16.png", "PNG Image", Index8},
    {"im-png-palette.png", "PNG Image", Index8},
    {"im-png-palette4.png", "PNG Image", Index4},
    {"im-png-palette-trns.png", "PNG Image", R8G8B8},
    {"im-png-rgb8.png", "PNG Image", R8G8B8},
    {"im-png-rgb16.png", "PNG Image", R8G8B8},
    {"im-png-grey-alpha.png", "PNG Image", Index8},
    {"im-png-rgba8.png", "PNG Image", R8G8B8},
    {"im-png-rgba16.png", "PNG Image", R8G8B8},
};

} // namespace

TEST(Interop, EveryVariantDecodesAsStbImageDecodesIt)
{
    for (const Fixture_& f : kFixtures) {
        SCOPED_TRACE(f.file);
        const std::string path = Fixture(f.file);
        CFormat* handler = GetImageLoader()->GetFormat(f.handler);
        ASSERT_TRUE(handler->CanLoad(path.c_str()));
        std::unique_ptr<ImageFrameList> frames(handler->LoadFrames(path.c_str()));
        ASSERT_TRUE(frames);
        const CImageData* image = frames->GetImage(0, 0);
        // The layout is checked on its own because FromOurs turns every format into RGBA and would
        // hide a wrong one.
        ASSERT_EQ(image->GetFormat(), f.format);
        ExpectSame(FromOurs(*image, frames->GetAlpha(0, 0)), FromStb(path));
    }
}

TEST(Interop, RunLengthBitmapsDecodeAsImageMagickDecodesThem)
{
    for (const char* file : {"im-bmp8-rle.bmp", "our-bmp8-rle-delta.bmp", "our-bmp4-rle.bmp"}) {
        SCOPED_TRACE(file);
        std::unique_ptr<CImageData> image(GetImageLoader()->GetFormat("BMP Image")->Load(Fixture(file).c_str()));
        // Each reference dump has to hold 13 * 7 * 4 = 364 bytes.
        ASSERT_TRUE(image);
        ExpectSame(FromOurs(*image, nullptr), FromRaw(Fixture(std::string(file) + ".rgba"), 13, 7));
    }
}

TEST(Interop, WhatOurWritersWriteStbImageReadsBack)
{
    ScratchDir dir;
    int written = 0;
    for (const Fixture_& f : kFixtures) {
        SCOPED_TRACE(f.file);
        std::unique_ptr<ImageFrameList> frames(
            GetImageLoader()->GetFormat(f.handler)->LoadFrames(Fixture(f.file).c_str()));
        ASSERT_TRUE(frames);
        const CImageData* image = frames->GetImage(0, 0);
        const CImageData* alpha = frames->GetAlpha(0, 0);
        for (const char* name : {"TGA Image", "BMP Image"}) {
            CFormat* writer = GetImageLoader()->GetFormat(name);
            // A writer may decline a format, so a picture can pass through one writer, both or
            // neither.
            if (!writer->CanSave(image))
                continue;
            // Only the TGA writer takes an alpha image, and only beside R8G8B8.
            const bool tga = name[0] == 'T';
            // The same pointer goes to Save and to FromOurs. Where alpha is not kept, the expected
            // picture is therefore opaque, as the written file should be.
            const CImageData* kept = tga && image->GetFormat() == R8G8B8 ? alpha : nullptr;
            const std::string out = dir.File(tga ? "out.tga" : "out.bmp");
            ASSERT_TRUE(writer->Save(out.c_str(), image, kept));
            // The reference is the image in memory, not the fixture, so this checks the writer
            // apart from what the reader made of the file.
            ExpectSame(FromOurs(*image, kept), FromStb(out));
            ++written;
        }
    }
    // Keeps the test from passing with hardly any file written, should CanSave start refusing. 44
    // pictures and two writers allow at most 88.
    EXPECT_GT(written, 40);
}
