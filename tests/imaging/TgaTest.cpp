/*
 * Checks the TGA reader and writer against files assembled byte by byte with Header and against
 * pictures saved and loaded again. The reading tests cover row order, run packets, colour maps,
 * depths and refused headers; the saving test compares file size, header bytes and the rows read
 * back. Short pixel data leaves zeros in the picture, while an unusable header gives null. Log
 * output is captured where the number of lines matters.
 */
#include "imaging/CFormatTGA.h"
#include "imaging/CImageLoader.h"
#include "platform/Win32Types.h"

#include "ImagingTestSupport.h"
#include "framework/LogCapture.h"

#include <gtest/gtest.h>

namespace {

CFormat& Tga()
{
    return *GetImageLoader()->GetFormat("TGA Image");
}

// Gives the 18 header bytes. A map type other than zero also sets the map entry size to 24 bits;
// identifier, map and pixel bytes are for the caller to append in that order.
Bytes Header(int imageType, int width, int height, int depth, int descriptor, int mapType = 0, int mapFirst = 0,
             int mapLength = 0, int idLength = 0)
{
    Bytes b;
    PutAll(b, {unsigned(idLength), unsigned(mapType), unsigned(imageType)});
    Put16(b, mapFirst);
    Put16(b, mapLength);
    Put8(b, mapType ? 24 : 0);
    Put16(b, 0);
    Put16(b, 0);
    Put16(b, width);
    Put16(b, height);
    PutAll(b, {unsigned(depth), unsigned(descriptor)});
    return b;
}

} // namespace

TEST(Tga, RowOrderFollowsTheDescriptor)
{
    ScratchDir dir;
    // 2 x 2, 24 bits; p0 = 1 2 3, p1 = 4 5 6, p2 = 7 8 9, p3 = 10 11 12
    Bytes bottomUp = Header(2, 2, 2, 24, 0);
    // With descriptor 0 the lower row is stored first, so p2 and p3 lead.
    PutAll(bottomUp, {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6});
    Bytes topDown = Header(2, 2, 2, 24, 0x20);
    PutAll(topDown, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // Both files must give the same picture: row 0 is the top one, and the bytes within a pixel
    // keep their order.
    for (const Bytes& file : {bottomUp, topDown}) {
        auto image = LoadImage(Tga(), dir.Put("p.tga", file));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->GetFormat(), R8G8B8);
        EXPECT_EQ(RowBytes(*image, 0), (Bytes{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(RowBytes(*image, 1), (Bytes{7, 8, 9, 10, 11, 12}));
    }
}

TEST(Tga, RunsRepeatCopyAndCrossRows)
{
    ScratchDir dir;
    // width 4, bottom-up: a run of 6 fills the stored first row (row 1) and
    // two pixels of row 0; then a raw packet of 2 finishes row 0.
    Bytes file = Header(10, 4, 2, 24, 0);
    // The high bit of a packet byte marks a run and the low seven bits hold the count less one:
    // 0x85 repeats one pixel six times, 0x01 copies two.
    PutAll(file, {0x85, 9, 8, 7, 0x01, 1, 2, 3, 4, 5, 6});
    auto image = LoadImage(Tga(), dir.Put("r.tga", file));
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 1), (Bytes{9, 8, 7, 9, 8, 7, 9, 8, 7, 9, 8, 7}));
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{9, 8, 7, 9, 8, 7, 1, 2, 3, 4, 5, 6}));

    // A run longer than the picture stops at its end; a stream that ends
    // early leaves zeros.
    Bytes overrun = Header(9, 2, 1, 8, 0x20);
    // 0xFF asks for 128 pixels while the picture has two.
    PutAll(overrun, {0xFF, 42});
    image = LoadImage(Tga(), dir.Put("o.tga", overrun));
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{42, 42}));
    Bytes shortRuns = Header(10, 3, 1, 32, 0x20);
    // 0x81 supplies two of the three pixels, and the third stays zero.
    PutAll(shortRuns, {0x81, 1, 2, 3, 4});
    image = LoadImage(Tga(), dir.Put("s.tga", shortRuns));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), A8R8G8B8);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{1, 2, 3, 4, 1, 2, 3, 4, 0, 0, 0, 0}));
}

