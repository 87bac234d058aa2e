// State requests come from text a state formats, partly from what the player
// typed. The parser must take any bytes.
#include "framework/StateRequest.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    StateRequest request = ParseStateRequest(text);
    // The name is always the start of the text, up to the first "(".
    if (text.compare(0, request.name.size(), request.name) != 0)
        abort();
    if (request.name.find('(') != std::string::npos)
        abort();
    for (const auto& entry : request.parameters)
        if (entry.first.size() + entry.second.size() + 1 > text.size())
            abort();
    return 0;
}
