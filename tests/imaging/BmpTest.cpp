/*
 * Builds small BMP files byte by byte, loads them through the registered handler and compares the
 * resulting rows, palettes and formats. Header and PutPalette write the front of a file, the test
 * appends the pixel bytes, and LoadBytes stores the result and loads it. Damaged and oversized
 * files are included, some of which must be refused and others loaded with the rest left zero. The
 * last test goes the other way, saving pictures and loading them again.
 */
#include "imaging/CFormatBMP.h"
#include "imaging/CImageLoader.h"
#include "platform/Win32Types.h"

#include "ImagingTestSupport.h"
#include "framework/LogCapture.h"

#include <gtest/gtest.h>

namespace {

CFormat& Bmp()
{
    return *GetImageLoader()->GetFormat("BMP Image");
}

// The 54 header bytes; the pixel offset is left 0, as the reader reads on
// in sequence.
Bytes Header(int32_t width, int32_t height, int bits, uint32_t compression = 0, uint32_t colorsUsed = 0,
             uint32_t pixelOffset = 0)
{
    // The fields follow in file order. The file size and the picture size are written as 0, so the
    // pictures that load here show that the reader does not rely on them.
    Bytes b{'B', 'M'};
    Put32(b, 0);
    Put32(b, 0);
    Put32(b, pixelOffset);
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height));
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    for (int i = 0; i < 3; ++i)
        Put32(b, 0);
    Put32(b, colorsUsed);
    Put32(b, 0);
    return b;
}

void PutPalette(Bytes& b, int entries)
{
    // Entries are stored blue, green, red and a spare byte. The factors 1, 2 and 3 make the
    // channels differ, so a swap shows: entry 1 has blue 1 and red 3.
    for (int i = 0; i < entries; ++i)
        PutAll(b, {unsigned(i), unsigned(2 * i), unsigned(3 * i), 0});
}

std::unique_ptr<CImageData> LoadBytes(const ScratchDir& dir, const Bytes& file)
{
    // The same name is used each time, so a file replaces the one before it, and log lines that
    // name the file can be predicted.
    return LoadImage(Bmp(), dir.Put("p.bmp", file));
}

} // namespace

TEST(Bmp, RowsArePaddedAndOrderedByTheHeightSign)
{
    ScratchDir dir;
    Bytes one = Header(3, 1, 24);
    // Three pixels take 9 bytes and are padded to 12; the 0xEE bytes must not turn up in the row.
    PutAll(one, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE});
    auto image = LoadBytes(dir, one);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), R8G8B8);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9}));

    // A positive height stores the bottom row first, so row 0 of the picture is the second one
    // stored and begins with 2. A negative height stores the top row first and gives 1.
    for (int32_t height : {2, -2}) {
        Bytes two = Header(1, height, 32);
        PutAll(two, {1, 1, 1, 1, 2, 2, 2, 2});
        image = LoadBytes(dir, two);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetFormat(), X8R8G8B8);
        EXPECT_EQ(image->GetHeight(), 2);
        EXPECT_EQ(image->GetRow(0)[0], height > 0 ? 2 : 1);
    }
}

TEST(Bmp, PalettesFollowColoursUsed)
{
    ScratchDir dir;
    // Two colours are declared, so two entries are read and the pixels come right after them;
    // entry 2 stays 0. Reading 256 entries would swallow the pixels.
    Bytes file = Header(2, 1, 8, 0, 2);
    PutPalette(file, 2);
    PutAll(file, {1, 0, 0, 0});
    auto image = LoadBytes(dir, file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Index8);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{1, 0}));
    EXPECT_EQ(image->GetPalette()->GetRed(1), 3);
    EXPECT_EQ(image->GetPalette()->GetBlue(1), 1);
    EXPECT_EQ(image->GetPalette()->GetRed(2), 0);

    Bytes mono = Header(10, 1, 1);
    PutPalette(mono, 2);
    PutAll(mono, {0xA0, 0x40, 0, 0});
    image = LoadBytes(dir, mono);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Index1);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0xA0, 0x40}));

    // Pixels found through the pixel offset when it lies past the palette
    Bytes gap = Header(1, 1, 4, 0, 0, 54 + 64 + 6);
    PutPalette(gap, 16);
    // The six filler bytes stand between the palette's end at 118 and the pixel offset of 124. A
    // reader that merely went on in sequence would find 9 instead of 0x70.
    PutAll(gap, {9, 9, 9, 9, 9, 9, 0x70, 0, 0, 0});
    image = LoadBytes(dir, gap);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Index4);
    EXPECT_EQ(image->GetData()[0], 0x70);

    // An 8-bit picture can have 256 colours at most, so 257 is refused.
    EXPECT_FALSE(LoadBytes(dir, Header(1, 1, 8, 0, 257)));

    // At 1 and 4 bits the whole palette is read, whatever colours used says.
    for (int bits : {1, 4}) {
        SCOPED_TRACE(bits);
        const int entries = 1 << bits;
        // The declared count is smaller than the real palette. If it were believed at 4 bits, the
        // first pixel byte would be the blue of entry 2, which is 2, and not 0x1F.
        Bytes full = Header(2, 1, bits, 0, bits == 1 ? 1 : 2);
        PutPalette(full, entries);
        PutAll(full, {bits == 1 ? 0x40u : 0x1Fu, 0, 0, 0});
        image = LoadBytes(dir, full);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetData()[0], bits == 1 ? 0x40 : 0x1F);
        EXPECT_EQ(image->GetPalette()->GetRed(entries - 1), 3 * (entries - 1));
        EXPECT_EQ(image->GetPalette()->GetBlue(1), 1);
    }
    // ... unless the pixel offset says the pixels begin inside it.
    Bytes shortPalette = Header(2, 1, 4, 0, 2, 54 + 8);
    // An offset of 62 leaves room for two entries of four bytes after the 54 header bytes, so
    // entry 2 is never read and stays 0.
    PutPalette(shortPalette, 2);
    PutAll(shortPalette, {0x10, 0, 0, 0});
    image = LoadBytes(dir, shortPalette);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetData()[0], 0x10);
    EXPECT_EQ(image->GetPalette()->GetRed(1), 3);
    EXPECT_EQ(image->GetPalette()->GetRed(2), 0);
}

