#include "game/maths/GameRandom.h"

int32_t GameRandom::s_table[31];
int GameRandom::s_front = 3;
int GameRandom::s_rear = 0;

namespace {

struct InitialSeed {
    InitialSeed() { GameRandom::Seed(1); }
} g_initialSeed;

} // namespace

void GameRandom::Seed(uint32_t seed)
{
    // 31 words of state from a multiplicative generator (Schrage's method,
    // so that nothing overflows), then 310 draws thrown away.
    int32_t word = seed == 0 ? 1 : static_cast<int32_t>(seed);
    int32_t state[31];
    state[0] = word;
    for (int i = 1; i < 31; ++i) {
        const int32_t hi = word / 127773;
        const int32_t lo = word % 127773;
        word = 16807 * lo - 2836 * hi;
        if (word < 0)
            word += 2147483647;
        state[i] = word;
    }
    for (int i = 0; i < 31; ++i)
        s_table[i] = state[i];
    s_front = 3;
    s_rear = 0;
    for (int i = 0; i < 310; ++i)
        Next();
}

int GameRandom::Next()
{
    // r[i] = r[i-3] + r[i-31], modulo 2^32; the draw is its top 31 bits.
    uint32_t sum = static_cast<uint32_t>(s_table[s_front]) + static_cast<uint32_t>(s_table[s_rear]);
    s_table[s_front] = static_cast<int32_t>(sum);
    s_front = (s_front + 1) % 31;
    s_rear = (s_rear + 1) % 31;
    return static_cast<int>(sum >> 1);
}
