// The input contract's key codes (framework/plugins/KeyCodes.h) of SDL's
// physical keys.
#pragma once

#include <SDL.h>

// The scan code of a physical key, 0 for keys without one.
int ScanCodeFromSdl(SDL_Scancode scancode);
