/// @file
/// Number text to a 64-bit integer. "0x" (lower-case x) and "#" select
/// hexadecimal whatever base says; base 16 selects it too, anything else is
/// decimal. Reading stops at the first character that is no digit; text that
/// does not start like a number gives 0. Values wrap at 64 bits.
#pragma once

#include <cstdint>

int64_t TextToInt64(const char* text, int base);