TEST(Tga, PalettesDepthsAndRefusals)
{
    ScratchDir dir;
    // 8 bits with a colour map of 2 entries starting at index 5
    Bytes mapped = Header(1, 2, 1, 8, 0x20, 1, 5, 2, 3);
    // The three identifier bytes come first and must be skipped. Then follow two map entries, blue
    // first, for indices 5 and 6, and last the two pixels.
    PutAll(mapped, {'a', 'b', 'c', 10, 20, 30, 40, 50, 60, 5, 6});
    auto image = LoadImage(Tga(), dir.Put("m.tga", mapped));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), Index8);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{5, 6}));
    EXPECT_EQ(image->GetPalette()->GetRed(5), 30);
    EXPECT_EQ(image->GetPalette()->GetBlue(6), 40);
    EXPECT_EQ(image->GetPalette()->GetRed(7), 0);

    // Without a colour map an 8-bit picture gets a grey ramp in which entry 200 is grey 200.
    Bytes grey = Header(3, 1, 1, 8, 0);
    Put8(grey, 77);
    image = LoadImage(Tga(), dir.Put("g.tga", grey));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPalette()->GetGreen(200), 200);

    Bytes depth15 = Header(2, 1, 1, 15, 0);
    // 0x7C00 has the five red bits set and is stored low byte first. The second pixel is not in
    // the file.
    Put16(depth15, 0x7C00);
    image = LoadImage(Tga(), dir.Put("d.tga", depth15));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), X1R5G5B5);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{0x00, 0x7C}));

    // Short pixel data: the rest stays zero.
    Bytes truncated = Header(2, 2, 2, 24, 0x20);
    // Four of twelve bytes end in the middle of the second pixel; the byte that did arrive is
    // kept.
    PutAll(truncated, {1, 2, 3, 4});
    image = LoadImage(Tga(), dir.Put("t.tga", truncated));
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{1, 2, 3, 4, 0, 0}));

    // Unlike short pixel data, these headers leave no picture to build, so the result is null.
    const Bytes refused[] = {
        Header(2, 2, 2, 12, 0),         // unsupported depth
        Header(2, 0, 2, 24, 0),         // no width
        Header(2, 65535, 65535, 32, 0), // 16 GiB
        Bytes{0, 0, 2, 0, 0},           // header cut short
    };
    for (const Bytes& bad : refused)
        EXPECT_EQ(Tga().LoadFrames(dir.Put("bad.tga", bad).c_str()), nullptr);
    EXPECT_EQ(Tga().LoadFrames(dir.File("missing.tga").c_str()), nullptr);
}

TEST(Tga, ColourMapPastThePaletteKeepsThePicture)
{
    ScratchDir dir;
    ScopedLogCapture log;
    // 100 entries from index 250: six fit, 94 fall past the palette.
    Bytes mapped = Header(1, 2, 1, 8, 0x20, 1, 250, 100);
    // Each entry's blue is its own number, which tells where it landed: entry 5 is the last that
    // fits, at index 250 + 5 = 255.
    for (int i = 0; i < 100; ++i)
        PutAll(mapped, {unsigned(i), 0, 0});
    PutAll(mapped, {255, 3});
    auto image = LoadImage(Tga(), dir.Put("long-map.tga", mapped));
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{255, 3}));
    EXPECT_EQ(image->GetPalette()->GetBlue(255), 5);
    // The file's log lines are capped: 16 of the palette's, one summary.
    EXPECT_EQ(log.Count("CPalette::SetColor Index out of bounds (256>256)\n\n"), 1u);
    EXPECT_EQ(log.Count("CPalette::SetColor Index out of bounds (272>256)\n\n"), 0u);
    // Of the 94 surplus entries the first 16, indices 256 to 271, are logged one by one, and the
    // other 78 share one line.
    EXPECT_EQ(log.Lines().size(), 17u);
    EXPECT_EQ(log.Count("CFormatTGA::Load 78 more colour map entries past the palette dropped\n"), 1u);
}

