/*
 * Turns number text into a 64-bit integer: a prefix may change the base, a check of the first
 * character rejects other text, and the digits are then added up in unsigned arithmetic.
 */
#include "imaging/TextToInt64.h"

namespace {

// The -1 for any other character is what ends the hexadecimal loop.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

int64_t TextToInt64(const char* text, int base)
{
    if (text == nullptr)
        return 0;
    const char* p = text;
    if (p[0] == '0' && p[1] == 'x') {
        base = 16;
        p += 2;
    } else if (p[0] == '#') {
        base = 16;
        p += 1;
    }
    bool hex = base == 16;
    // A bare "0x" or "#" has nothing after the prefix and gives 0.
    if (*p == 0)
        return 0;
    if (!IsDigit(*p) && *p != '-' && !(hex && HexDigit(*p) >= 0))
        return 0;

    // Unsigned arithmetic: overlong numbers wrap instead of overflowing.
    uint64_t value = 0;
    if (hex) {
        for (int digit; (digit = HexDigit(*p)) >= 0; ++p)
            value = value * 16 + static_cast<uint64_t>(digit);
        return static_cast<int64_t>(value);
    }
    bool negative = text[0] == '-';
    for (; *p != 0; ++p) {
        if (*p == '-')
            continue;
        if (!IsDigit(*p))
            break;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    // Negating the unsigned value wraps, so 5 becomes 2^64 - 5, which converts to -5, and no
    // signed overflow can occur.
    if (negative)
        value = 0 - value;
    return static_cast<int64_t>(value);
}
