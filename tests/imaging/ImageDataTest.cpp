/*
 * Pins down the pixel buffer: the properties of each format, allocation and its limits,
 * addressing, copying against borrowing, and conversion between formats. ConvertInto fills a
 * target the caller has created, while ConvertSelfTo gives the image itself a new format and
 * relies on ConvertInto for the pixel rules. Most conversions are checked as raw bytes in memory
 * order, with the low byte, and so blue, first. Colour keys and palettes have rules that differ
 * between format pairs, and the large table in ConversionRules records them one by one.
 */
#include "imaging/CImageData.h"

#include "framework/LogCapture.h"
#include "platform/Win32Types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A one-row buffer holding the given bytes.
CImageData Row(int format, int width, std::vector<BYTE> bytes)
{
    CImageData image;
    // ASSERT macros need a void function, so a failure here is recorded and the helper runs on.
    // The bytes given must match the row length exactly, since their count decides how much is
    // copied.
    EXPECT_TRUE(image.Create(width, 1, format));
    EXPECT_EQ(size_t(image.GetRowLength()), bytes.size());
    memcpy(image.GetData(), bytes.data(), bytes.size());
    return image;
}

// Takes the first row only, without any padding up to the pitch, so it describes the whole picture
// just for one-row buffers.
std::vector<BYTE> Bytes(const CImageData& image)
{
    return std::vector<BYTE>(image.GetData(), image.GetData() + image.GetRowLength());
}

} // namespace

