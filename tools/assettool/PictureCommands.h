// Pictures in assettool: info through the image loader, and convert.
#pragma once

#include "tools/assettool/InfoCommand.h"

#include <cstdint>
#include <string>
#include <vector>

// Whether a handler of the image loader accepts the file.
bool IsPicture(const std::vector<uint8_t>& head, const std::string& path);
// kind "picture": handler, format, width, height, palette entries, and
// whether the picture has an alpha layer.
bool DescribePicture(const std::string& path, AssetInfo& info, std::string& error);
