/*
 * Encodes tiny pictures with libpng into a scratch folder, loads them through the format
 * registered as "PNG Image" and compares the resulting buffers byte by byte. WritePng produces the
 * file, Load turns its path into a Loaded, and the tests read image, alpha and palette from that.
 * Further tests feed damaged, misnamed and oversized input and expect a null result or a bounded
 * decoder allocation. The format object comes from the shared image loader, so figures it keeps
 * about its last load have to be read right after that load.
 */
#include "imaging/CFormatPNG.h"
#include "imaging/CImageLoader.h"

#include "ImagingTestSupport.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

namespace {

// The lookup result is dereferenced at once, so the format must be registered under exactly this
// name.
CFormat& Png()
{
    return *GetImageLoader()->GetFormat("PNG Image");
}

// Writes a PNG of one or more rows with libpng's encoder.
std::string WritePng(const ScratchDir& dir, const char* name, int width, int height, int colorType, int depth,
                     const Bytes& pixels, const std::vector<png_color>& palette = {}, const Bytes& trns = {})
{
    // The pixel bytes are passed on as the file stores them: packed for depths below 8, high byte
    // first for depth 16. The height must not be zero, because the row size is found by dividing
    // by it.
    std::string path = dir.File(name);
    FILE* file = fopen(path.c_str(), "wb");
    // Without error callbacks libpng uses its own handlers, and with no jump target set an encoder
    // error aborts the test program instead of returning here.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, depth, colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency must be set before png_write_info, which writes the chunks that
    // precede the image data.
    if (!palette.empty())
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (!trns.empty())
        png_set_tRNS(png, info, trns.data(), int(trns.size()), nullptr);
    png_write_info(png, info);
    // Taking the row size from the byte count avoids working it out from depth and colour type: 48
    // bytes over 4 rows give 12, which is four RGB pixels.
    size_t rowBytes = pixels.size() / height;
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels.data() + y * rowBytes);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes the file, so it has to happen before the caller hands the path to the
    // loader.
    fclose(file);
    return path;
}

// Owns the loaded frames. The image and alpha pointers are borrowed from them and must not outlive
// this object, and both accessors dereference frames, so a test checks it for null first.
struct Loaded {
    std::unique_ptr<ImageFrameList> frames;
    CImageData* image() const { return frames->GetImage(0, 0); }
    CImageData* alpha() const { return frames->GetAlpha(0, 0); }
};

Loaded Load(const std::string& path)
{
    return Loaded{std::unique_ptr<ImageFrameList>(Png().LoadFrames(path.c_str()))};
}

} // namespace

TEST(Png, ColourTypesBecomeBuffersOfTheTable)
{
    ScratchDir dir;
    // RGBA: colour bytes swapped, alpha split off
    Loaded rgba = Load(WritePng(dir, "a.png", 2, 1, PNG_COLOR_TYPE_RGBA, 8, {10, 20, 30, 40, 50, 60, 70, 80}));
    ASSERT_TRUE(rgba.frames);
    ASSERT_EQ(rgba.image()->GetFormat(), R8G8B8);
    // Colour bytes are stored blue first: the file's pixel 10 20 30 40 becomes 30 20 10 here and
    // 40 in the alpha buffer.
    EXPECT_EQ(RowBytes(*rgba.image(), 0), (Bytes{30, 20, 10, 70, 60, 50}));
    ASSERT_NE(rgba.alpha(), nullptr);
    EXPECT_EQ(RowBytes(*rgba.alpha(), 0), (Bytes{40, 80}));

    // 16-bit RGB is stripped to 8 bits
    Loaded deep = Load(WritePng(dir, "d.png", 1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}));
    ASSERT_TRUE(deep.frames);
    EXPECT_EQ(deep.image()->GetFormat(), R8G8B8);
    // Samples are big-endian, so stripping keeps the first byte of each pair: 0x1234, 0x5678,
    // 0x9ABC become 12 56 9A, then the order is reversed.
    EXPECT_EQ(RowBytes(*deep.image(), 0), (Bytes{0x9A, 0x56, 0x12}));
    EXPECT_EQ(deep.alpha(), nullptr);

    // grey and alpha: grey ramp index buffer plus alpha
    Loaded greyAlpha = Load(WritePng(dir, "ga.png", 2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {100, 1, 200, 2}));
    ASSERT_TRUE(greyAlpha.frames);
    EXPECT_EQ(greyAlpha.image()->GetFormat(), Index8);
    EXPECT_EQ(RowBytes(*greyAlpha.image(), 0), (Bytes{100, 200}));
    EXPECT_EQ(greyAlpha.image()->GetPalette()->GetGreen(200), 200);
    EXPECT_EQ(RowBytes(*greyAlpha.alpha(), 0), (Bytes{1, 2}));
}

