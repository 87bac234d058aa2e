/*
 * Reports a display when SDL_VIDEODRIVER is set explicitly, whatever it names; otherwise SDL's
 * current driver must exist and draw to a screen.
 */
#include "platform/DisplayCheck.h"

#include <SDL.h>

#include <cstring>

bool IsDisplayAvailable()
{
    const char* requested = SDL_getenv("SDL_VIDEODRIVER");
    if (requested != nullptr && requested[0] != '\0')
        return true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
        return false;
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}
