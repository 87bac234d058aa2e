// The game's pictures and fonts, drawn in memory.
#pragma once

#include "tools/assettool/generate/Raster.h"

namespace assetgen {

// The 360 x 64 title "QUORREL"; the game shows it as two pictures, the first
// 256 and the second 104 pixels wide.
Raster MakeTitle();
Raster MakeSplat();  // 64 x 64, white yolk splat in alpha, tinted by the game
Raster MakeSpark();  // 16 x 16, glow in the 14 x 14 region at (1, 1)
Raster MakeEggs();   // 256 x 256, opaque, background exactly 0xFFFF00FF
Raster MakeGrass();  // 32 x 32, opaque, tiles seamlessly
Raster MakeShadow(); // 32 x 32, black with a soft round alpha
Raster MakeStar();   // 128 x 128, star tile with alpha
// The program's icon with alpha, size x size: 32 for the window, larger for
// the desktop.
Raster MakeIcon(int size = 32);

// Fonts in the renderer's grid of 16 x 6 cells for the characters 32..127.
constexpr uint32_t kMagentaKey = 0xFFFF00FF;
Raster MakeBigFont();   // 512 x 192, coloured glyphs on the magenta key
Raster MakeSmallFont(); // 256 x 120, white-on-black coverage

} // namespace assetgen
