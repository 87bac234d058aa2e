/*
 * Keeps a single text clipboard behind the Win32 calls, backed by SDL's clipboard while its video
 * subsystem runs and by a string in this process otherwise. Emptying, setting and getting work
 * only between OpenClipboard and CloseClipboard; asking for a format does not need that. Whichever
 * global handle was last set or handed out stays in the shared state, and replacing or emptying it
 * frees it.
 */
#include "platform/Win32Clipboard.h"

#include <SDL.h>

#include <cstring>
#include <string>

namespace {

struct ClipboardState {
    bool open = false;
    HGLOBAL owned = nullptr; // last handle given to or made by the clipboard
    // Without SDL's video subsystem there is no system clipboard; the text
    // then stays within the process.
    std::string localText;
    bool localHasText = false;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

void DropOwned()
{
    ClipboardState& s = State();
    if (s.owned) {
        GlobalFree(s.owned);
        s.owned = nullptr;
    }
}

bool UseSdl()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

// False only when SDL refuses the text; the local store cannot refuse.
bool StoreText(const std::string& text)
{
    if (UseSdl())
        return SDL_SetClipboardText(text.c_str()) == 0;
    State().localText = text;
    State().localHasText = true;
    return true;
}

bool HasText()
{
    if (UseSdl())
        return SDL_HasClipboardText() == SDL_TRUE;
    return State().localHasText;
}

} // namespace

BOOL OpenClipboard(HWND)
{
    ClipboardState& s = State();
    if (s.open)
        return FALSE;
    s.open = true;
    return TRUE;
}

BOOL CloseClipboard()
{
    ClipboardState& s = State();
    if (!s.open)
        return FALSE;
    s.open = false;
    return TRUE;
}

BOOL EmptyClipboard()
{
    ClipboardState& s = State();
    if (!s.open)
        return FALSE;
    DropOwned();
    if (UseSdl())
        SDL_SetClipboardText("");
    s.localText.clear();
    s.localHasText = false;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE memory)
{
    ClipboardState& s = State();
    // On a null return the caller still owns the memory, since it is taken over only at the end.
    if (!s.open || format != CF_TEXT || !memory)
        return nullptr;
    const size_t size = GlobalSize(memory);
    const char* bytes = static_cast<const char*>(GlobalLock(memory));
    if (!bytes || size == 0)
        return nullptr;
    // The block may be larger than its text, so the text ends at the first zero byte; a block
    // without one is refused rather than read past its end.
    const void* end = std::memchr(bytes, 0, size);
    if (!end) {
        GlobalUnlock(memory);
        return nullptr;
    }
    const std::string text(bytes, static_cast<const char*>(end));
    GlobalUnlock(memory);
    if (!StoreText(text))
        return nullptr;
    // Setting the handle the clipboard already owns must not free it, as it is about to be
    // returned as valid.
    if (s.owned != memory)
        DropOwned();
    s.owned = memory;
    return memory;
}

HANDLE GetClipboardData(UINT format)
{
    ClipboardState& s = State();
    if (!s.open || format != CF_TEXT || !HasText())
        return nullptr;
    std::string text;
    if (UseSdl()) {
        char* sdlText = SDL_GetClipboardText();
        if (!sdlText)
            return nullptr;
        text = sdlText;
        SDL_free(sdlText);
    } else {
        text = s.localText;
    }
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!copy)
        return nullptr;
    char* out = static_cast<char*>(GlobalLock(copy));
    std::memcpy(out, text.c_str(), text.size() + 1);
    GlobalUnlock(copy);
    // The handle given out before is freed here, so a caller must be done with it before asking
    // again.
    DropOwned();
    s.owned = copy;
    return copy;
}

BOOL IsClipboardFormatAvailable(UINT format)
{
    return format == CF_TEXT && HasText() ? TRUE : FALSE;
}
