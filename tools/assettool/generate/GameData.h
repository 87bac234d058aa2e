// Every file of the game's data folder, made from code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/assettool/generate/Raster.h"

namespace assetgen {

// How a generated file is stored.
enum class FileKind {
    Bytes,        // ready-made bytes (meshes, sounds, PNG)
    TgaWithAlpha, // picture as a 32-bit TGA with its alpha
    TgaOpaque,    // picture as a 24-bit TGA
    IgfOpaque,    // picture as a 24-bit IGF
};

struct GeneratedFile {
    std::string name; // file name inside the data folder, exactly as the game asks for it
    FileKind kind = FileKind::Bytes;
    std::vector<uint8_t> bytes;
    Raster picture; // also kept for a picture that is stored as ready-made bytes
};

// Builds every file in memory, in a fixed order.
std::vector<GeneratedFile> BuildGameData();
// Only the sounds, as BuildGameData makes them.
std::vector<GeneratedFile> BuildGameSounds();

// Writes every file into the folder (created when missing). Pictures go
// through the project's own TGA and IGF writers. False with a log line for
// every file that cannot be written; the others are still written.
bool WriteGameData(const std::string& folder);
bool WriteGameData(const std::string& folder, const std::vector<GeneratedFile>& files);

} // namespace assetgen
