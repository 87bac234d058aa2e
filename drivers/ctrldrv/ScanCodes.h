// Keyboard scan codes as the game reads them (Escape 1, P 25, N 49, Space 57,
// F3 61, Left 203, Right 205): the PC keyboard's set-1 code of the key, with
// 0x80 added for the keys of the extended block.
#pragma once

#include <SDL.h>

// The scan code of a physical key, 0 for keys without one.
int ScanCodeFromSdl(SDL_Scancode scancode);
