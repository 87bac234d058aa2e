// One row of a score table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ScoreEntry {
    std::string name;
    uint32_t score = 0;
    // Length of blob: the table's blob size.
    uint32_t blobSize = 0;
    // Extra bytes; empty when the table has no blob.
    std::vector<uint8_t> blob;
};
