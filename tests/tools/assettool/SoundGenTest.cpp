/*
 * Checks the generated sounds as sample data and the WAV encoder as bytes, with no audio device
 * involved. Each sound is made anew from its function and measured for length, loudness and a
 * quiet end. The rolling sound is exempt from the quiet end and is tested for a smooth join
 * instead. The encoder gets five hand-picked samples, so each header field can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "tools/assettool/generate/GameSounds.h"

using namespace assetgen;

namespace {

// The subtraction is done in int, so a jump from -32768 to 32767 gives 65535 without overflow.
// Fewer than two samples give 0.
int MaxStep(const std::vector<int16_t>& s)
{
    int step = 0;
    for (size_t i = 1; i < s.size(); ++i)
        step = std::max(step, std::abs(s[i] - s[i - 1]));
    return step;
}

// Widened to int first, because the magnitude of -32768 does not fit in 16 bits.
int Peak(const std::vector<int16_t>& s)
{
    int peak = 0;
    for (int16_t v : s)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    return peak;
}

// The top byte is cast before the shift, since a value of 0x80 or more shifted by 24 would not fit
// in a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

} // namespace

TEST(GeneratedSounds, AudibleUnclippedAndSilentAtTheirEnds)
{
    struct Case {
        const char* name;
        PcmSound (*make)();
        double minSeconds, maxSeconds;
    } cases[] = {{"coin", MakeCoinSound, 0.2, 1.0},
                 {"crack", MakeCrackSound, 0.2, 1.0},
                 {"chicken", MakeChickenSound, 0.5, 2.0},
                 {"rooster", MakeRoosterSound, 1.0, 3.0},
                 {"roll", MakeRollSound, 0.5, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcmSound s = c.make();
        double seconds = static_cast<double>(s.samples.size()) / s.rate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        EXPECT_GT(Peak(s.samples), 16000);
        EXPECT_LT(Peak(s.samples), 32000);
        if (std::strcmp(c.name, "roll") == 0)
            continue;
        // One-shots fade out instead of stopping with a click.
        std::vector<int16_t> tail(s.samples.end() - s.rate / 100, s.samples.end());
        // The tail is a hundredth of the rate in samples, which is the last 10 milliseconds.
        EXPECT_LT(Peak(tail), 600);
    }
}

TEST(GeneratedSounds, RollLoopsWithoutASeamAtAboutTwentyKilohertz)
{
    PcmSound roll = MakeRollSound();
    EXPECT_GE(roll.rate, 19000);
    EXPECT_LE(roll.rate, 22000);
    // The step from the last sample back to the first is no bigger than the
    // steps inside the sound.
    int seam = std::abs(roll.samples.front() - roll.samples.back());
    EXPECT_LE(seam, MaxStep(roll.samples));
    // And the loop's start continues the end's motion (no corner in the wave).
    size_t n = roll.samples.size();
    int slopeEnd = roll.samples[n - 1] - roll.samples[n - 2];
    int slopeStart = roll.samples[1] - roll.samples[0];
    // Allows a change of slope up to two thirds of the largest step: a step of 900 gives a limit
    // of 601.
    EXPECT_LE(std::abs(slopeEnd - slopeStart), 2 * MaxStep(roll.samples) / 3 + 1);
}

TEST(GeneratedSounds, WaveFileLayout)
{
    PcmSound s;
    s.rate = 20800;
    s.samples = {0, 1, -1, 32767, -32768};
    std::vector<uint8_t> b = EncodeWav(s);
    ASSERT_EQ(b.size(), 44u + 10u);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size leaves out its own tag and size field: 54 - 8 = 46.
    EXPECT_EQ(U32(b, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(U32(b, 16), 16u);
    EXPECT_EQ(b[20] | b[21] << 8, 1); // PCM
    EXPECT_EQ(b[22] | b[23] << 8, 1); // mono
    EXPECT_EQ(U32(b, 24), 20800u);
    EXPECT_EQ(U32(b, 28), 41600u);     // bytes per second
    EXPECT_EQ(b[32] | b[33] << 8, 2);  // block size
    EXPECT_EQ(b[34] | b[35] << 8, 16); // bits
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(U32(b, 40), 10u);
    // Little-endian two's complement: -1 is FF FF, 32767 is FF 7F and -32768 is 00 80.
    const uint8_t samples[] = {0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0x00, 0x80};
    EXPECT_TRUE(std::equal(std::begin(samples), std::end(samples), b.begin() + 44));
}