TEST(ImageFormat, PropertiesOfEveryId)
{
    // The field row10 is the length in bytes of a row of ten pixels. Small formats round up: ten
    // 2-bit pixels are 20 bits and need 3 bytes. Ids outside the known range give zero and no
    // alpha instead of failing.
    struct Case {
        int id, bits;
        bool alpha;
        int64_t row10;
    };
    const Case cases[] = {
        {0, 0, false, 0},   {1, 8, false, 10},  {2, 16, true, 20},  {3, 16, false, 20},
        {4, 16, false, 20}, {5, 24, false, 30}, {6, 32, false, 40}, {7, 32, true, 40},
        {8, 8, true, 10},   {9, 16, true, 20},  {10, 0, false, 0},  {11, 4, false, 5},
        {12, 1, false, 2},  {13, 2, false, 3},  {14, 0, false, 0},  {-1, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(FormatBitsPerPixel(c.id), c.bits);
        EXPECT_EQ(FormatHasAlpha(c.id), c.alpha);
        EXPECT_EQ(FormatRowLength(c.id, 10), c.row10);
    }
    // These widths need 12, 9 and 10 bits, each just over one byte.
    EXPECT_EQ(FormatRowLength(Index4, 3), 2);
    EXPECT_EQ(FormatRowLength(Index1, 9), 2);
    EXPECT_EQ(FormatRowLength(Index2, 5), 2);
}

TEST(ImageData, CreateAllocatesZeroedRowsAndPalettes)
{
    CImageData image;
    EXPECT_EQ(image.GetData(), nullptr);
    EXPECT_EQ(image.GetFormat(), 0);

    ASSERT_TRUE(image.Create(5, 3, R8G8B8, 16));
    // A row is 5 * 3 = 15 bytes, and the requested pitch adds one byte of padding. The size counts
    // the padding: 3 * 16 = 48.
    EXPECT_EQ(image.GetRowLength(), 15);
    EXPECT_EQ(image.GetPitch(), 16);
    EXPECT_EQ(image.GetDataSize(), 48u);
    EXPECT_TRUE(image.OwnsData());
    EXPECT_EQ(image.GetPalette(), nullptr);
    for (uint32_t i = 0; i < image.GetDataSize(); ++i)
        ASSERT_EQ(image.GetData()[i], 0);

    const std::pair<int, int> palettes[] = {{Index8, 256}, {Index4, 16}, {Index2, 4}, {Index1, 2}};
    for (auto [format, entries] : palettes) {
        // Create is called again on a used image, so it must replace the old buffer and the old
        // palette as well.
        ASSERT_TRUE(image.Create(9, 2, format));
        ASSERT_NE(image.GetPalette(), nullptr);
        EXPECT_EQ(image.GetPalette()->GetCount(), entries);
    }
    // The image is still the Index1 one from the last pass. A pixel smaller than a byte reports 0
    // bytes, so callers cannot divide by this value or step through a row with it.
    EXPECT_EQ(image.GetBitsPerPixel(), 1);
    EXPECT_EQ(image.GetBytesPerPixel(), 0);
    ASSERT_TRUE(image.Create(2, 2, X1R5G5B5));
    // The buffer reports the 15 bits that carry colour, while FormatBitsPerPixel gives 15 for no
    // id. Storage is still two bytes.
    EXPECT_EQ(image.GetBitsPerPixel(), 15);
    EXPECT_EQ(image.GetBytesPerPixel(), 2);
}

TEST(ImageData, CreateRefusesSizesNoBufferMayHave)
{
    CImageData image;
    EXPECT_FALSE(image.Create(-1, 4, R8G8B8));
    EXPECT_FALSE(image.Create(4, -1, R8G8B8));
    EXPECT_FALSE(image.Create(4, 4, R8G8B8, 5));                // pitch shorter than a row
    EXPECT_FALSE(image.Create(65535, 65535, A8R8G8B8));         // 16 GiB
    EXPECT_FALSE(image.Create(INT32_MAX, INT32_MAX, A8R8G8B8)); // a product past 64 bits
    EXPECT_FALSE(image.Create(INT32_MAX, 1, A8R8G8B8));
    // None of the refused calls may leave a half-made picture: the image is as empty as before the
    // first one.
    EXPECT_EQ(image.GetData(), nullptr);
    EXPECT_EQ(image.GetWidth(), 0);
    // 8192 * 8192 * 4 is 2 to the power of 28, so the limit itself is still allowed.
    EXPECT_TRUE(image.Create(8192, 8192, A8R8G8B8)); // exactly 256 MiB
}

TEST(ImageData, RowAndPixelAddressesOutsideThePictureGiveTheStart)
{
    CImageData image;
    ASSERT_TRUE(image.Create(10, 4, R8G8B8, 32));
    BYTE* d = image.GetData();
    // Rows are stepped by the pitch of 32, not by the 30 bytes in use. Valid rows are 0 to 3;
    // others give the start of the buffer, so a caller gets a usable address but cannot tell the
    // error from row 0.
    EXPECT_EQ(image.GetRow(2), d + 64);
    EXPECT_EQ(image.GetRow(-1), d);
    EXPECT_EQ(image.GetRow(4), d);
    // One pitch plus three pixels of three bytes each.
    EXPECT_EQ(image.GetPixelAddress(3, 1), d + 32 + 9);
    EXPECT_EQ(image.GetPixelAddress(10, 1), d);
    EXPECT_EQ(image.GetPixelAddress(1, -1), d);
    ASSERT_TRUE(image.Create(10, 2, Index4));
    // Ten 4-bit pixels make rows of 5 bytes, and column 5 lies in byte 5 / 2 = 2. That byte is
    // shared with column 4, so the address alone does not single out the pixel.
    EXPECT_EQ(image.GetPixelAddress(5, 1), image.GetData() + 5 + 2);
}

TEST(ImageData, CopyIsDeepAndAttachBorrows)
{
    CImageData source;
    ASSERT_TRUE(source.Create(3, 2, Index8, 8));
    // With a pitch of 8 this is column 2 of row 1.
    source.GetData()[8 + 2] = 7;
    source.GetPalette()->SetColor(7, 1, 2, 3);

    CImageData copy(source);
    // The copy drops the padding, so the same pixel moves from offset 10 to offset 5. Code must go
    // through GetRow or the pitch and not reuse offsets from the source.
    EXPECT_EQ(copy.GetPitch(), 3);
    EXPECT_EQ(copy.GetRow(1)[2], 7);
    EXPECT_NE(copy.GetPalette(), source.GetPalette());
    EXPECT_EQ(copy.GetPalette()->GetGreen(7), 2);
    // Changing the source afterwards shows that the copy has a palette of its own.
    source.GetPalette()->SetColor(7, 9, 9, 9);
    EXPECT_EQ(copy.GetPalette()->GetGreen(7), 2);

    // Two rows of 6 bytes. The array is declared before the image that borrows it and so outlives
    // it, as an attached buffer has to.
    BYTE memory[12] = {};
    CImageData borrowed;
    borrowed.Attach(2, 2, 6, R8G8B8, memory);
    EXPECT_FALSE(borrowed.OwnsData());
    EXPECT_EQ(borrowed.GetRow(1), memory + 6);
    // A palette given to a borrowed buffer is not taken (and not leaked).
    borrowed.SetPalette(new CPalette());
    EXPECT_EQ(borrowed.GetPalette(), nullptr);
}

// The in and out bytes are one row as it lies in memory. The fields useKey and key go to
// ConvertInto as they are; some pairs look at the key even when useKey is false.
struct PixelCase {
    int from;
    std::vector<BYTE> in;
    int to;
    bool useKey;
    uint32_t key;
    std::vector<BYTE> out;
};

// One pixel through ConvertInto into a zeroed target.
TEST(ImageData, ConversionRules)
{
    // Full red and blue. The same colour is 0x7C1F in X1R5G5B5 and 0xF81F in R5G6B5, which the
    // rows below spell as 0x1F, 0x7C and 0x1F, 0xF8.
    const uint32_t magenta = 0x00FF00FF;
    // First row worked through: red 0x30, green 0x20 and blue 0x10 lose three bits and become 6, 4
    // and 2, packed as 0x1800 + 0x80 + 2 = 0x1882, stored as 0x82, 0x18. A1R5G5B5 adds the top bit
    // for an opaque pixel. Widening 5 bits to 8 scales by 255 / 31 and rounds down, so 16 becomes
    // 131.
    const PixelCase cases[] = {
        // 8-bit colour 0x302010 to the 16-bit forms
        {R8G8B8, {0x10, 0x20, 0x30}, X1R5G5B5, false, 0, {0x82, 0x18}},
        {R8G8B8, {0x10, 0x20, 0x30}, A1R5G5B5, false, 0, {0x82, 0x98}},
        {R8G8B8, {0x10, 0x20, 0x30}, R5G6B5, false, 0, {0x02, 0x31}},
        // R8G8B8 to A1R5G5B5 compares with the key even without useKey
        {R8G8B8, {0xFF, 0x00, 0xFF}, A1R5G5B5, false, magenta, {0x1F, 0x7C}},
        {R8G8B8, {1, 2, 3}, X8R8G8B8, false, 0, {1, 2, 3, 255}},
        {R8G8B8, {0xFF, 0, 0xFF}, A8R8G8B8, true, magenta, {0xFF, 0, 0xFF, 0}},
        {R8G8B8, {0xFF, 0, 0xFF}, A8R8G8B8, false, magenta, {0xFF, 0, 0xFF, 255}},
        // 5-bit widening
        {X1R5G5B5, {0xFF, 0x7F}, A8R8G8B8, false, 0, {255, 255, 255, 255}},
        {X1R5G5B5, {0x1F, 0x00}, A8R8G8B8, false, 0, {255, 0, 0, 255}},
        {X1R5G5B5, {0x10, 0x00}, R8G8B8, false, 0, {131, 0, 0}},
        {X1R5G5B5, {0x00, 0x02}, R5G6B5, false, 0, {0x20, 0x04}}, // green 16 -> 33
        {X1R5G5B5, {0x1F, 0x7C}, A8R8G8B8, true, magenta, {0, 0, 0, 0}},
        {X1R5G5B5, {0x1F, 0x7C}, X8R8G8B8, true, magenta, {0, 0, 0, 0}},
        {X1R5G5B5, {0x1F, 0x00}, X8R8G8B8, true, magenta, {255, 0, 0, 255}},
        {X1R5G5B5, {0x1F, 0x7C}, A1R5G5B5, false, magenta, {0x1F, 0xFC}},
        {X1R5G5B5, {0x1F, 0x7C}, A1R5G5B5, true, magenta, {0, 0}},
        {X1R5G5B5, {0x1F, 0x7C}, X1R5G5B5, true, magenta, {0, 0}},
        {X1R5G5B5, {0xFF, 0x7F}, A4R4G4B4, false, 0, {0xFF, 0xFF}},
        {A1R5G5B5, {0x1F, 0x00}, R5G6B5, false, 0, {0, 0}}, // transparent
        {A1R5G5B5, {0x1F, 0x80}, R5G6B5, false, 0, {0x1F, 0x00}},
        {A1R5G5B5, {0x1F, 0x7C}, X1R5G5B5, false, magenta, {0, 0}}, // key always compared
        {A1R5G5B5, {0x1F, 0x00}, A1R5G5B5, true, magenta, {0x1F, 0x80}},
        {R5G6B5, {0xFF, 0xFF}, X1R5G5B5, false, 0, {0xFF, 0x7F}},
        {R5G6B5, {0x1F, 0xF8}, A1R5G5B5, true, magenta, {0, 0}}, // key16 not written
        {R5G6B5, {0x1F, 0xF8}, A1R5G5B5, false, magenta, {0x1F, 0xFC}},
        // 32-bit sources: the colour is compared with the whole key
        {X8R8G8B8, {0xFF, 0, 0xFF, 0x12}, A8R8G8B8, true, magenta, {0xFF, 0, 0xFF, 0}},
        {X8R8G8B8, {0xFF, 0, 0xFF, 0x12}, A8R8G8B8, true, 0xFFFF00FF, {0xFF, 0, 0xFF, 0x12}},
        {X8R8G8B8, {1, 2, 3, 0x12}, A8R8G8B8, false, 0, {1, 2, 3, 255}},
        {X8R8G8B8, {0xFF, 0, 0xFF, 0}, A8, true, magenta, {0}},
        {X8R8G8B8, {1, 0, 0xFF, 0}, A8, true, magenta, {255}},
        {X8R8G8B8, {0xFF, 0xFF, 0xFF, 0}, A4R4G4B4, false, 0, {0xFF, 0xFF}},
        {X8R8G8B8, {0xFF, 0, 0xFF, 0}, A4R4G4B4, true, magenta, {0x0F, 0x0F}},
        {A8R8G8B8, {0xFF, 0, 0xFF, 0x80}, A1R5G5B5, true, magenta, {0x1F, 0x7C}},
        {A8R8G8B8, {3, 2, 1, 0x80}, R8G8B8, false, 0, {3, 2, 1}},
        {A8R8G8B8, {0xFF, 0xFF, 0xFF, 0x80}, R5G6B5, false, 0, {0xFF, 0xFF}},
        {A8R8G8B8, {0x10, 0x20, 0x30, 0x80}, A8, false, 0, {0x80}},
        {A8R8G8B8, {0x10, 0x20, 0x30, 0x80}, A4R4G4B4, false, 0, {0x21, 0x83}},
        {A8, {0x80}, A8R8G8B8, false, 0, {0xFF, 0xFF, 0xFF, 0x80}},
        {A8, {0x80}, X1R5G5B5, false, 0, {0xFF, 0x7F}},
        {A8, {0x80}, R5G6B5, false, 0, {0x1F, 0xF8}},
        {A8, {0x00}, R5G6B5, false, 0, {0, 0}},
        // palette sources without a palette read as a grey ramp
        {Index8, {200}, R8G8B8, false, 0, {200, 200, 200}},
        {Index8, {200}, A8R8G8B8, false, 0, {200, 200, 200, 255}},
        {Index8, {255}, A1R5G5B5, true, 0xFFFFFF, {0xFF, 0x7F}},
        {Index4, {0x3C}, Index8, false, 0, {3, 12}},
        {Index1, {0xA0}, Index8, false, 0, {1, 0, 1, 0, 0, 0, 0, 0}},
        {Index1, {0x80}, X8R8G8B8, false, 0, {1, 1, 1, 255, 0, 0, 0, 255}},
    };
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << " key " << c.useKey);
        // The width follows from the expected output, so the Index1 row with eight output bytes
        // tests eight pixels out of one source byte. Targets must therefore have at least one
        // whole byte per pixel.
        int width = int(c.out.size()) / FormatBytesPerPixel(c.to);
        CImageData source;
        ASSERT_TRUE(source.Create(width, 1, c.from));
        memcpy(source.GetData(), c.in.data(), c.in.size());
        // Create attaches a palette to indexed formats, and its colours would be used in place of
        // the ramp.
        if (FormatIsIndexed(c.from))
            source.SetPalette(nullptr); // read as a grey ramp
        CImageData target;
        ASSERT_TRUE(target.Create(width, 1, c.to));
        ASSERT_TRUE(source.ConvertInto(&target, c.useKey, c.key));
        EXPECT_EQ(Bytes(target), c.out);
    }
}