TEST(Tga, CanLoadByFooterOrName)
{
    ScratchDir dir;
    // The footer is 26 bytes: eight zeros, the 17 characters of the signature and a closing zero.
    Bytes footer(8, 0);
    for (char c : std::string("TRUEVISION-XFILE."))
        Put8(footer, static_cast<unsigned char>(c));
    Put8(footer, 0);
    Bytes withFooter = Header(2, 1, 1, 24, 0);
    PutAll(withFooter, {1, 2, 3});
    withFooter.insert(withFooter.end(), footer.begin(), footer.end());
    // The extension says nothing here, so the footer decides; in the next check the extension
    // alone is enough, in capitals and with contents too short for a header.
    EXPECT_TRUE(Tga().CanLoad(dir.Put("picture.dat", withFooter).c_str()));
    EXPECT_TRUE(Tga().CanLoad(dir.Put("x.TGA", Bytes{1, 2, 3}).c_str()));
    EXPECT_FALSE(Tga().CanLoad(dir.Put("x.dat", Bytes{1, 2, 3}).c_str()));
}

TEST(Tga, SaveWritesWhatLoadReads)
{
    ScratchDir dir;
    CImageData rgb;
    // A row has 9 bytes and the pitch is 12. The file size of 18 + 18 below shows that the three
    // padding bytes of each row are not written.
    ASSERT_TRUE(rgb.Create(3, 2, R8G8B8, 12)); // pitch wider than a row
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i)
            rgb.GetRow(y)[i] = BYTE(10 * y + i);
    std::string path = dir.File("rgb.tga");
    ASSERT_TRUE(Tga().Save(path.c_str(), &rgb, nullptr));
    Bytes written = ScratchDir::Bytes(path);
    ASSERT_EQ(written.size(), 18u + 18u);
    EXPECT_EQ(written[8], 0);
    EXPECT_EQ(written[9], 1);
    // Depth 24 and descriptor 0: the file is written with the bottom row first, and loading turns
    // it back.
    EXPECT_EQ(written[16], 24);
    EXPECT_EQ(written[17], 0);
    auto back = LoadImage(Tga(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(RowBytes(*back, 0), RowBytes(rgb, 0));
    EXPECT_EQ(RowBytes(*back, 1), RowBytes(rgb, 1));

    // R8G8B8 with an alpha image: 32 bits, alpha in fourth place
    CImageData alpha;
    ASSERT_TRUE(alpha.Create(3, 2, Index8));
    // Writing six bytes in one go counts on 3-pixel rows lying without gaps, so row 1 gets alpha
    // 103 to 105.
    for (int i = 0; i < 6; ++i)
        alpha.GetData()[i] = BYTE(100 + i);
    ASSERT_TRUE(Tga().Save(path.c_str(), &rgb, &alpha));
    back = LoadImage(Tga(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFormat(), A8R8G8B8);
    EXPECT_EQ(RowBytes(*back, 1), (Bytes{10, 11, 12, 103, 13, 14, 15, 104, 16, 17, 18, 105}));

    // Index8 with its palette
    CImageData indexed;
    ASSERT_TRUE(indexed.Create(2, 1, Index8));
    // Pixel 0 is left alone and expected to be 0 after the round trip, so Create has to clear the
    // buffer.
    indexed.GetData()[1] = 3;
    indexed.GetPalette()->SetColor(3, 200, 100, 50);
    ASSERT_TRUE(Tga().Save(path.c_str(), &indexed, nullptr));
    // The whole palette is written, 256 entries of three bytes, however few are used.
    EXPECT_EQ(ScratchDir::Bytes(path).size(), 18u + 768u + 2u);
    back = LoadImage(Tga(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(RowBytes(*back, 0), (Bytes{0, 3}));
    EXPECT_EQ(back->GetPalette()->GetGreen(3), 100);

    CImageData x555;
    ASSERT_TRUE(x555.Create(1, 1, X1R5G5B5));
    x555.GetData()[0] = 0x34;
    x555.GetData()[1] = 0x12;
    ASSERT_TRUE(Tga().Save(path.c_str(), &x555, nullptr));
    back = LoadImage(Tga(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(RowBytes(*back, 0), (Bytes{0x34, 0x12}));

    // Save refuses formats it has no layout for instead of converting them.
    for (int format : {A1R5G5B5, R5G6B5, A8, Index4}) {
        CImageData other;
        ASSERT_TRUE(other.Create(1, 1, format));
        EXPECT_FALSE(Tga().Save(path.c_str(), &other, nullptr)) << format;
    }
    EXPECT_FALSE(Tga().Save(dir.File("no/such/dir.tga").c_str(), &rgb, nullptr));
}
