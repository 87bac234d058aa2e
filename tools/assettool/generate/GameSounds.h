// The game's sounds, synthesised, and the 16-bit PCM WAV layout they are
// stored in.
#pragma once

#include <cstdint>
#include <vector>

namespace assetgen {

struct PcmSound {
    int rate = 22050; // samples per second, mono
    std::vector<int16_t> samples;
};

std::vector<uint8_t> EncodeWav(const PcmSound& sound);

PcmSound MakeCoinSound();    // a bright two-note chime
PcmSound MakeRollSound();    // a rumble that loops seamlessly, meant for ~20 kHz
PcmSound MakeCrackSound();   // a shell cracking
PcmSound MakeChickenSound(); // a hen's clucks
PcmSound MakeRoosterSound(); // a rooster's crow

} // namespace assetgen