TEST(ImageData, PairsWithoutARuleFailAndLeaveTheBufferAlone)
{
    const std::pair<int, int> missing[] = {
        {A4R4G4B4, A8R8G8B8},
        {Index2, Index8},
        {R8G8B8, A8},
        {A8, R8G8B8},
        {Index4, A8R8G8B8},
        {Index8, Index4},
        {ImageFormatInvalid, R8G8B8},
        {A8, X8R8G8B8},
        {R5G6B5, R8G8B8},
    };
    for (auto [from, to] : missing) {
        SCOPED_TRACE(testing::Message() << from << " -> " << to);
        CImageData image;
        ASSERT_TRUE(image.Create(2, 2, from));
        // The guard, like the one on the size below, allows for a source format that has no pixel
        // data at all.
        if (image.GetData())
            memset(image.GetData(), 0x5A, image.GetDataSize());
        BYTE* before = image.GetData();
        EXPECT_FALSE(image.ConvertSelfTo(to));
        EXPECT_EQ(image.GetFormat(), from);
        // The same address and an unchanged last byte together show that the buffer was neither
        // replaced nor written to.
        EXPECT_EQ(image.GetData(), before);
        if (image.GetDataSize()) {
            EXPECT_EQ(image.GetData()[image.GetDataSize() - 1], 0x5A);
        }
    }
    CImageData image;
    EXPECT_FALSE(image.ConvertInto(nullptr));
}

