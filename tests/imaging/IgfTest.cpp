/*
 * Checks the "IGF Image" format from both sides: pictures are saved and compared byte by byte with
 * the expected layout, and files built by hand are loaded to see which ones are accepted. One
 * frame is stored in the plain picture layout, while several frames or none use the animation
 * layout, whose first byte is 8. The last test covers Image and Animation, which write a similar
 * layout and report failures through the log.
 */
#include "imaging/Animation.h"
#include "imaging/CImageLoader.h"

#include "ImagingTestSupport.h"
#include "framework/LogCapture.h"
#include "platform/Win32File.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The name must match a registered format exactly, because the lookup result is dereferenced at
// once.
CFormat& Igf()
{
    return *GetImageLoader()->GetFormat("IGF Image");
}

// Builds the 14 bytes that precede the pixels: kind and bits as one byte each, a 32-bit 1, width
// and height as 16 bits each, and a 32-bit 0. Pixels and palette are appended by the caller.
Bytes IgfHeader(int kind, int bits, int width, int height)
{
    Bytes b;
    PutAll(b, {unsigned(kind), unsigned(bits)});
    Put32(b, 1);
    Put16(b, width);
    Put16(b, height);
    Put32(b, 0);
    return b;
}

} // namespace

TEST(Igf, SaveWritesTheRawLayoutAndLoadReadsIt)
{
    ScratchDir dir;
    CImageData rgb;
    ASSERT_TRUE(rgb.Create(2, 1, R8G8B8));
    const BYTE pixels[] = {1, 2, 3, 4, 5, 6};
    memcpy(rgb.GetData(), pixels, 6);
    std::string path = dir.File("rgb.igf");
    ASSERT_TRUE(Igf().Save(path.c_str(), &rgb, nullptr));
    // 0x18 is 24 bits per pixel. Numbers are stored low byte first, and the six pixel bytes follow
    // the header unchanged.
    EXPECT_EQ(ScratchDir::Bytes(path), (Bytes{1, 0x18, 1, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6}));
    auto back = LoadImage(Igf(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFormat(), R8G8B8);
    EXPECT_EQ(RowBytes(*back, 0), (Bytes{1, 2, 3, 4, 5, 6}));

    // Index8 with a palette: kind 6, a zero byte and 768 palette bytes
    CImageData indexed;
    ASSERT_TRUE(indexed.Create(3, 2, Index8));
    // In a picture three pixels wide, byte 4 is column 1 of row 1, which is where it is looked up
    // after loading.
    indexed.GetData()[4] = 9;
    indexed.GetPalette()->SetColor(9, 10, 20, 30);
    ASSERT_TRUE(Igf().Save(path.c_str(), &indexed, nullptr));
    Bytes written = ScratchDir::Bytes(path);
    ASSERT_EQ(written.size(), 14u + 6u + 1u + 768u);
    EXPECT_EQ(written[0], 6);
    EXPECT_EQ(written[20], 0);
    // The palette starts at 14 + 6 + 1 = 21 with three bytes per colour, so colour 9 is 27 bytes
    // in and its red comes first.
    EXPECT_EQ(written[21 + 27], 10);
    back = LoadImage(Igf(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetRow(1)[1], 9);
    EXPECT_EQ(back->GetPalette()->GetBlue(9), 30);

    // A8R8G8B8 comes back as X8R8G8B8 with the fourth bytes kept
    CImageData argb;
    ASSERT_TRUE(argb.Create(1, 1, A8R8G8B8, 8));
    memcpy(argb.GetData(), "\x01\x02\x03\x80", 4);
    ASSERT_TRUE(Igf().Save(path.c_str(), &argb, nullptr));
    // The buffer has a pitch of 8, but only the 4 bytes of the row are written: 14 + 4 = 18.
    EXPECT_EQ(ScratchDir::Bytes(path).size(), 18u);
    back = LoadImage(Igf(), path);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetFormat(), X8R8G8B8);
    EXPECT_EQ(RowBytes(*back, 0), (Bytes{1, 2, 3, 0x80}));

    for (int format : {X1R5G5B5, R5G6B5}) {
        CImageData words;
        ASSERT_TRUE(words.Create(1, 1, format));
        words.GetData()[0] = 0x21;
        ASSERT_TRUE(Igf().Save(path.c_str(), &words, nullptr));
        back = LoadImage(Igf(), path);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetFormat(), format);
        EXPECT_EQ(back->GetData()[0], 0x21);
    }

    // A format outside the table leaves an empty file behind.
    CImageData a1r5;
    ASSERT_TRUE(a1r5.Create(1, 1, A1R5G5B5));
    EXPECT_FALSE(Igf().Save(path.c_str(), &a1r5, nullptr));
    EXPECT_TRUE(ScratchDir::Bytes(path).empty());
}

