// Cursors: the system cursor shapes, showing and hiding, clipping to a
// rectangle, and the pointer position in screen and client coordinates.
#include "platform/Presentation.h"
#include "platform/Win32Window.h"
#include "platform/sdl/WindowSystem.h"

using namespace platform_detail;

namespace {

// Cursor handles: the system cursors, each an SDL cursor made on first use.
struct CursorRecord {
    // The integer a caller passes to LoadCursorA in place of a name.
    ULONG_PTR resource;
    SDL_SystemCursor shape;
    SDL_Cursor* cursor;
};

// A cursor handle is the address of an entry here, so the entries must stay in place.
CursorRecord g_cursors[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW, nullptr}, {32513, SDL_SYSTEM_CURSOR_IBEAM, nullptr},
    {32514, SDL_SYSTEM_CURSOR_WAIT, nullptr},  {32515, SDL_SYSTEM_CURSOR_CROSSHAIR, nullptr},
    {32649, SDL_SYSTEM_CURSOR_HAND, nullptr},
};

HCURSOR g_currentCursor = nullptr;
// Tells a null cursor set by the program, which hides the pointer, from none set yet, which leaves
// SDL's default visible.
bool g_cursorEverSet = false;
// The pointer can show while this is zero or more: after two hiding calls it takes two showing
// calls to bring it back.
int g_cursorCount = 0;

void ApplyCursor()
{
    if (!VideoStarted())
        return;
    // The cast is unchecked, so SetCursor must be given null or a handle from LoadCursorA.
    CursorRecord* record = reinterpret_cast<CursorRecord*>(g_currentCursor);
    bool visible = g_cursorCount >= 0 && (record != nullptr || !g_cursorEverSet);
    if (record != nullptr) {
        if (record->cursor == nullptr)
            record->cursor = SDL_CreateSystemCursor(record->shape);
        if (record->cursor != nullptr)
            SDL_SetCursor(record->cursor);
    }
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

RECT g_clipRect{};
bool g_clipOn = false;

void ApplyClip()
{
    if (!VideoStarted())
        return;
    for (auto& record : AllWindows()) {
        if (record->sdlWindow == nullptr)
            continue;
        // Only the active window confines the pointer; the others have any earlier rectangle
        // lifted.
        if (!g_clipOn || record->handle != g_activeWindow) {
            SDL_SetWindowMouseRect(record->sdlWindow, nullptr);
            continue;
        }
        // Screen coordinates to window pixels.
        POINT topLeft{g_clipRect.left, g_clipRect.top};
        POINT bottomRight{g_clipRect.right, g_clipRect.bottom};
        int wx = 0;
        int wy = 0;
        SDL_GetWindowPosition(record->sdlWindow, &wx, &wy);
        // With a clip from (100, 50) to (300, 250) and the window at (80, 40), the area is 200 by
        // 200 at (20, 10).
        SDL_Rect area{topLeft.x - wx, topLeft.y - wy, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y};
        if (area.w <= 0 || area.h <= 0)
            SDL_SetWindowMouseRect(record->sdlWindow, nullptr);
        else
            SDL_SetWindowMouseRect(record->sdlWindow, &area);
    }
}

// Surface pixels to window pixels, through the letterbox.
void SurfaceToWindow(WindowRecord& record, int sx, int sy, int* wx, int* wy)
{
    // For a surface 640 wide shown 960 wide from x = 160, surface x 320 lands at 160 + 320 * 960 /
    // 640 = 640. The product is formed in 64 bits so that it cannot overflow before the division.
    SDL_Rect target = LetterboxInWindow(record);
    // A surface without a size has no scale, and dividing by it would fail, so the point passes
    // unchanged.
    if (record.surface.width <= 0 || record.surface.height <= 0) {
        *wx = sx;
        *wy = sy;
        return;
    }
    *wx = target.x + static_cast<int>(static_cast<int64_t>(sx) * target.w / record.surface.width);
    *wy = target.y + static_cast<int>(static_cast<int64_t>(sy) * target.h / record.surface.height);
}

} // namespace

// SDL holds the clip relative to a window, so it goes stale when that window moves or another
// becomes active; this works it out again from the screen rectangle.
void platform_detail::RefreshCursorClip()
{
    if (g_clipOn)
        ApplyClip();
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance != nullptr || !IS_INTRESOURCE(name))
        return nullptr;
    for (CursorRecord& cursor : g_cursors) {
        if (cursor.resource == reinterpret_cast<ULONG_PTR>(name))
            return reinterpret_cast<HCURSOR>(&cursor);
    }
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = g_currentCursor;
    g_currentCursor = cursor;
    g_cursorEverSet = true;
    ApplyCursor();
    return previous;
}

int ShowCursor(BOOL show)
{
    g_cursorCount += show ? 1 : -1;
    ApplyCursor();
    return g_cursorCount;
}

BOOL ClipCursor(const RECT* rect)
{
    // The request is stored even before video has started, when ApplyClip does nothing; a later
    // RefreshCursorClip can then apply it.
    g_clipOn = rect != nullptr;
    if (rect != nullptr)
        g_clipRect = *rect;
    ApplyClip();
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    int x = 0;
    int y = 0;
    // If video cannot start, the position is reported as (0, 0) and the call still succeeds.
    if (StartVideo())
        SDL_GetGlobalMouseState(&x, &y);
    point->x = x;
    point->y = y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* point)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || point == nullptr)
        return FALSE;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(record->sdlWindow, &x, &y);
    int sx = 0;
    int sy = 0;
    // The window's origin comes off first, then the letterbox is undone: client coordinates are
    // surface pixels, not window pixels.
    WindowToSurface(window, point->x - x, point->y - y, &sx, &sy);
    point->x = sx;
    point->y = sy;
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || point == nullptr)
        return FALSE;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(record->sdlWindow, &x, &y);
    int wx = 0;
    int wy = 0;
    // The reverse order of ScreenToClient: through the letterbox first, then the window's origin
    // is added.
    SurfaceToWindow(*record, point->x, point->y, &wx, &wy);
    point->x = x + wx;
    point->y = y + wy;
    return TRUE;
}