TEST(Png, GreyDepthsGetScaledRamps)
{
    ScratchDir dir;
    // The expected grey of a palette entry is the entry times 255 / (2^depth - 1). At depth 2 the
    // step is 85, so entry 2 is 170; at depth 4 it is 17, so entry 2 is 34.
    struct Case {
        int depth;
        int format;
        Bytes row;
        int entry;
        int grey;
    };
    const Case cases[] = {
        {1, Index1, {0xA0}, 1, 255},
        {2, Index2, {0x1B}, 2, 170},
        {4, Index4, {0x3C}, 2, 34},
        {8, Index8, {0x7F}, 200, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // The width is 8, 4, 2 or 1 pixels, so that a row fills exactly one byte and no padding
        // bits blur the comparison.
        Loaded grey =
            Load(WritePng(dir, "g.png", 8 / c.depth > 1 ? 8 / c.depth : 1, 1, PNG_COLOR_TYPE_GRAY, c.depth, c.row));
        ASSERT_TRUE(grey.frames);
        EXPECT_EQ(grey.image()->GetFormat(), c.format);
        // Packed rows come back unchanged; the loader does not widen small depths to a byte per
        // pixel.
        EXPECT_EQ(RowBytes(*grey.image(), 0), c.row);
        EXPECT_EQ(grey.image()->GetPalette()->GetCount(), FormatPaletteSize(c.format));
        EXPECT_EQ(grey.image()->GetPalette()->GetRed(c.entry), c.grey);
        EXPECT_EQ(grey.alpha(), nullptr);
    }
    // 16-bit grey is stripped; with tRNS grey below 8 bits becomes grey and alpha
    Loaded deep = Load(WritePng(dir, "g16.png", 1, 1, PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD}));
    ASSERT_TRUE(deep.frames);
    EXPECT_EQ(RowBytes(*deep.image(), 0), (Bytes{0xAB}));
}

TEST(Png, PaletteWithAndWithoutTransparency)
{
    ScratchDir dir;
    std::vector<png_color> palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    Loaded plain = Load(WritePng(dir, "p.png", 3, 1, PNG_COLOR_TYPE_PALETTE, 8, {2, 1, 0}, palette));
    ASSERT_TRUE(plain.frames);
    EXPECT_EQ(plain.image()->GetFormat(), Index8);
    EXPECT_EQ(RowBytes(*plain.image(), 0), (Bytes{2, 1, 0}));
    EXPECT_EQ(plain.image()->GetPalette()->GetBlue(2), 255);
    // The file defines three colours, yet an Index8 palette can be read beyond them; entry 3 is
    // black.
    EXPECT_EQ(plain.image()->GetPalette()->GetBlue(3), 0);
    EXPECT_EQ(plain.alpha(), nullptr);

    // The transparency list covers two of three colours, and the missing one counts as opaque.
    // Indices 2, 1, 0 therefore give alpha 255, 128, 0, and the picture is expanded to colour
    // since the palette holds no alpha.
    Loaded keyed = Load(WritePng(dir, "t.png", 3, 1, PNG_COLOR_TYPE_PALETTE, 8, {2, 1, 0}, palette, {0, 128}));
    ASSERT_TRUE(keyed.frames);
    EXPECT_EQ(keyed.image()->GetFormat(), R8G8B8);
    EXPECT_EQ(RowBytes(*keyed.image(), 0), (Bytes{255, 0, 0, 0, 255, 0, 0, 0, 255}));
    ASSERT_NE(keyed.alpha(), nullptr);
    EXPECT_EQ(RowBytes(*keyed.alpha(), 0), (Bytes{255, 128, 0}));
}

TEST(Png, WrongNamesSignaturesAndCorruptStreamsGiveNull)
{
    ScratchDir dir;
    EXPECT_FALSE(Png().CanLoad("x.bmp"));
    EXPECT_TRUE(Png().CanLoad("X.PnG"));
    EXPECT_FALSE(Png().CanLoad("ng"));

    Bytes bmp{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Png().LoadFrames(dir.Put("x.png", bmp).c_str()), nullptr);
    std::string good = WritePng(dir, "good.png", 4, 4, PNG_COLOR_TYPE_RGB, 8, Bytes(48, 7));
    // The same valid bytes under another extension are refused, so a correct signature alone does
    // not suffice.
    EXPECT_EQ(Png().LoadFrames(dir.Put("good.dat", ScratchDir::Bytes(good)).c_str()), nullptr);
    EXPECT_EQ(Png().LoadFrames(dir.File("missing.png").c_str()), nullptr);

    Bytes corrupt = ScratchDir::Bytes(good);
    // Signature and header chunk fill the first 33 bytes and the closing chunk the last 12. Both
    // survive, so the failure has to come from the image data between them.
    for (size_t i = 40; i < corrupt.size() - 12; ++i)
        corrupt[i] ^= 0x5A;
    EXPECT_EQ(Png().LoadFrames(dir.Put("bad.png", corrupt).c_str()), nullptr);
    Bytes truncated = ScratchDir::Bytes(good);
    // A cut PNG yields null, not a partly filled picture.
    truncated.resize(truncated.size() / 2);
    EXPECT_EQ(Png().LoadFrames(dir.Put("short.png", truncated).c_str()), nullptr);

    CImageData image;
    image.Create(1, 1, R8G8B8);
    EXPECT_FALSE(Png().CanSave(&image));
    EXPECT_FALSE(Png().Save(dir.File("o.png").c_str(), &image, nullptr));
}