TEST(Bmp, BitFieldsAndFiveFiveFive)
{
    ScratchDir dir;
    Bytes fields = Header(2, 1, 16, 3);
    // The three masks describe 5-6-5 pixels, which are reduced to 5-5-5 by dropping the lowest
    // green bit. 0xFFFF becomes 0x7FFF and 0xF81F becomes 0x7C1F, each stored low byte first.
    Put32(fields, 0xF800);
    Put32(fields, 0x07E0);
    Put32(fields, 0x001F);
    PutAll(fields, {0xFF, 0xFF, 0x1F, 0xF8});
    auto image = LoadBytes(dir, fields);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), X1R5G5B5);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0xFF, 0x7F, 0x1F, 0x7C}));

    // Without masks 16 bits already mean 5-5-5, so the bytes pass through unchanged.
    Bytes plain = Header(1, 1, 16);
    PutAll(plain, {0x34, 0x12, 0, 0});
    image = LoadBytes(dir, plain);
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0x34, 0x12}));
}

TEST(Bmp, Rle8RunsEndsAndDeltas)
{
    ScratchDir dir;
    Bytes file = Header(4, 2, 8, 1);
    PutPalette(file, 256);
    // A run of three 5s, the end of the row, then the end of the picture. The last pair would be a
    // run of 7s and must be ignored after the end mark. The first row stored is the bottom one,
    // row 1.
    PutAll(file, {3, 5, 0, 0, 0, 1, 7, 7});
    auto image = LoadBytes(dir, file);
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 1), (Bytes{5, 5, 5, 0}));
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0, 0, 0, 0}));

    // a delta after column 1 moves to column 3 of the next stored row; an
    // absolute run of 3 has a padding byte
    Bytes delta = Header(4, -2, 8, 1);
    PutPalette(delta, 256);
    // The 9 goes to column 0, the delta adds 2 and 1 to column 1 of row 0, and the 8 lands in
    // column 3 of row 1. The end of that row leads past the picture, so the absolute run 4, 5, 6
    // is read but stored nowhere.
    PutAll(delta, {1, 9, 0, 2, 2, 1, 1, 8, 0, 0, 0, 3, 4, 5, 6, 0, 0, 1});
    image = LoadBytes(dir, delta);
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{9, 0, 0, 0}));
    EXPECT_EQ(RowBytes(*image, 1), (Bytes{0, 0, 0, 8}));

    // runs past the row, deltas past the last row and a missing end mark
    Bytes wild = Header(2, 2, 8, 1);
    PutPalette(wild, 256);
    // The run of 255 is cut at the row's two pixels and does not spill into the next row. The
    // delta leaves the picture, so the run of 3s after it is dropped, and the data ending there is
    // no error.
    PutAll(wild, {255, 1, 0, 2, 255, 255, 3, 3});
    image = LoadBytes(dir, wild);
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 1), (Bytes{1, 1}));
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0, 0}));
}

TEST(Bmp, Rle4RunsAndAbsoluteNibbles)
{
    ScratchDir dir;
    Bytes file = Header(8, 2, 4, 2);
    PutPalette(file, 16);
    // A run alternates its two nibbles, so five of 0xAB give A, B, A, B, A. The absolute run of
    // five takes three bytes and one of padding, and the run of 0xCD then starts in the middle of
    // a byte, giving 5C D0.
    PutAll(file, {5, 0xAB, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 2, 0xCD, 0, 1});
    auto image = LoadBytes(dir, file);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Index4);
    EXPECT_EQ(RowBytes(*image, 1), (Bytes{0xAB, 0xAB, 0xA0, 0x00}));
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0x12, 0x34, 0x5C, 0xD0}));
}

