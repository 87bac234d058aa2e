// Number parser on arbitrary text, in both bases; checked against a plain
// reference for short decimal digit strings.
#include "imaging/TextToInt64.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    int64_t decimal = TextToInt64(text.c_str(), 10);
    TextToInt64(text.c_str(), 16);

    bool digitsOnly = !text.empty() && text.size() <= 18 && text.find_first_not_of("0123456789") == std::string::npos;
    if (digitsOnly && decimal != std::stoll(text))
        __builtin_trap();
    return 0;
}
