// WAV files for the sound tests: a sine wave in any of the layouts the
// sound plug-in reads (or, through WavSpec, a damaged one).
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void Put16(Bytes& b, unsigned v)
{
    b.push_back(v & 0xFF);
    b.push_back((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void PutTag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(tag[i]));
}

struct WavSpec {
    unsigned tag = 1, channels = 1, bits = 16, rate = 22050;
    int blockAlign = -1; // -1: the right one
};

// A WAV file of a sine wave; sampleCount frames.
inline Bytes MakeWav(const WavSpec& s, size_t frames, double hertz = 441.0)
{
    Bytes data;
    for (size_t i = 0; i < frames; ++i) {
        double v = std::sin(2 * 3.14159265358979 * hertz * i / s.rate) * 0.5;
        for (unsigned c = 0; c < s.channels; ++c) {
            if (s.bits == 8)
                data.push_back(static_cast<unsigned char>(128 + v * 127));
            else
                Put16(data, static_cast<uint16_t>(static_cast<int16_t>(v * 32767)));
        }
    }
    Bytes b;
    PutTag(b, "RIFF");
    Put32(b, static_cast<uint32_t>(36 + data.size()));
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, s.tag);
    Put16(b, s.channels);
    Put32(b, s.rate);
    unsigned align = s.blockAlign >= 0 ? static_cast<unsigned>(s.blockAlign) : s.channels * s.bits / 8;
    Put32(b, s.rate * align);
    Put16(b, align);
    Put16(b, s.bits);
    PutTag(b, "data");
    Put32(b, static_cast<uint32_t>(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}