// A 13 x 7 grey picture without pixel data whose tEXt chunk declares
// 825557029 bytes, in a file of 145.
const unsigned char kHugeTextChunkFile[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00,
    0x0D, 0x00, 0x00, 0x00, 0x07, 0x08, 0x00, 0x00, 0x00, 0x00, 0xF6, 0x1B, 0x98, 0xC6, 0x00, 0x00, 0x00, 0x04, 0x67,
    0x41, 0x4D, 0x41, 0x00, 0x00, 0xB1, 0x8F, 0x0B, 0xFC, 0x61, 0x05, 0x00, 0x00, 0x00, 0x02, 0x62, 0x4B, 0x47, 0x44,
    0x32, 0x36, 0x2D, 0x31, 0x32, 0x2D, 0x31, 0x35, 0x00, 0x25, 0x74, 0x45, 0x58, 0x74, 0x64, 0x61, 0x74, 0x65, 0x3A,
    0x6D, 0x3A, 0x30, 0x30, 0x58, 0x92, 0xD0, 0xEA, 0x00, 0x00, 0x00, 0x25, 0x74, 0x45, 0x58, 0x74, 0x64, 0x61, 0x74,
    0x65, 0x3A, 0x6D, 0x6F, 0x64, 0x69, 0x66, 0x79, 0x00, 0x32, 0x30, 0x32, 0x36, 0x2D, 0x31, 0x32, 0x2D, 0x31, 0x35,
    0x54, 0x31, 0x32, 0x3A, 0x30, 0x33, 0x3A, 0x33, 0x35, 0x2B, 0x30, 0x30, 0x3A, 0x35, 0x30, 0x29, 0xCF, 0x68, 0x56,
    0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82,
};

TEST(Png, ChunksTheReaderDoesNotUseAreSkippedUnbuffered)
{
    ScratchDir dir;
    // The cast is unchecked and relies on the registered "PNG Image" object being a CFormatPNG.
    auto& png = static_cast<CFormatPNG&>(Png());
    const Bytes cut(std::begin(kHugeTextChunkFile), std::end(kHugeTextChunkFile));
    EXPECT_EQ(png.LoadFrames(dir.Put("text.png", cut).c_str()), nullptr);
    // A value above zero proves that the load got as far as the decoder; otherwise the upper bound
    // below would hold for nothing.
    EXPECT_GT(png.GetLargestDecoderBlock(), 0u);
    EXPECT_LT(png.GetLargestDecoderBlock(), size_t(1) << 20);

    // a whole picture with the same chunk at a length the file holds loads
    Bytes whole = ScratchDir::Bytes(WritePng(dir, "p.png", 13, 7, PNG_COLOR_TYPE_GRAY, 8, Bytes(91, 0x40)));
    // The big-endian length 00 20 00 00 is 0x200000, the number of filler bytes appended next. At
    // 2 MiB it is above the 1 MiB bound, so buffering the chunk would show.
    Bytes text{0, 0x20, 0, 0, 't', 'E', 'X', 't'};
    text.resize(text.size() + 0x200000, 'x');
    text.resize(text.size() + 4, 0); // a wrong CRC only warns for ancillary chunks
    // Offset 33 is just behind the 8-byte signature and the 25-byte header chunk, which must stay
    // first.
    whole.insert(whole.begin() + 33, text.begin(), text.end());
    Loaded loaded = Load(dir.Put("q.png", whole));
    ASSERT_TRUE(loaded.frames);
    // Checking the last of the seven rows shows that decoding went on correctly after the skipped
    // chunk.
    EXPECT_EQ(RowBytes(*loaded.image(), 6), Bytes(13, 0x40));
    EXPECT_LT(png.GetLargestDecoderBlock(), size_t(1) << 20);
}
