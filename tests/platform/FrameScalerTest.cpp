/*
 * Checks which method the scaler picks for a pair of sizes, and then the pixels it writes. Pattern
 * builds the source pictures and Expected works out in doubles what a filtered byte should be, so
 * results are held against plain arithmetic rather than stored images. Each of the tests that
 * scale reuses one scaler for its calls, so anything kept from an earlier size would show as a
 * wrong pixel.
 */
#include "platform/FrameScaler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A picture whose bytes differ pixel to pixel and channel to channel.
std::vector<uint32_t> Pattern(int width, int height, int pitch)
{
    // Columns from width up to pitch keep this filler, so a scaler that steps rows by width reads
    // wrong pixels and the comparison fails.
    std::vector<uint32_t> pixels(static_cast<size_t>(pitch) * height, 0xDEADBEEFu);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * pitch + x] =
                (static_cast<uint32_t>(x * 37 + y * 11) & 0xFF) << 24 | (static_cast<uint32_t>(x * 5) & 0xFF) << 16 |
                (static_cast<uint32_t>(y * 7) & 0xFF) << 8 | static_cast<uint32_t>((x ^ y) * 13 & 0xFF);
    return pixels;
}

// The bilinear sample the scaler should give, in doubles, at the centre of
// target pixel (x, y), for byte `shift` / 8.
double Expected(const std::vector<uint32_t>& source, int sw, int sh, int tw, int th, int x, int y, int shift)
{
    // Lines up pixel centres: from 64 to 144, target 1 sits at 1.5 * 64 / 144 - 0.5 = 0.167, which
    // is lower pixel 0 with weight 0.167. Target 0 comes to -0.278 and is clamped to 0.
    auto axis = [](int i, int from, int to, int* lower, double* weight) {
        double position = (i + 0.5) * from / to - 0.5;
        if (position < 0)
            position = 0;
        *lower = static_cast<int>(position);
        *weight = position - *lower;
        // The last source pixel has no upper neighbour, so it is repeated: target 143 of 144 lands
        // at 63.28 of 64 and becomes pixel 63 with weight 0.
        if (*lower >= from - 1) {
            *lower = from - 1;
            *weight = 0;
        }
    };
    int x0 = 0, y0 = 0;
    double fx = 0, fy = 0;
    axis(x, sw, tw, &x0, &fx);
    axis(y, sh, th, &y0, &fy);
    // The clamp keeps the reads below inside the vector, since a neighbour is fetched even when
    // its weight is zero, as with a one-pixel source.
    const int x1 = x0 + 1 < sw ? x0 + 1 : x0, y1 = y0 + 1 < sh ? y0 + 1 : y0;
    // Rows are stepped by sw, so the source must be packed, with its pitch equal to its width.
    auto at = [&](int px, int py) { return static_cast<double>((source[static_cast<size_t>(py) * sw + px] >> shift) & 0xFF); };
    const double top = at(x0, y0) * (1 - fx) + at(x1, y0) * fx;
    const double bottom = at(x0, y1) * (1 - fx) + at(x1, y1) * fx;
    return top * (1 - fy) + bottom * fy;
}

TEST(FrameScaler, ChoosesCopyNearestOrBilinearBySize)
{
    struct Case {
        int sw, sh, tw, th;
        FrameScaler::Method method;
    };
    // Nearest needs the same whole factor on both axes: 1280 x 1440 is 2 across and 3 down, so it
    // is filtered.
    const Case cases[] = {
        {640, 480, 640, 480, FrameScaler::Method::Copy},      {640, 480, 1280, 960, FrameScaler::Method::Nearest},
        {640, 480, 1920, 1440, FrameScaler::Method::Nearest}, {640, 480, 1440, 1080, FrameScaler::Method::Bilinear},
        {640, 480, 1280, 1440, FrameScaler::Method::Bilinear}, {640, 480, 320, 240, FrameScaler::Method::Bilinear},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameScaler::MethodFor(c.sw, c.sh, c.tw, c.th), c.method) << c.tw << " x " << c.th;
}

