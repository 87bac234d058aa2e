/*
 * Builds SDL key and text events by hand and pushes them onto SDL's event queue.
 */
#include "platform/InputInjection.h"

#include "platform/Presentation.h"

#include <SDL.h>

#include <cstring>

namespace {

// An id of 0 means no window to SDL.
uint32_t WindowId(HWND window)
{
    SDL_Window* sdlWindow = GetSdlWindow(window);
    return sdlWindow ? SDL_GetWindowID(sdlWindow) : 0;
}

} // namespace

bool InjectKey(HWND window, const char* keyName, bool down)
{
    if (keyName == nullptr)
        return false;
    SDL_Scancode scancode = SDL_GetScancodeFromName(keyName);
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return false;
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
    // 0 (dropped by an event filter) and negative results (an error) both count as failure.
    return SDL_PushEvent(&event) == 1;
}

bool InjectText(HWND window, const char* text)
{
    if (text == nullptr)
        return false;
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    event.text.windowID = WindowId(window);
    size_t length = std::strlen(text);
    // The event holds its text in a fixed array, 32 bytes in SDL 2: 31 bytes pass, 32 are refused
    // whole.
    if (length >= sizeof event.text.text)
        return false;
    std::memcpy(event.text.text, text, length + 1);
    return SDL_PushEvent(&event) == 1;
}