TEST(Igf, KindsNamesAndBadHeaders)
{
    ScratchDir dir;
    Bytes kind1 = IgfHeader(1, 8, 2, 1);
    PutAll(kind1, {7, 200});
    std::string upper = dir.Put("picture.IGF", kind1);
    auto image = LoadImage(Igf(), upper);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPalette(), nullptr); // read as a grey ramp
    // CanLoad accepts the contents under a .dat name, while LoadFrames refuses the very same file.
    // The upper-case .IGF above was loaded, so the case of the extension does not matter.
    EXPECT_TRUE(Igf().CanLoad(dir.Put("picture.dat", kind1).c_str()));
    EXPECT_EQ(Igf().LoadFrames(dir.File("picture.dat").c_str()), nullptr);

    // Kind 5 carries an extra block after the pixels: a 32-bit length, here 10, and that many
    // bytes. They must not disturb the picture.
    Bytes kind5 = IgfHeader(5, 24, 1, 1);
    PutAll(kind5, {1, 2, 3});
    Put32(kind5, 10);
    kind5.insert(kind5.end(), 10, 0xEE);
    image = LoadImage(Igf(), dir.Put("k5.igf", kind5));
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{1, 2, 3}));

    // kind 7 reads its palette like kind 6; unknown bits give an empty buffer
    Bytes kind7 = IgfHeader(7, 8, 1, 1);
    // One pixel, the zero byte, then a palette that breaks off after its first colour. The file
    // still loads, and that colour is usable.
    PutAll(kind7, {0, 0, 11, 22, 33});
    image = LoadImage(Igf(), dir.Put("k7.igf", kind7));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetPalette()->GetGreen(0), 22);
    image = LoadImage(Igf(), dir.Put("b12.igf", IgfHeader(1, 12, 4, 4)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), ImageFormatNone);
    EXPECT_EQ(image->GetData(), nullptr);
    // An unknown kind loads as an empty image rather than failing, yet CanLoad says no to it.
    image = LoadImage(Igf(), dir.Put("k3.igf", Bytes{3, 8, 0, 0}));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetFormat(), ImageFormatNone);
    EXPECT_FALSE(Igf().CanLoad(dir.File("k3.igf").c_str()));

    // short pixel data stays zero
    Bytes shortFile = IgfHeader(1, 24, 2, 1);
    PutAll(shortFile, {5});
    image = LoadImage(Igf(), dir.Put("s.igf", shortFile));
    ASSERT_TRUE(image);
    EXPECT_EQ(RowBytes(*image, 0), (Bytes{5, 0, 0, 0, 0, 0}));

    Bytes pastEnd = IgfHeader(5, 8, 1, 1);
    PutAll(pastEnd, {1});
    Put32(pastEnd, 1000);
    // Refused in turn: an extra block said to be 1000 bytes long with none present, a width of
    // zero, a picture of about 16 GiB, and a header cut off after three bytes.
    const Bytes refused[] = {pastEnd, IgfHeader(1, 24, 0, 5), IgfHeader(1, 32, 65535, 65535), Bytes{1, 24, 1}};
    for (const Bytes& bad : refused)
        EXPECT_EQ(Igf().LoadFrames(dir.Put("bad.igf", bad).c_str()), nullptr);
    EXPECT_TRUE(Igf().QueryFlag(5));
    EXPECT_FALSE(Igf().QueryFlag(0));
}

