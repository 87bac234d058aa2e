/// @file
/// printf-style formatting into a static buffer.
#pragma once

#include <cstddef>

constexpr size_t kFormatTextSize = 3000;

/// Returns a static buffer of kFormatTextSize bytes that the next call
/// overwrites; longer results are cut.
char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
