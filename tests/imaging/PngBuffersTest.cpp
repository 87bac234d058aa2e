// The PNG handler decodes through libpng on Linux and through the Windows
// Imaging Component on Windows; both must fill the same buffers. Each
// interop picture's buffers (format, size, pixel rows, palette, alpha rows)
// are summed into one digest, recorded from the libpng reader, and every
// system's reader must give exactly that digest: 16-bit samples keep their
// high byte on both, so there is no rounding difference to allow for.
#include "imaging/CImageLoader.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

class Digest {
public:
    void Add(const void* data, size_t size)
    {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_value ^= p[i];
            m_value *= 0x100000001B3ull;
        }
    }
    void Add(int32_t v) { Add(&v, sizeof v); }
    void AddRows(const CImageData& image)
    {
        Add(image.GetFormat());
        Add(image.GetWidth());
        Add(image.GetHeight());
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            Add(image.GetRow(y), size_t(image.GetRowLength()));
    }
    uint64_t Value() const { return m_value; }

private:
    uint64_t m_value = 0xCBF29CE484222325ull;
};

uint64_t DigestOf(const CImageData& image, const CImageData* alpha)
{
    Digest d;
    d.AddRows(image);
    const CPalette* palette = image.GetPalette();
    d.Add(palette ? palette->GetCount() : -1);
    for (int32_t i = 0; palette && i < palette->GetCount(); ++i) {
        const unsigned char rgb[3] = {palette->GetRed(i), palette->GetGreen(i), palette->GetBlue(i)};
        d.Add(rgb, 3);
    }
    d.Add(alpha ? 1 : 0);
    if (alpha)
        d.AddRows(*alpha);
    return d.Value();
}

struct Expected {
    const char* file;
    uint64_t digest;
};

// Recorded from the libpng reader.
constexpr Expected kPictures[] = {
    {"im-png-grey1.png", 0xc5e421f7a2a18fc2ull},
    {"im-png-grey2.png", 0x399b1a87279fd891ull},
    {"im-png-grey4.png", 0x73415ce34cf9f7eeull},
    {"im-png-grey8.png", 0x1d4941922cee5657ull},
    {"im-png-grey16.png", 0xb89707a5877e6a73ull},
    {"im-png-palette.png", 0xd43687edc0da8f64ull},
    {"im-png-palette4.png", 0x9cef3b29e3ca32bdull},
    {"im-png-palette-trns.png", 0x8d5c20f293d240a0ull},
    {"im-png-rgb8.png", 0x0ad2c6590ae25ec9ull},
    {"im-png-rgb16.png", 0x0ad2c6590ae25ec9ull},
    {"im-png-grey-alpha.png", 0x1d5e14db4cc14596ull},
    {"im-png-rgba8.png", 0x6765f1e6bcd2f288ull},
    {"im-png-rgba16.png", 0x6765f1e6bcd2f288ull},
};

std::string Fixture(const char* name)
{
    const char* root = getenv("VARNEK_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/imaging/interop/" + name;
}

} // namespace

TEST(PngBuffers, EverySystemsReaderFillsTheBuffersLibpngFills)
{
    CFormat* png = GetImageLoader()->GetFormat("PNG Image");
    ASSERT_NE(png, nullptr);
    for (const Expected& picture : kPictures) {
        SCOPED_TRACE(picture.file);
        std::unique_ptr<ImageFrameList> frames(png->LoadFrames(Fixture(picture.file).c_str()));
        ASSERT_TRUE(frames);
        const uint64_t digest = DigestOf(*frames->GetImage(0, 0), frames->GetAlpha(0, 0));
        EXPECT_EQ(digest, picture.digest) << "0x" << std::hex << digest;
    }
}
