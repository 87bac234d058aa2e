// Replay reader on arbitrary bytes: a file it accepts writes back to the same
// bytes, and it never keeps more passes or records than the bytes could hold.
#include "game/formats/ReplayFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ReplayData replay;
    std::string error;
    if (!DecodeReplay(data, size, replay, error)) {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    size_t records = 0;
    for (const ReplayPass& pass : replay.passes)
        records += pass.early.size() + pass.late.size() + pass.consoleLines.size();
    if (replay.passes.size() > size || records > size)
        __builtin_trap();
    const std::vector<uint8_t> again = EncodeReplay(replay);
    if (again.size() != size || std::memcmp(again.data(), data, size) != 0)
        __builtin_trap();
    return 0;
}
