#include "platform/InputInjection.h"

#include "platform/Presentation.h"

#include <SDL.h>

#include <cstring>

namespace {

uint32_t WindowId(HWND window)
{
    SDL_Window* sdlWindow = GetSdlWindow(window);
    return sdlWindow ? SDL_GetWindowID(sdlWindow) : 0;
}

} // namespace

bool IsKeyName(const char* keyName)
{
    return keyName != nullptr && SDL_GetScancodeFromName(keyName) != SDL_SCANCODE_UNKNOWN;
}

bool InjectKey(HWND window, const char* keyName, bool down)
{
    if (!IsKeyName(keyName))
        return false;
    SDL_Scancode scancode = SDL_GetScancodeFromName(keyName);
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = WindowId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    // A modifier typed by the program holds for the keys after it, as a
    // held one does (Alt then Return toggles full screen).
    SDL_Keymod modifier = KMOD_NONE;
    switch (scancode) {
    case SDL_SCANCODE_LALT:
        modifier = KMOD_LALT;
        break;
    case SDL_SCANCODE_RALT:
        modifier = KMOD_RALT;
        break;
    case SDL_SCANCODE_LCTRL:
        modifier = KMOD_LCTRL;
        break;
    case SDL_SCANCODE_RCTRL:
        modifier = KMOD_RCTRL;
        break;
    case SDL_SCANCODE_LSHIFT:
        modifier = KMOD_LSHIFT;
        break;
    case SDL_SCANCODE_RSHIFT:
        modifier = KMOD_RSHIFT;
        break;
    default:
        break;
    }
    if (modifier != KMOD_NONE) {
        const int mods = SDL_GetModState();
        SDL_SetModState(static_cast<SDL_Keymod>(down ? (mods | modifier) : (mods & ~modifier)));
    }
    event.key.keysym.mod = static_cast<Uint16>(SDL_GetModState());
    return SDL_PushEvent(&event) == 1;
}

bool InjectText(HWND window, const char* text)
{
    if (text == nullptr)
        return false;
    // One text event holds fewer bytes than its buffer; longer text goes in
    // several, each cut before a UTF-8 lead byte so no character is split.
    const size_t capacity = sizeof(SDL_TextInputEvent::text) - 1;
    const uint32_t windowId = WindowId(window);
    size_t left = std::strlen(text);
    while (left > 0) {
        size_t length = left;
        if (length > capacity) {
            length = capacity;
            while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
                --length;
            if (length == 0)
                length = capacity; // not UTF-8: cut where the buffer ends
        }
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId;
        std::memcpy(event.text.text, text, length);
        event.text.text[length] = '\0';
        if (SDL_PushEvent(&event) != 1)
            return false;
        text += length;
        left -= length;
    }
    return true;
}