TEST(Igf, SeveralFramesAreWrittenInTheAnimationLayout)
{
    ScratchDir dir;
    ImageFrameList frames;
    for (int i = 0; i < 2; ++i) {
        auto* image = new CImageData();
        ASSERT_TRUE(image->Create(2, 1, R8G8B8));
        image->GetData()[0] = BYTE(i + 1);
        // Delays are held in thousandths of a second: 500 is written as the float 0.5.
        frames.AddFrame(image)->delay = 500;
    }
    std::string path = dir.File("anim.igf");
    ASSERT_TRUE(Igf().SaveFrames(path.c_str(), &frames));
    Bytes written = ScratchDir::Bytes(path);
    // The file header takes 10 bytes. Each frame adds 8 bytes of its own, 8 for size and tag, and
    // 2 * 3 = 6 pixel bytes.
    ASSERT_EQ(written.size(), 10u + 2 * (8u + 8u + 6u));
    EXPECT_EQ(written[0], 8);
    EXPECT_EQ(written[1], 24);
    EXPECT_EQ(written[2], 2);
    EXPECT_EQ(written[6], 3);
    // 0.5 seconds as a float, then 0, width 2, height 1, tag 0, pixels
    EXPECT_EQ(Bytes(written.begin() + 10, written.begin() + 32),
              (Bytes{0, 0, 0, 0x3F, 0, 0, 0, 0, 2, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0}));
    // IGF saves the animation layout but does not claim to load it, so this file cannot be read
    // back here.
    EXPECT_FALSE(Igf().CanLoad(path.c_str()));

    ImageFrameList one;
    auto* single = new CImageData();
    ASSERT_TRUE(single->Create(1, 1, R8G8B8));
    one.AddFrame(single);
    ASSERT_TRUE(Igf().SaveFrames(path.c_str(), &one));
    // A list with a single frame falls back to the plain layout, seen by its first byte 1 instead
    // of 8.
    EXPECT_EQ(ScratchDir::Bytes(path)[0], 1);

    ImageFrameList none;
    ASSERT_TRUE(Igf().SaveFrames(path.c_str(), &none));
    // With no frame to take the bits from, they are written as 0, and the header stands alone.
    EXPECT_EQ(ScratchDir::Bytes(path), (Bytes{8, 0, 0, 0, 0, 0, 3, 0, 0, 0}));
    EXPECT_FALSE(Igf().SaveFrames(nullptr, &none));
    EXPECT_FALSE(Igf().SaveFrames(path.c_str(), nullptr));
}

TEST(Animation, ImagesFromBuffersAndTheirByteCounts)
{
    ScratchDir dir;
    ScopedLogCapture log;
    struct Case {
        int format;
        int width;
        int bits;
        uint32_t rowLength;
    };
    // Rows are rounded up to whole bytes: ten 1-bit pixels need 2 and three 4-bit pixels need 2.
    // X1R5G5B5 reports 15 bits but still takes two bytes per pixel, so three pixels make 6.
    const Case cases[] = {
        {X1R5G5B5, 3, 15, 6}, {Index1, 10, 1, 2}, {Index4, 3, 4, 2}, {R8G8B8, 2, 24, 6}, {A8, 5, 8, 5}};
    for (const Case& c : cases) {
        CImageData buffer;
        ASSERT_TRUE(buffer.Create(c.width, 2, c.format));
        Image image;
        image.FromImageData(buffer);
        EXPECT_EQ(image.GetBitsPerPixel(), c.bits) << c.format;
        EXPECT_EQ(image.GetRowLength(), c.rowLength) << c.format;
        EXPECT_EQ(image.GetHeight(), 2);
    }
    CImageData a4;
    ASSERT_TRUE(a4.Create(2, 2, A4R4G4B4));
    Image rejected;
    rejected.FromImageData(a4);
    // An unsupported format leaves the image without a size and adds one log line with the format
    // number.
    EXPECT_EQ(rejected.GetWidth(), 0);
    EXPECT_EQ(log.Count("Cannot create image from ImageData Format 9\n\n"), 1u);

    Animation animation(7);
    EXPECT_FALSE(animation.Add(nullptr, 1));
    EXPECT_EQ(animation.GetCount(), 0u);
    auto* image = new Image();
    ASSERT_TRUE(image->Create(2, 2, 24, 0, 0x11223344));
    ASSERT_TRUE(animation.Add(image, 0x3F000000));
    std::string path = dir.File("a.anim");
    ASSERT_TRUE(animation.Save(path.c_str()));
    Bytes written = ScratchDir::Bytes(path);
    // 10 bytes of file header, 8 for the frame, 8 for size and tag, and 2 * 2 * 3 = 12 pixel
    // bytes.
    ASSERT_EQ(written.size(), 38u);
    EXPECT_EQ(Bytes(written.begin(), written.begin() + 10), (Bytes{8, 24, 1, 0, 0, 0, 7, 0, 0, 0}));
    // Width and height come first, then the last argument of Create with its low byte first.
    EXPECT_EQ(Bytes(written.begin() + 18, written.begin() + 26), (Bytes{2, 0, 2, 0, 0x44, 0x33, 0x22, 0x11}));

    // The parent directories do not exist, so the file cannot be created. Save reports the full
    // path once and leaves nothing behind.
    std::string nowhere = dir.File("no/such/dir/a.anim");
    EXPECT_FALSE(animation.Save(nowhere.c_str()));
    EXPECT_EQ(log.Count("Fehler: Animation.Save Could'nt save " + nowhere + ".\n"), 1u);
    EXPECT_FALSE(std::filesystem::exists(nowhere));

    EXPECT_FALSE(image->SaveAt(INVALID_HANDLE_VALUE));
    EXPECT_EQ(log.Count("Fehler: Image.SaveAt Could'nt save Image.\n"), 1u);
}
