/// @file
/// Text conversions between the encodings the system meets: SDL hands text
/// over as UTF-8, windows and edits hold Windows-1252 bytes.
#pragma once

#include <string>

/// UTF-8 text to Windows-1252 bytes; characters without a byte are dropped.
/// A null text gives an empty string.
std::string Utf8ToWindows1252(const char* text);
