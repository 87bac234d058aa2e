// What `assettool info` reports about one file: its kind and further fields
// as ready JSON values, in output order.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct AssetInfo {
    std::string kind;
    std::vector<std::pair<std::string, std::string>> fields;

    void Add(const std::string& key, const std::string& jsonValue) { fields.emplace_back(key, jsonValue); }
};

// One kind of file: probe looks at the first bytes (and the name); describe
// reads the whole file through the game's loaders, or sets error.
struct InfoReader {
    bool (*probe)(const std::vector<uint8_t>& head, const std::string& path);
    bool (*describe)(const std::string& path, AssetInfo& info, std::string& error);
};