TEST(ImageData, ConvertSelfToSameFormatAndColourKey)
{
    CImageData image = Row(A8R8G8B8, 2, {0xFF, 0, 0xFF, 0xFF, 1, 2, 3, 0x40});
    BYTE* before = image.GetData();
    // Same format and no key in use: the call succeeds without touching the buffer, and the key
    // passed along is not remembered.
    EXPECT_TRUE(image.ConvertSelfTo(A8R8G8B8, 0, false, 0x123));
    EXPECT_EQ(image.GetData(), before);
    EXPECT_EQ(image.GetColorKey(), 0u);

    // With the key in use, the matching pixel gets alpha 0 and the other keeps its 0x40. The match
    // ignores alpha, since the first pixel has 0xFF there and the key has 0. This time the key is
    // stored.
    ASSERT_TRUE(image.ConvertSelfTo(A8R8G8B8, 0, true, 0x00FF00FF));
    EXPECT_EQ(Bytes(image), (std::vector<BYTE>{0xFF, 0, 0xFF, 0, 1, 2, 3, 0x40}));
    EXPECT_EQ(image.GetColorKey(), 0x00FF00FFu);

    // X8R8G8B8 has no alpha to clear: nothing happens
    CImageData opaque = Row(X8R8G8B8, 1, {0xFF, 0, 0xFF, 0x77});
    before = opaque.GetData();
    EXPECT_TRUE(opaque.ConvertSelfTo(X8R8G8B8, 0, true, 0x00FF00FF));
    EXPECT_EQ(opaque.GetData(), before);
    EXPECT_EQ(opaque.GetColorKey(), 0u);
}

