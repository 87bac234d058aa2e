// Reading the small files the game keeps for its user (best results,
// settings), telling a file that is not there from one that cannot be read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class UserFileRead {
    Read,
    Missing,
    Failed,
};

// Reads at most limit bytes of the file into bytes (a longer file gives its
// first limit bytes).
UserFileRead ReadUserFile(const std::string& path, size_t limit, std::vector<uint8_t>& bytes);
