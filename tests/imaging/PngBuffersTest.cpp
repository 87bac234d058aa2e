// The PNG handler decodes through libpng on Linux and through the Windows
// Imaging Component on Windows; both must fill the same buffers. Each
// interop picture's buffers (format, size, pixel rows, palette, alpha rows)
// are summed into one digest, recorded from the libpng reader, and every
// system's reader must give exactly that digest: 16-bit samples keep their
// high byte on both, so there is no rounding difference to allow for.
#include "imaging/CImageLoader.h"

#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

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

void PutBig32(Bytes& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<unsigned char>(v >> shift));
}

void PutChunk(Bytes& out, const char* type, const Bytes& data)
{
    PutBig32(out, static_cast<uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBig32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// A PNG of one row: the samples as the row's bytes after filter byte 0, with
// the chunks the reader takes from the header.
Bytes OneRowPng(int width, int depth, int colorType, const Bytes& row, const Bytes& palette, const Bytes& transparency)
{
    Bytes out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    PutBig32(header, static_cast<uint32_t>(width));
    PutBig32(header, 1);
    header.insert(header.end(), {static_cast<unsigned char>(depth), static_cast<unsigned char>(colorType), 0, 0, 0});
    PutChunk(out, "IHDR", header);
    if (!palette.empty())
        PutChunk(out, "PLTE", palette);
    if (!transparency.empty())
        PutChunk(out, "tRNS", transparency);
    Bytes raw{0};
    raw.insert(raw.end(), row.begin(), row.end());
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    PutChunk(out, "IDAT", packed);
    PutChunk(out, "IEND", {});
    return out;
}

} // namespace

// Transparency keys, which the interop pictures lack: a grey or RGB sample
// equal to the key (compared at the file's own depth) becomes a transparent
// pixel of the alpha image, 16-bit samples keep their high byte, grey below
// 8 bits widens by bit replication, and palette entries past tRNS stay
// opaque while indices past the palette are black.
TEST(PngBuffers, TransparencyKeysBecomeTheAlphaImage)
{
    struct Case {
        const char* name;
        int depth;
        int colorType;
        Bytes row, palette, transparency;
        int format;
        Bytes colour, alpha;
    };
    const Case cases[] = {
        {"grey2", 2, 0, {0x1B}, {}, {0x00, 0x02}, Index8, {0x00, 0x55, 0xAA, 0xFF}, {255, 255, 0, 255}},
        {"grey16", 16, 0, {0x12, 0x34, 0xAB, 0xCD}, {}, {0x12, 0x34}, Index8, {0x12, 0xAB}, {0, 255}},
        {"rgb8", 8, 2, {1, 2, 3, 4, 5, 6}, {}, {0, 4, 0, 5, 0, 6}, R8G8B8, {3, 2, 1, 6, 5, 4}, {255, 0}},
        {"rgb16", 16, 2, {1, 9, 2, 9, 3, 9, 1, 8, 2, 9, 3, 9}, {}, {1, 9, 2, 9, 3, 9}, R8G8B8,
         {3, 2, 1, 3, 2, 1}, {0, 255}},
        {"palette", 8, 3, {0, 1, 2, 3}, {10, 20, 30, 40, 50, 60, 70, 80, 90}, {128}, R8G8B8,
         {30, 20, 10, 60, 50, 40, 90, 80, 70, 0, 0, 0}, {128, 255, 255, 255}},
    };
    ScratchDir dir;
    CFormat* png = GetImageLoader()->GetFormat("PNG Image");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int width = static_cast<int>(c.alpha.size());
        const std::string path =
            dir.Put(std::string(c.name) + ".png", OneRowPng(width, c.depth, c.colorType, c.row, c.palette, c.transparency));
        std::unique_ptr<ImageFrameList> frames(png->LoadFrames(path.c_str()));
        ASSERT_TRUE(frames);
        const CImageData* image = frames->GetImage(0, 0);
        const CImageData* alpha = frames->GetAlpha(0, 0);
        ASSERT_EQ(image->GetFormat(), c.format);
        ASSERT_NE(alpha, nullptr);
        Bytes colour(image->GetRow(0), image->GetRow(0) + image->GetRowLength());
        if (c.format == Index8)
            for (unsigned char& v : colour)
                v = image->GetPalette()->GetRed(v);
        EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(Bytes(alpha->GetRow(0), alpha->GetRow(0) + width), c.alpha);
    }
}

// Damaged files give no picture on either reader.
TEST(PngBuffers, DamagedFilesGiveNull)
{
    ScratchDir dir;
    CFormat* png = GetImageLoader()->GetFormat("PNG Image");
    const Bytes good = ScratchDir::Bytes(Fixture("im-png-rgb8.png"));
    ASSERT_GT(good.size(), 100u);
    Bytes wrongSignature = good;
    wrongSignature[1] = 'J';
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes headerOnly(good.begin(), good.begin() + 33);
    Bytes noHeader(good.begin(), good.begin() + 8);
    PutChunk(noHeader, "IEND", {});
    Bytes corrupt = good;
    for (size_t i = 60; i < corrupt.size() - 12; ++i)
        corrupt[i] ^= 0x5A;
    const std::pair<const char*, const Bytes*> files[] = {
        {"signature", &wrongSignature}, {"truncated", &truncated}, {"header-only", &headerOnly},
        {"no-header", &noHeader},       {"corrupt", &corrupt},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        std::unique_ptr<ImageFrameList> frames(png->LoadFrames(dir.Put(std::string(name) + ".png", *bytes).c_str()));
        EXPECT_FALSE(frames);
    }
    EXPECT_FALSE(png->LoadFrames(dir.File("missing.png").c_str()));
}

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
