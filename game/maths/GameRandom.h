// The game's random numbers (splats, the background's colours): the
// additive feedback generator that Linux's C library draws rand() from,
// written out here so that a seed gives the same numbers on every system
// (Windows' C library has a generator of its own), and a replay recorded on
// one verifies on the other.
#pragma once

#include <cstdint>

class GameRandom {
public:
    static constexpr int kMax = 0x7FFFFFFF;

    // Starts the sequence again from seed (0 counts as 1).
    static void Seed(uint32_t seed);
    // The next number, 0 to kMax.
    static int Next();

private:
    static int32_t s_table[31];
    static int s_front;
    static int s_rear;
};
