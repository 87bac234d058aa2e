// WAV files as the sound plug-in plays them: RIFF, PCM, 8 or 16 bits, mono or
// stereo, any rate. The samples are kept as interleaved 16-bit stereo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WavData {
    int rate = 0;                 // frames per second as stored
    std::vector<int16_t> samples; // left, right, left, right, ...
    size_t Frames() const { return samples.size() / 2; }
};

// Parses a whole file image. False with a reason in error when it is not a
// WAV the mixer can play: not RIFF/WAVE, not PCM, unsupported layout, a
// chunk that claims more bytes than there are, or no samples.
bool ParseWav(const uint8_t* bytes, size_t size, WavData* out, std::string* error);
