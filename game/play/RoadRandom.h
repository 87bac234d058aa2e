// The road's deterministic random sequence: a multiplicative step seeded with
// the road number, so the same number always yields the same road.
#pragma once

#include <cstdint>

struct RoadRandom {
    uint32_t state = 0;
    uint32_t modulus = 1234567;
    uint32_t multiplier = 1234;

    uint32_t Step()
    {
        state = ((state + 1u) * multiplier) % modulus;
        return state;
    }
    // Every draw takes one step; divisions are unsigned integer divisions.
    // The 64-bit products keep the draws exact for any modulus.
    uint32_t Percent() { return Scaled(100); }
    uint32_t Lane() { return Scaled(9); }
    float Angle() { return static_cast<float>(Scaled(360)); }
    uint32_t FenceLength() { return Scaled(5) + 1; }
    uint32_t FenceStart(uint32_t length) { return Scaled(9 - length + 1); }

private:
    uint32_t Scaled(uint32_t range)
    {
        uint32_t s = Step();
        return static_cast<uint32_t>(static_cast<uint64_t>(s) * range / modulus);
    }
};
