// Writing JSON text: strings, numbers and byte arrays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A quoted JSON string. Bytes are taken as the single-byte code page the
// game's texts use and written as UTF-8 escapes.
std::string JsonString(const std::string& text);
// A JSON number, or null for values JSON cannot hold (NaN, infinities).
std::string JsonNumber(double value);
std::string JsonNumber(int64_t value);
// An array of the byte values.
std::string JsonBytes(const std::vector<uint8_t>& bytes);
