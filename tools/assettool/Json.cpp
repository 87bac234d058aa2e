#include "tools/assettool/Json.h"

#include <cmath>
#include <cstdio>

namespace {

// Code points of the bytes 0x80 to 0x9F in the single-byte code page; 0 for
// the five unassigned ones.
const uint16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    char escape[8];
    // Reading as unsigned char keeps bytes from 0x80 up positive for the comparisons and the table
    // index.
    for (unsigned char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            continue;
        case '\\':
            out += "\\\\";
            continue;
        case '\n':
            out += "\\n";
            continue;
        case '\r':
            out += "\\r";
            continue;
        case '\t':
            out += "\\t";
            continue;
        default:
            break;
        }
        unsigned code = c;
        // 0x80 becomes 0x20AC, while 0x81 has a 0 in the table and keeps its own value. From 0xA0
        // up the byte already equals its code point.
        if (c >= 0x80 && c < 0xA0)
            code = kHighControls[c - 0x80] != 0 ? kHighControls[c - 0x80] : c;
        if (code < 0x20 || code >= 0x80) {
            snprintf(escape, sizeof escape, "\\u%04X", code);
            out += escape;
        } else {
            out += static_cast<char>(code);
        }
    }
    return out + "\"";
}

std::string JsonNumber(double value)
{
    if (!std::isfinite(value))
        return "null";
    char text[32];
    // Nine significant digits are enough to restore a float exactly; a double may lose its last
    // digits.
    snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string JsonNumber(int64_t value)
{
    return std::to_string(value);
}

std::string JsonBytes(const std::vector<uint8_t>& bytes)
{
    std::string out = "[";
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out += ",";
        out += std::to_string(bytes[i]);
    }
    return out + "]";
}
