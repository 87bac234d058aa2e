/*
 * Builds TGA, BMP and IGF files in memory, whole and cut at different places, and checks how
 * loading them reports a premature end. A header builder supplies the fixed part, Plus appends
 * map, palette or pixel bytes, and the loader picks the reader for the stored file. A cut file
 * must still give a picture, with its path told once to the listener and once in the log. The
 * listener is shared state that points at a local vector, so the test unregisters it before that
 * vector goes away.
 */
#include "imaging/ShortFile.h"
#include "imaging/CImageLoader.h"

#include "ImagingTestSupport.h"
#include "framework/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives the 18 header bytes. A map length above zero also switches on the map type and 24-bit
// entries, and descriptor 0x20 stores the top row first.
Bytes TgaHeader(int imageType, int width, int height, int depth, int mapLength = 0)
{
    Bytes b;
    PutAll(b, {0, unsigned(mapLength ? 1 : 0), unsigned(imageType)});
    Put16(b, 0);
    Put16(b, mapLength);
    Put8(b, mapLength ? 24 : 0);
    for (int i = 0; i < 2; ++i)
        Put16(b, 0);
    Put16(b, width);
    Put16(b, height);
    PutAll(b, {unsigned(depth), 0x20});
    return b;
}

// Gives 54 bytes: 14 of file header and 40 of info header. File size and data offset stay zero,
// and the whole files below still load as complete.
Bytes BmpHeader(int32_t width, int32_t height, int bits, uint32_t compression = 0)
{
    Bytes b{'B', 'M'};
    for (uint32_t v : {0u, 0u, 0u, 40u, uint32_t(width), uint32_t(height)})
        Put32(b, v);
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    for (int i = 0; i < 5; ++i)
        Put32(b, 0);
    return b;
}

Bytes IgfHeader(int kind, int bits, int width, int height)
{
    Bytes b{static_cast<unsigned char>(kind), static_cast<unsigned char>(bits), 1, 0, 0, 0};
    Put16(b, width);
    Put16(b, height);
    Put32(b, 0);
    return b;
}

// The bytes are taken by value, so the caller's header stays unchanged and calls can be nested.
Bytes Plus(Bytes b, std::initializer_list<unsigned> more)
{
    PutAll(b, more);
    return b;
}

Bytes Plus(Bytes b, size_t count, unsigned value)
{
    b.insert(b.end(), count, static_cast<unsigned char>(value));
    return b;
}

} // namespace

// Each reader keeps what a file that ends early holds and says that it ended
// early: once on the diagnostic channel and once to the listener. Whole
// files say nothing.
TEST(ShortFile, ReadersSayWhenAFileEndsEarly)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool complete;
    };
    // The cuts fall in different parts of a file. In cut-runs.tga, 0x81 gives two of four pixels;
    // in cut-rows.bmp, a row is three bytes padded to four and only one of two rows is there;
    // whole-runs.bmp differs from its cut twin just by the end marker 0, 1.
    const Case cases[] = {
        {"header-only.tga", TgaHeader(2, 4, 4, 32), false},
        {"whole.tga", Plus(TgaHeader(2, 1, 1, 24), {1, 2, 3}), true},
        {"cut-runs.tga", Plus(TgaHeader(10, 4, 1, 24), {0x81, 1, 2, 3}), false},
        {"cut-run-value.tga", Plus(TgaHeader(10, 2, 1, 24), {0x81, 1}), false},
        {"whole-runs.tga", Plus(TgaHeader(10, 2, 1, 24), {0x81, 1, 2, 3}), true},
        {"cut-map.tga", Plus(TgaHeader(1, 1, 1, 8, 2), {1, 2, 3}), false},
        {"cut-rows.bmp", Plus(BmpHeader(1, 2, 24), {1, 2, 3, 0}), false},
        {"whole.bmp", Plus(BmpHeader(1, 1, 24), {1, 2, 3, 0}), true},
        {"cut-palette.bmp", Plus(BmpHeader(1, 1, 4), 40, 7), false},
        {"cut-runs.bmp", Plus(Plus(BmpHeader(4, 2, 8, 1), 1024, 0), {2, 5}), false},
        {"whole-runs.bmp", Plus(Plus(BmpHeader(4, 2, 8, 1), 1024, 0), {2, 5, 0, 1}), true},
        {"cut-pixels.igf", Plus(IgfHeader(1, 24, 2, 2), {1, 2, 3}), false},
        {"whole.igf", Plus(IgfHeader(1, 8, 1, 1), {9}), true},
        {"cut-palette.igf", Plus(IgfHeader(6, 8, 1, 1), {9, 0, 1, 2, 3}), false},
        {"whole-palette.igf", Plus(IgfHeader(6, 8, 1, 1), 2 + 768, 4), true},
    };
    ScratchDir dir;
    std::vector<std::string> heard;
    // The listener is a plain function pointer, so the vector travels as its context argument and
    // the lambda captures nothing.
    SetShortFileListener(
        [](const char* path, void* to) { static_cast<std::vector<std::string>*>(to)->push_back(path); }, &heard);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        heard.clear();
        ScopedLogCapture log;
        const std::string path = dir.Put(c.name, c.bytes);
        CFormat* format = GetImageLoader()->FindFormatFor(path.c_str());
        ASSERT_NE(format, nullptr);
        auto image = LoadImage(*format, path);
        ASSERT_TRUE(image) << "a short file still gives its picture";
        const std::vector<std::string> expected =
            c.complete ? std::vector<std::string>{} : std::vector<std::string>{path};
        EXPECT_EQ(heard, expected);
        size_t lines = 0;
        // Lines are counted, not merely searched for, so a reader that reports the same file twice
        // fails.
        for (const std::string& line : log.Lines())
            lines += line.find(path + " ended early") != std::string::npos;
        EXPECT_EQ(lines, c.complete ? 0u : 1u);
    }
    // From here on a load must not touch the vector, which the check for an empty list confirms.
    SetShortFileListener(nullptr, nullptr);
    // Without a listener the diagnostic line alone remains.
    heard.clear();
    ScopedLogCapture log;
    auto image = LoadImage(*GetImageLoader()->GetFormat("TGA Image"), dir.Put("again.tga", TgaHeader(2, 4, 4, 32)));
    EXPECT_TRUE(image);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(log.Lines().size(), 1u);
}