TEST(Bmp, RefusalsAndTheBitCountLine)
{
    ScratchDir dir;
    ScopedLogCapture log;
    EXPECT_FALSE(LoadBytes(dir, Header(2, 2, 12)));
    EXPECT_EQ(log.Count("CFormatBMP::Load  biBitCount 12 not supported yet.\n\n"), 1u);
    EXPECT_FALSE(LoadBytes(dir, Header(0, 2, 24)));
    EXPECT_FALSE(LoadBytes(dir, Header(2, 0, 24)));
    EXPECT_FALSE(LoadBytes(dir, Header(-2, 2, 24)));
    // These dimensions need about 3 * 2^40 bytes, which would wrap in 32-bit arithmetic.
    EXPECT_FALSE(LoadBytes(dir, Header(1 << 20, 1 << 20, 24)));
    // The magnitude of INT32_MIN does not fit in 32 bits, so a plain change of sign cannot give a
    // height.
    EXPECT_FALSE(LoadBytes(dir, Header(2, INT32_MIN, 24)));
    EXPECT_FALSE(LoadBytes(dir, Bytes{'B', 'M', 0, 0}));

    // a short file leaves the rest zero
    Bytes shortFile = Header(2, 2, 24);
    PutAll(shortFile, {1, 2, 3});
    auto image = LoadBytes(dir, shortFile);
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 1), (Bytes{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0, 0, 0, 0, 0, 0}));

    // The first two bytes decide, not the extension: a .dat file with the mark is accepted, a .bmp
    // file of one byte is not.
    EXPECT_TRUE(Bmp().CanLoad(dir.Put("x.dat", Bytes{'B', 'M'}).c_str()));
    EXPECT_FALSE(Bmp().CanLoad(dir.Put("x.bmp", Bytes{'B'}).c_str()));
}

// A 231-byte file with a 124-byte header declaring 117440525 x 1 pixels of
// 5-6-5 bit fields.
const unsigned char kWideFieldsFile[] = {
    0x42, 0x4D, 0x4E, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x8A, 0x00, 0x00, 0x00, 0x7C, 0x00, 0x00, 0x00,
    0x0D, 0x00, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x03, 0x00, 0x00, 0x00, 0xC4, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xF8, 0x00, 0x00, 0xE0, 0x07, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x42, 0x47,
    0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0x52, 0xD8, 0x52, 0xD8,
    0x52, 0xA1, 0xC3, 0xA1, 0xC3, 0xA1, 0xC3, 0x00, 0xF8, 0x00, 0x00, 0xE3, 0x79, 0xE3, 0x79, 0xE3, 0x79, 0x2A,
    0x0A, 0x2A, 0x0E, 0x2A, 0x0E, 0xBE, 0xF7, 0xBE, 0xF7, 0xBE, 0xF7, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8,
    0x52, 0x00, 0x00, 0xFF, 0x07, 0xFF, 0x07, 0xFF, 0x07, 0x1F, 0xF8, 0x1F, 0xF8, 0x1F, 0xF8, 0xE3, 0x79, 0xE3,
    0x79, 0xE3, 0x79, 0x2A, 0x0E, 0x2A, 0x0E, 0x2A, 0x0E, 0xBE, 0xF7, 0x20, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x1F,
    0x00, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xFF, 0x07, 0xFF, 0x07, 0xFF, 0x07, 0x1F, 0xF8, 0x1F, 0xF8, 0x1F,
    0xF8, 0xE3, 0x79, 0x00, 0x00, 0x00, 0xF8, 0x00, 0xF8, 0x00, 0xF8, 0xE0, 0x07, 0xE0, 0x07, 0xE0, 0x07, 0x1F,
    0x00, 0x1F, 0x00, 0x1F, 0x00, 0xE0, 0xFF, 0xE0, 0xFF, 0xE0, 0xFF, 0xFF, 0x07, 0x00, 0x00,
};

