// Writes pictures as PNG. The project itself only reads PNG, so the
// generator carries this small writer of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/assettool/generate/Raster.h"

namespace assetgen {

// 8-bit RGB, or RGBA when withAlpha is set; no time stamp, so equal pictures
// give equal bytes. Empty on failure.
std::vector<uint8_t> EncodePng(const Raster& picture, bool withAlpha);

} // namespace assetgen
