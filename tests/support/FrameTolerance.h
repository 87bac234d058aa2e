// Frames of two renderers compared within a tolerance: a pixel differs when
// any colour channel is further apart than channelTolerance, and the frames
// agree when no more than maxDifferingShare of the pixels differ.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

// The tolerance the OpenGL renderer's frames keep to the software renderer's:
// edges land on other pixels (rasterisation rules, filtering at half texels),
// colours round differently.
constexpr int kRendererChannelTolerance = 32;
constexpr double kRendererDifferingShare = 0.01;

inline ::testing::AssertionResult FramesAgree(const std::vector<uint32_t>& actual,
                                              const std::vector<uint32_t>& expected, int width, int height,
                                              int channelTolerance = kRendererChannelTolerance,
                                              double maxDifferingShare = kRendererDifferingShare)
{
    const size_t count = static_cast<size_t>(width) * height;
    if (actual.size() != count || expected.size() != count)
        return ::testing::AssertionFailure()
               << "frames of " << actual.size() << " and " << expected.size() << " pixels, not " << count;
    size_t differing = 0;
    int largest = 0, firstX = -1, firstY = -1;
    for (size_t i = 0; i < count; ++i) {
        int worst = 0;
        for (int shift = 0; shift < 24; shift += 8)
            worst = std::max(worst, std::abs(static_cast<int>((actual[i] >> shift) & 0xFF) -
                                             static_cast<int>((expected[i] >> shift) & 0xFF)));
        largest = std::max(largest, worst);
        if (worst > channelTolerance && differing++ == 0) {
            firstX = static_cast<int>(i % width);
            firstY = static_cast<int>(i / width);
        }
    }
    const double share = static_cast<double>(differing) / static_cast<double>(count);
    auto result = share <= maxDifferingShare ? ::testing::AssertionSuccess() : ::testing::AssertionFailure();
    result << differing << " of " << count << " pixels (" << share * 100.0 << "%) differ by more than "
           << channelTolerance << ", largest channel difference " << largest;
    if (differing)
        result << ", first at " << firstX << ", " << firstY;
    return result;
}