TEST(Bmp, LargeUncompressedPicturesMustBeHeldByTheirFile)
{
    ScratchDir dir;
    ScopedLogCapture log;
    EXPECT_FALSE(LoadBytes(dir, Bytes(std::begin(kWideFieldsFile), std::end(kWideFieldsFile))));
    // 117440525 pixels of two bytes make 234881050, padded to a multiple of four as 234881052. The
    // message gives the padded size.
    EXPECT_EQ(log.Count("CFormatBMP::Load  " + dir.File("p.bmp") +
                        " declares 234881052 bytes of pixels but holds 231 bytes.\n\n"),
              1u);

    // 4096 x 1025 at 32 bits is just over the size where the file must hold
    // a share of the pixels; 4096 x 1024 is at it.
    const int64_t large = 4096 * 4 * 1025;
    // These two checks pin the cases below to the limit: should the constant change, the test
    // stops here instead of quietly missing the edge.
    ASSERT_GT(large, CFormatBMP::kLargePixelData);
    ASSERT_EQ(4096 * 4 * 1024, CFormatBMP::kLargePixelData);
    const int64_t share = large / CFormatBMP::kLeastShareHeld;
    struct Case {
        int32_t width, height;
        int bits;
        int64_t fileSize;
        bool loads;
    } cases[] = {
        {4096, 1025, 32, share, true}, {4096, -1025, 32, share - 1, false},
        {4096, 1025, 32, 54, false},   {4096, 1024, 32, 54, true},
        {640, 480, 24, 57, true}, // a cut title picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.fileSize << " bytes");
        Bytes file = Header(c.width, c.height, c.bits);
        file.resize(size_t(c.fileSize), 0x11);
        auto image = LoadBytes(dir, file);
        ASSERT_EQ(bool(image), c.loads);
        if (image) {
            EXPECT_EQ(image->GetWidth(), c.width);
            EXPECT_EQ(image->GetHeight(), std::abs(c.height));
        }
    }

    // run-length pictures describe large pictures in a few bytes
    Bytes runs = Header(8192, 4096, 8, 1);
    PutPalette(runs, 256);
    // The file has 54 + 1024 + 4 = 1082 bytes for 32 MB of pixels, yet it must load, since the
    // share is asked of uncompressed pictures alone. The run fills the first stored row, which is
    // row 4095.
    PutAll(runs, {4, 9, 0, 1});
    auto image = LoadBytes(dir, runs);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetHeight(), 4096);
    EXPECT_EQ(RowBytes(*image, 4095)[3], 9);
}

TEST(Bmp, SaveRoundTripsEveryWritableFormat)
{
    ScratchDir dir;
    std::string path = dir.File("out.bmp");
    CImageData indexed;
    ASSERT_TRUE(indexed.Create(10, 10, Index8));
    indexed.GetData()[0] = 7;
    indexed.GetPalette()->SetColor(7, 1, 2, 3);
    ASSERT_TRUE(Bmp().Save(path.c_str(), &indexed, nullptr));
    Bytes written = ScratchDir::Bytes(path);
    // The headers and 256 palette entries take 54 + 1024 = 1078 bytes, which is the pixel offset.
    // Ten rows of 10 bytes, each padded to 12, add 120 and make 1198.
    ASSERT_EQ(written.size(), 1198u);
    EXPECT_EQ(written[2] | written[3] << 8, 1198);
    EXPECT_EQ(written[10] | written[11] << 8, 1078);

    for (int format : {Index1, Index4, Index8, X1R5G5B5, R8G8B8, X8R8G8B8}) {
        SCOPED_TRACE(format);
        CImageData image;
        // A width of 5 makes the row length uneven at each depth but 32 bits, so the padding is
        // tested on the way out and back.
        ASSERT_TRUE(image.Create(5, 3, format));
        for (uint32_t i = 0; i < image.GetDataSize(); ++i)
            image.GetData()[i] = BYTE(i * 37 + 11);
        // The top bit of a 5-5-5 pixel carries no colour and need not survive, so it is cleared
        // first. It lies in the high byte, at the odd offsets.
        if (format == X1R5G5B5)
            for (uint32_t i = 1; i < image.GetDataSize(); i += 2)
                image.GetData()[i] &= 0x7F;
        if (CPalette* palette = image.GetPalette())
            for (int i = 0; i < palette->GetCount(); ++i)
                palette->SetColor(i, BYTE(i), BYTE(255 - i), BYTE(i * 3));
        ASSERT_TRUE(Bmp().Save(path.c_str(), &image, nullptr));
        auto back = LoadImage(Bmp(), path);
        ASSERT_TRUE(back);
        ASSERT_EQ(back->GetFormat(), format);
        for (int y = 0; y < 3; ++y)
            EXPECT_EQ(RowBytes(*back, y), RowBytes(image, y));
        if (image.GetPalette()) {
            EXPECT_EQ(back->GetPalette()->GetBlue(1), 3);
        }
    }
    // Formats with an alpha channel and 5-6-5 have no writer here, and Save must report that by
    // returning false.
    for (int format : {A8R8G8B8, A1R5G5B5, R5G6B5, A8}) {
        CImageData image;
        ASSERT_TRUE(image.Create(1, 1, format));
        EXPECT_FALSE(Bmp().Save(path.c_str(), &image, nullptr)) << format;
    }
}