TEST(ImageData, ConvertSelfToHandsOnAPaletteOnlyForIndex8)
{
    // Index4 keeps the left pixel in the high half of a byte, so 0x01, 0x20 holds the indices 0, 1
    // and 2, and the last half byte is unused.
    CImageData image = Row(Index4, 3, {0x01, 0x20});
    image.GetPalette()->SetColor(1, 10, 20, 30);
    image.GetPalette()->SetColor(2, 40, 50, 60);
    ASSERT_TRUE(image.ConvertSelfTo(Index8));
    EXPECT_EQ(Bytes(image), (std::vector<BYTE>{0, 1, 2}));
    ASSERT_NE(image.GetPalette(), nullptr);
    // The palette grows from 16 to 256 entries, and the colours already set keep their places.
    EXPECT_EQ(image.GetPalette()->GetCount(), 256);
    EXPECT_EQ(image.GetPalette()->GetBlue(2), 60);

    ASSERT_TRUE(image.ConvertSelfTo(R8G8B8));
    // The colours now sit in the pixels, so the palette is dropped. Index 1, set as 10, 20, 30,
    // appears as 30, 20, 10 because blue is stored first.
    EXPECT_EQ(image.GetPalette(), nullptr);
    EXPECT_EQ(Bytes(image), (std::vector<BYTE>{0, 0, 0, 30, 20, 10, 60, 50, 40}));
}