// Whole-number factors repeat each pixel as a square; the rows of the
// target outside the rectangle (its pitch) stay untouched.
TEST(FrameScaler, WholeFactorsRepeatPixelsAndKeepThePitch)
{
    FrameScaler scaler;
    for (int factor : {1, 2, 3}) {
        // The source pitch is 15 and the target pitch differs from it (31 at factor 2), so mixing
        // up the two shows.
        const int sw = 13, sh = 7, pitch = sw * factor + 5;
        const std::vector<uint32_t> source = Pattern(sw, sh, sw + 2);
        std::vector<uint32_t> target(static_cast<size_t>(pitch) * sh * factor, 0x01020304u);
        ASSERT_TRUE(scaler.Scale(source.data(), sw, sh, sw + 2, target.data(), sw * factor, sh * factor, pitch));
        for (int y = 0; y < sh * factor; ++y)
            for (int x = 0; x < pitch; ++x) {
                // At factor 3, target (7, 4) must equal source (2, 1).
                const uint32_t want =
                    x < sw * factor ? source[static_cast<size_t>(y / factor) * (sw + 2) + x / factor] : 0x01020304u;
                ASSERT_EQ(target[static_cast<size_t>(y) * pitch + x], want) << factor << ": " << x << "," << y;
            }
    }
}

// Other factors filter: every byte within two of the exact bilinear value
// (positions in 256ths of a pixel, each pass rounded to a byte),
// the corners exactly the source's corners, and a flat picture stays flat.
TEST(FrameScaler, OtherFactorsFilterBilinearly)
{
    struct Case {
        int sw, sh, tw, th;
    };
    // These cover an equal fractional factor, unequal factors, a source without neighbours, one
    // unchanged axis and a reduction.
    const Case cases[] = {{64, 48, 144, 108}, {17, 9, 40, 31}, {1, 1, 5, 3}, {2, 5, 3, 5}, {40, 30, 25, 20}};
    FrameScaler scaler;
    for (const Case& c : cases) {
        const std::vector<uint32_t> source = Pattern(c.sw, c.sh, c.sw);
        std::vector<uint32_t> target(static_cast<size_t>(c.tw) * c.th);
        ASSERT_TRUE(scaler.Scale(source.data(), c.sw, c.sh, c.sw, target.data(), c.tw, c.th, c.tw));
        // Misses are counted so that a broken filter reports one number per case instead of a
        // failure for each byte.
        int far = 0;
        for (int y = 0; y < c.th; ++y)
            for (int x = 0; x < c.tw; ++x)
                for (int shift = 0; shift < 32; shift += 8) {
                    const double want = Expected(source, c.sw, c.sh, c.tw, c.th, x, y, shift);
                    const double got = (target[static_cast<size_t>(y) * c.tw + x] >> shift) & 0xFF;
                    far += std::abs(got - want) > 2.01;
                }
        EXPECT_EQ(far, 0) << c.sw << " x " << c.sh << " to " << c.tw << " x " << c.th;
        // Only when growing does the first target centre fall before the first source centre and
        // get clamped to the corner. From 40 to 25 it lies at 0.5 * 1.6 - 0.5 = 0.3, which blends
        // in neighbours.
        if (c.tw >= c.sw) {
            EXPECT_EQ(target[0], source[0]) << c.tw;
        }
    }
    // Mixing equal values must return that value exactly, so no tolerance here: weights that did
    // not add up to a whole would shift the colour.
    const std::vector<uint32_t> flat(640 * 480, 0xFF5A8A96u);
    std::vector<uint32_t> target(1440 * 1080);
    ASSERT_TRUE(scaler.Scale(flat.data(), 640, 480, 640, target.data(), 1440, 1080, 1440));
    for (uint32_t pixel : target)
        ASSERT_EQ(pixel, 0xFF5A8A96u);
}

TEST(FrameScaler, RefusesEmptySizesAndShortPitches)
{
    FrameScaler scaler;
    // The target's 7 differs from the source's 1, so a refused call that had already written
    // pixels would be noticed at the end.
    std::vector<uint32_t> source(16, 1), target(64, 7);
    EXPECT_FALSE(scaler.Scale(source.data(), 4, 4, 3, target.data(), 8, 8, 8));
    EXPECT_FALSE(scaler.Scale(source.data(), 4, 4, 4, target.data(), 8, 8, 7));
    EXPECT_FALSE(scaler.Scale(source.data(), 0, 4, 4, target.data(), 8, 8, 8));
    EXPECT_FALSE(scaler.Scale(source.data(), 4, 4, 4, target.data(), 8, -1, 8));
    EXPECT_FALSE(scaler.Scale(nullptr, 4, 4, 4, target.data(), 8, 8, 8));
    for (uint32_t pixel : target)
        EXPECT_EQ(pixel, 7u);
}

} // namespace
