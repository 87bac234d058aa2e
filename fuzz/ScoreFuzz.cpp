// Score reader on arbitrary bytes, into an open and into a fixed table.
#include "game/formats/ScoreTable.h"
#include "imaging/CMemoryStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemoryStream open(data, size);
    ScoreTable table;
    table.Load(open);
    if (table.Entries().size() > std::max<size_t>(size, ScoreTable::kEntriesWithoutData))
        __builtin_trap();

    // The first byte picks the blob size of a fixed table.
    uint32_t blobSize = size > 0 ? data[0] % 16 : 0;
    ScoreTable fixed;
    fixed.Create(10, blobSize, 1);
    CMemoryStream stream(data, size);
    fixed.Load(stream);
    for (const ScoreEntry& entry : fixed.Entries())
        if (entry.blob.size() != blobSize || entry.name.size() > size)
            __builtin_trap();
    return 0;
}