TEST(ImageData, ConvertSelfToTakesARectangleAndAPitch)
{
    CImageData image;
    ASSERT_TRUE(image.Create(4, 3, Index8));
    for (int i = 0; i < 12; ++i)
        image.GetData()[i] = BYTE(i * 10);
    image.SetPalette(nullptr);
    // The rectangle begins at column 1, row 1 and is two pixels wide and high. In the 4-wide
    // source it covers bytes 5, 6, 9 and 10, hence the values 50, 60, 90 and 100. The pitch of 8
    // leaves two unused bytes after each 6-byte row.
    ASSERT_TRUE(image.ConvertSelfTo(R8G8B8, 8, false, 0, 1, 1, 2, 2));
    EXPECT_EQ(image.GetWidth(), 2);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.GetPitch(), 8);
    EXPECT_EQ(image.GetRow(0)[0], 50);
    EXPECT_EQ(image.GetRow(0)[3], 60);
    EXPECT_EQ(image.GetRow(1)[0], 90);
    EXPECT_EQ(image.GetRow(1)[5], 100);

    // A target smaller than the rectangle only receives what fits.
    CImageData source;
    ASSERT_TRUE(source.Create(8, 8, X8R8G8B8));
    memset(source.GetData(), 0xAB, source.GetDataSize());
    CImageData small;
    ASSERT_TRUE(small.Create(2, 2, R8G8B8));
    EXPECT_TRUE(source.ConvertInto(&small));
    // Byte 11 is the last of the 2 * 2 * 3 bytes, so the whole target was filled although the
    // source is 8 by 8.
    EXPECT_EQ(small.GetData()[11], 0xAB);
}

TEST(ImageData, ConversionFailuresAreLogged)
{
    ScopedLogCapture log;
    CImageData image;
    ASSERT_TRUE(image.Create(1, 1, A4R4G4B4));
    EXPECT_FALSE(image.ConvertSelfTo(A8R8G8B8, 0, true, 0xFF00FF));
    // Two lines come from one failure: ConvertInto names the missing pair first, then
    // ConvertSelfTo adds its own line with the key flag and the key in hexadecimal.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"CImageData::ConvertInto missing conversion code from 9 to 7\n",
                                        "CImageData::ConvertSelfTo Unsupported Conversion 9 to 7 (1,ff00ff).\n\n"}));
    // The capture accumulates, and the comparison below takes the complete list, so the earlier
    // lines have to go first.
    log.Clear();
    EXPECT_FALSE(image.ConvertInto(nullptr));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"CImageData::ConvertInto no targetdata\n"}));
}
