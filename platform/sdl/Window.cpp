// Windows: classes, the window table, creation and destruction, window data,
// showing and placement, titles, focus, icons, and windows of other processes
// found by title.
#include "platform/Diagnostics.h"
#include "platform/MessageWait.h"
#include "platform/Presentation.h"
#include "platform/Win32Error.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Module.h"
#include "platform/Win32Window.h"
#include "platform/sdl/WindowHooks.h"
#include "platform/sdl/WindowSystem.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace platform_detail;

namespace {

// Keeps a Win32-style window table on top of SDL. A class registered by name or atom supplies the
// procedure, cursor and brush that CreateWindowExA copies into a WindowRecord, which owns the SDL
// window and surface and is found again by handle through FindRecord. SendMessageA calls the
// record's procedure directly, so a handler can destroy its window before the call returns; code
// that goes on after a message must look the record up again. Handles without a record may belong
// to windows of other processes, which accept only WM_COPYDATA. StartVideo must succeed before a
// window can be created.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
    HCURSOR cursor = nullptr;
    HBRUSH background = nullptr;
    ATOM atom = 0;
};

// The picture of an icon the program loaded itself; null for any other.
SDL_Surface* IconSurface(HICON handle);

// The table is allocated once and not freed, so destruction of statics at exit cannot take it from
// code that still runs. Adding or erasing a class invalidates WindowClass pointers obtained
// earlier.
std::vector<WindowClass>& Classes()
{
    static auto* classes = new std::vector<WindowClass>;
    return *classes;
}

// Live windows in creation order.
std::vector<std::unique_ptr<WindowRecord>>& Windows()
{
    static auto* windows = new std::vector<std::unique_ptr<WindowRecord>>;
    return *windows;
}

// Windows of other processes found by FindWindowA: handle value -> socket.
std::map<uintptr_t, std::string>& PeerWindows()
{
    static auto* peers = new std::map<uintptr_t, std::string>;
    return *peers;
}

// NewHandle adds 0x10 before use, so the first handle is 0x10010 and the next 0x10020. Local and
// peer windows draw from this one counter, so their handles cannot collide, and the handle of a
// destroyed window is not given out again.
uintptr_t g_nextHandle = 0x10000;
// The first class gets 0xC000, the next 0xC001. Such values fit in 16 bits, which lets FindClass
// tell an atom from a string pointer.
ATOM g_nextAtom = 0xC000;
CbtHookDispatcher g_cbtHook = nullptr;
bool g_videoStarted = false;
bool g_videoFailed = false;

HWND NewHandle()
{
    g_nextHandle += 0x10;
    return reinterpret_cast<HWND>(g_nextHandle);
}

WindowClass* FindClass(LPCSTR name)
{
    if (name == nullptr)
        return nullptr;
    for (WindowClass& windowClass : Classes()) {
        // A name that is really a small integer is compared as an atom and must not be read as a
        // string. Real strings are compared exactly, including case.
        if (IS_INTRESOURCE(name) ? windowClass.atom == LOWORD(reinterpret_cast<uintptr_t>(name))
                                 : windowClass.name == name)
            return &windowClass;
    }
    return nullptr;
}

// A null argument matches anything, so two nulls return the oldest window that is not being
// destroyed.
HWND FindByTitleOrClass(LPCSTR className, LPCSTR windowName)
{
    for (auto& record : Windows()) {
        if (record->destroying)
            continue;
        if (className != nullptr && record->className != className)
            continue;
        if (windowName != nullptr && record->title != windowName)
            continue;
        return record->handle;
    }
    return nullptr;
}

// Moving from window A to B sends A WA_INACTIVE with B in lParam, then B WA_ACTIVE with A in
// lParam. With no live previous window, B gets WM_ACTIVATEAPP first instead, since the whole
// program is becoming active.
void Activate(HWND window)
{
    if (g_activeWindow == window)
        return;
    HWND previous = g_activeWindow;
    // Set before any message goes out, so handlers that ask for the active window already see the
    // new one, and a nested call for the same window returns at once.
    g_activeWindow = window;
    if (previous != nullptr && FindRecord(previous) != nullptr)
        SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    else
        SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

// Hands out the address of the field so that GetWindowLongA and SetWindowLongA share one list of
// plain slots. Null means the index is not supported.
LONG_PTR* LongSlot(WindowRecord& record, int index)
{
    switch (index) {
    case GWL_USERDATA:
        return &record.userData;
    case GWL_ID:
        return &record.id;
    default:
        return nullptr;
    }
}

} // namespace

namespace platform_detail {

HWND g_activeWindow = nullptr;

std::vector<WindowRecord*> AllWindows()
{
    std::vector<WindowRecord*> all;
    for (auto& record : Windows())
        all.push_back(record.get());
    return all;
}

// Also returns records marked destroying, unlike the searches by title, SDL id or main window.
// DestroyWindow relies on this to deliver WM_DESTROY and WM_NCDESTROY.
WindowRecord* FindRecord(HWND window)
{
    if (window == nullptr)
        return nullptr;
    for (auto& record : Windows()) {
        if (record->handle == window)
            return record.get();
    }
    return nullptr;
}

WindowRecord* RecordForSdlId(uint32_t id)
{
    for (auto& record : Windows()) {
        if (record->sdlId == id && !record->destroying)
            return record.get();
    }
    return nullptr;
}

HWND MainWindow()
{
    for (auto& record : Windows()) {
        if (record->parent == nullptr && !record->destroying)
            return record->handle;
    }
    return nullptr;
}

bool VideoStarted()
{
    return g_videoStarted;
}

bool StartVideo()
{
    if (g_videoStarted)
        return true;
    // A failed start is remembered, so later calls neither retry nor report the error again.
    if (g_videoFailed)
        return false;
    // Ctrl+C and SIGTERM arrive as SDL_QUIT; closing a window is our WM_CLOSE.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        ReportPlatformError("Platform: SDL video could not start: %s", SDL_GetError());
        g_videoFailed = true;
        return false;
    }
    g_videoStarted = true;
    // Text input is switched on once for the whole run, so SDL delivers typed characters as text
    // events beside the key events.
    SDL_StartTextInput();
    return true;
}

} // namespace platform_detail

CbtHookDispatcher SetCbtHookDispatcher(CbtHookDispatcher dispatcher)
{
    CbtHookDispatcher previous = g_cbtHook;
    g_cbtHook = dispatcher;
    return previous;
}

ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    // IS_INTRESOURCE also catches integer names, so the text is read only when the argument is a
    // real pointer. A class without a procedure is refused because its windows could not answer
    // messages.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || IS_INTRESOURCE(windowClass->lpszClassName) ||
        windowClass->lpszClassName[0] == 0 || windowClass->lpfnWndProc == nullptr)
        return 0;
    // A second registration under the same name returns 0 and leaves the first one untouched.
    if (FindClass(windowClass->lpszClassName) != nullptr)
        return 0;
    WindowClass entry;
    entry.name = windowClass->lpszClassName;
    entry.style = windowClass->style;
    entry.procedure = windowClass->lpfnWndProc;
    entry.instance = windowClass->hInstance;
    entry.icon = windowClass->hIcon;
    entry.cursor = windowClass->hCursor;
    entry.background = windowClass->hbrBackground;
    entry.atom = g_nextAtom++;
    Classes().push_back(entry);
    return entry.atom;
}

ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    // A wrong cbSize means the caller's structure has another layout, so none of its other fields
    // are read. The small icon is not carried into the plain structure.
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA))
        return 0;
    WNDCLASSA plain{windowClass->style,        windowClass->lpfnWndProc,   windowClass->cbClsExtra,
                    windowClass->cbWndExtra,   windowClass->hInstance,     windowClass->hIcon,
                    windowClass->hCursor,      windowClass->hbrBackground, windowClass->lpszMenuName,
                    windowClass->lpszClassName};
    return RegisterClassA(&plain);
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr)
        return FALSE;
    // Records copy the class name, so this comparison finds each window still using the class,
    // including one in the middle of its destruction.
    for (auto& record : Windows()) {
        if (record->className == windowClass->name)
            return FALSE;
    }
    auto& classes = Classes();
    // Turns the pointer from FindClass into an index. For the third class the difference is 2.
    // This holds only because nothing has changed the vector since the lookup.
    classes.erase(classes.begin() + (windowClass - classes.data()));
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    // This pointer is used only before the hook and the first message. Their handlers may register
    // or unregister classes, which can move the table, so whatever the window needs later is
    // copied into its record.
    WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        ReportPlatformError("Platform: CreateWindowExA: class %s is not registered", IS_INTRESOURCE(className) ? "#atom"
                                                                                     : className ? className
                                                                                                 : "(null)");
        return nullptr;
    }
    if (parent != nullptr && FindRecord(parent) == nullptr)
        return nullptr;
    if (!StartVideo())
        return nullptr;
    // Each dimension falls back on its own: a width of 0 with a height of 300 gives 640 x 300.
    if (width == CW_USEDEFAULT || width <= 0)
        width = 640;
    if (height == CW_USEDEFAULT || height <= 0)
        height = 480;
    // The limit also keeps both dimensions within the 16-bit halves of the WM_SIZE parameter.
    if (width > 16384 || height > 16384)
        return nullptr;

    auto owned = std::make_unique<WindowRecord>();
    WindowRecord* record = owned.get();
    record->handle = NewHandle();
    record->className = windowClass->name;
    record->title = windowName ? windowName : "";
    record->procedure = windowClass->procedure;
    record->style = style;
    record->exStyle = exStyle;
    record->parent = parent;
    record->menu = menu;
    record->instance = instance;
    record->classCursor = windowClass->cursor;
    record->background = windowClass->background;

    int sdlX = (x == CW_USEDEFAULT) ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : x;
    // A default x centres the window both ways and y is ignored. With x = 100 and a default y, the
    // window keeps x = 100 and is centred vertically only.
    int sdlY = (x == CW_USEDEFAULT || y == CW_USEDEFAULT) ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    // Created hidden so that the creation messages run before anything is on screen; ShowWindow
    // reveals it at the end if WS_VISIBLE was asked for.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style & (WS_THICKFRAME | WS_MAXIMIZEBOX))
        flags |= SDL_WINDOW_RESIZABLE;
    // WS_CAPTION consists of two bits, and a popup with either one keeps its SDL border.
    if ((style & WS_CAPTION) == 0 && (style & WS_POPUP))
        flags |= SDL_WINDOW_BORDERLESS;
    record->sdlWindow = SDL_CreateWindow(record->title.c_str(), sdlX, sdlY, width, height, flags);
    // The record is not in the table yet, so returning here frees it through its unique_ptr and no
    // message has been sent.
    if (record->sdlWindow == nullptr) {
        ReportPlatformError("Platform: CreateWindowExA: %s", SDL_GetError());
        return nullptr;
    }
    record->sdlId = SDL_GetWindowID(record->sdlWindow);
    if (SDL_Surface* icon = IconSurface(windowClass->icon))
        SDL_SetWindowIcon(record->sdlWindow, icon);
    CreateSurface(*record, width, height);
    HWND window = record->handle;
    // The record must be in the table before the hook or a message runs, because SendMessageA
    // finds the procedure through it. The handle was saved first since ownership moves away here.
    Windows().push_back(std::move(owned));
    AcceptMessagesFor(window);

    // The structure takes height before width and y before x. It carries the sizes after
    // defaulting but the position as the caller gave it, which can still be CW_USEDEFAULT.
    CREATESTRUCTA create{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                         windowName, className, exStyle};
    if (g_cbtHook != nullptr) {
        CBT_CREATEWNDA cbt{&create, nullptr};
        // A refusal goes through DestroyWindow, so the procedure receives WM_DESTROY and
        // WM_NCDESTROY although WM_NCCREATE was not sent.
        if (g_cbtHook(HCBT_CREATEWND, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&cbt)) != 0) {
            DestroyWindow(window);
            return nullptr;
        }
    }
    // The hook may already have destroyed the window, hence the lookup before sending. In that
    // case DestroyWindow finds no record and does nothing. A zero answer refuses the creation.
    if (FindRecord(window) == nullptr || SendMessageA(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0) {
        DestroyWindow(window);
        return nullptr;
    }
    // Here -1 refuses and 0 accepts, the opposite sense of zero from WM_NCCREATE.
    if (FindRecord(window) == nullptr || SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (FindRecord(window) == nullptr)
        return nullptr;
    // Tells the procedure its first client size. For 640 x 480 lParam is 0x01E00280, with the
    // width in the low word.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if ((record = FindRecord(window)) == nullptr)
        return nullptr;
    // Other processes look windows up by title, so an untitled window opens no listener. Opening
    // it only now keeps copy-data requests away from a window whose WM_CREATE has not succeeded.
    if (!record->title.empty())
        StartListening(*record);
    if (style & WS_VISIBLE) {
        record->style &= ~static_cast<DWORD>(WS_VISIBLE);
        ShowWindow(window, SW_SHOW);
    }
    // Showing sends messages too, so the window may be gone by now; the caller must not receive a
    // dead handle.
    return FindRecord(window) ? window : nullptr;
}

HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                   HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || record->destroying)
        return FALSE;
    // Set before any message, so a handler that calls DestroyWindow on the same window gets FALSE
    // instead of starting a second teardown.
    record->destroying = true;
    // Children first, like their owner's destruction takes them along.
    std::vector<HWND> children;
    // Only handles are collected in this pass, because each nested DestroyWindow erases from the
    // vector being walked. Grandchildren go the same way through the recursion, so the deepest
    // windows are destroyed first.
    for (auto& other : Windows()) {
        if (other->parent == window)
            children.push_back(other->handle);
    }
    for (HWND child : children)
        DestroyWindow(child);
    if (g_activeWindow == window)
        g_activeWindow = nullptr;
    // Both messages are sent while the record is still in the table; after the erase SendMessageA
    // could not find the procedure.
    SendMessageA(window, WM_DESTROY, 0, 0);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    record = FindRecord(window);
    StopListening(*record);
    // The surface holds the renderer and texture made for this window, so it is released before
    // the SDL window itself.
    DestroySurface(*record);
    if (record->sdlWindow != nullptr)
        SDL_DestroyWindow(record->sdlWindow);
    auto& windows = Windows();
    // Erasing frees the record, so only the handle is used from here on. The cursor clip is
    // refreshed last, when the table no longer holds the window.
    windows.erase(std::find_if(windows.begin(), windows.end(), [window](auto& r) { return r->handle == window; }));
    DropMessagesFor(window);
    RefreshCursorClip();
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return FindRecord(window) != nullptr ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record != nullptr && record->visible ? TRUE : FALSE;
}

HWND GetParent(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record ? record->parent : nullptr;
}

// A message without a case answers 0. For WM_CREATE that means success, since only -1 refuses
// there.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        // CreateWindowExA takes 0 as a refusal, so without this answer a procedure that forwards
        // WM_NCCREATE could not get its window created.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint) != nullptr)
            EndPaint(window, &paint);
        return 0;
    }
    // wParam carries the device context to fill. The result says whether the background was
    // erased: 0 without a class brush, 1 after filling.
    case WM_ERASEBKGND:
        if (record->background == nullptr)
            return 0;
        {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, record->background);
        }
        return 1;
    case WM_SETCURSOR:
        // The low word of lParam is the hit-test code. FALSE leaves the cursor alone outside the
        // client area or when the class has none.
        if (LOWORD(lParam) == HTCLIENT && record->classCursor != nullptr) {
            SetCursor(record->classCursor);
            return TRUE;
        }
        return FALSE;
    case WM_SYSKEYDOWN:
        // Alt+F4 is sent as WM_CLOSE rather than destroying the window here, so the window's own
        // procedure can ask the user or refuse.
        if (wParam == VK_F4)
            SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT:
        // SetWindowTextA changes the record without sending WM_SETTEXT, so this does not loop
        // back. WM_GETTEXT below works likewise, with the buffer size in wParam.
        return SetWindowTextA(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowTextA(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    default:
        return 0;
    }
}

LRESULT CallWindowProcA(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (procedure == nullptr)
        return 0;
    return procedure(window, message, wParam, lParam);
}

LONG_PTR GetWindowLongA(HWND window, int index)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return 0;
    switch (index) {
    case GWL_WNDPROC:
        return reinterpret_cast<LONG_PTR>(record->procedure);
    case GWL_STYLE:
        return static_cast<LONG_PTR>(record->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(record->exStyle);
    case GWL_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(record->instance);
    default: {
        LONG_PTR* slot = LongSlot(*record, index);
        return slot ? *slot : 0;
    }
    }
}

// Returns the old value, and 0 for an unknown window or index, so a 0 result can also mean that
// the old value was 0. Style changes touch only the record, not the SDL window.
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return 0;
    LONG_PTR previous = GetWindowLongA(window, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is refused and the old one stays. A new one takes effect with the next
        // message, because SendMessageA reads the record on each call, and the returned old one
        // can be passed to CallWindowProcA.
        if (value == 0)
            return 0;
        record->procedure = reinterpret_cast<WNDPROC>(value);
        break;
    case GWL_STYLE:
        record->style = static_cast<DWORD>(value);
        break;
    case GWL_EXSTYLE:
        record->exStyle = static_cast<DWORD>(value);
        break;
    case GWL_HINSTANCE:
        record->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    default: {
        LONG_PTR* slot = LongSlot(*record, index);
        if (slot == nullptr)
            return 0;
        *slot = value;
    }
    }
    return previous;
}

LONG_PTR GetWindowLongPtrA(HWND window, int index)
{
    return GetWindowLongA(window, index);
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value)
{
    return SetWindowLongA(window, index, value);
}

// Returns whether the window was visible before the call, not whether the call worked. Showing a
// window that is already visible sends nothing and does not activate it.
BOOL ShowWindow(HWND window, int command)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    BOOL wasVisible = record->visible ? TRUE : FALSE;
    if (command == SW_HIDE) {
        if (!record->visible)
            return wasVisible;
        record->visible = false;
        record->style &= ~static_cast<DWORD>(WS_VISIBLE);
        SDL_HideWindow(record->sdlWindow);
        SendMessageA(window, WM_SHOWWINDOW, FALSE, 0);
        if (g_activeWindow == window) {
            // Cleared before the two messages, so their handlers already see no active window.
            g_activeWindow = nullptr;
            SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
            SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
        }
        return wasVisible;
    }
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED)
        SDL_MinimizeWindow(record->sdlWindow);
    else if (command == SW_MAXIMIZE)
        SDL_MaximizeWindow(record->sdlWindow);
    else if (command == SW_RESTORE)
        SDL_RestoreWindow(record->sdlWindow);
    if (!record->visible) {
        record->visible = true;
        record->style |= WS_VISIBLE;
        // Both marks are set so that the window is erased and painted afresh; UpdateWindow checks
        // the first one.
        record->invalid = true;
        record->erasePending = true;
        SDL_ShowWindow(record->sdlWindow);
        SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
        // The WM_SHOWWINDOW handler may have destroyed the window, which would leave the record
        // pointer dangling for the lines below.
        if (FindRecord(window) == nullptr)
            return wasVisible;
        ShowSurface(*record);
        // Only top-level windows become active, and not when the command asks for a minimized or
        // non-activating show.
        bool activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINIMIZED &&
                        command != SW_MINIMIZE && record->parent == nullptr;
        if (activate)
            Activate(window);
    }
    return wasVisible;
}

// Sends WM_PAINT straight to the procedure instead of waiting for the queue. A hidden or already
// painted window gets no message, yet the result is still TRUE.
BOOL UpdateWindow(HWND window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    if (record->invalid && record->visible)
        SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

// Z-order is ignored. A size with a zero or negative side is skipped while the move and the show
// or hide flags still apply. No WM_SIZE or WM_MOVE is sent from here.
BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    if (!(flags & SWP_NOMOVE))
        SDL_SetWindowPosition(record->sdlWindow, x, y);
    if (!(flags & SWP_NOSIZE) && width > 0 && height > 0)
        SDL_SetWindowSize(record->sdlWindow, width, height);
    if (flags & SWP_SHOWWINDOW)
        ShowWindow(window, SW_SHOW);
    else if (flags & SWP_HIDEWINDOW)
        ShowWindow(window, SW_HIDE);
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || rect == nullptr)
        return FALSE;
    int x = 0, y = 0, width = 0, height = 0;
    SDL_GetWindowPosition(record->sdlWindow, &x, &y);
    SDL_GetWindowSize(record->sdlWindow, &width, &height);
    *rect = RECT{x, y, x + width, y + height};
    return TRUE;
}

// Reports the size of the painting surface, not of the SDL window. The two can differ, as the
// surface is shown letterboxed in the window.
BOOL GetClientRect(HWND window, RECT* rect)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, record->surface.width, record->surface.height};
    return TRUE;
}

// The rectangle stays as it is, because SDL window sizes already mean the client area. A caller
// wanting 640 x 480 of client area passes the same 640 x 480 to CreateWindowExA.
BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL)
{
    return rect != nullptr ? TRUE : FALSE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD)
{
    return rect != nullptr ? TRUE : FALSE;
}

int GetSystemMetrics(int index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    SDL_DisplayMode mode;
    // The order matters: SDL is asked for the mode only once video runs, and mode is read only
    // after that query succeeded. Otherwise 1024 x 768 is reported.
    if (!StartVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0)
        return index == SM_CXSCREEN ? 1024 : 768;
    return index == SM_CXSCREEN ? mode.w : mode.h;
}

BOOL SetWindowTextA(HWND window, LPCSTR text)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    std::string title = text ? text : "";
    // An unchanged title returns early, so the listener is not closed and reopened for nothing.
    if (title == record->title)
        return TRUE;
    // Other processes find the window by title, so the listener is closed under the old title and
    // opened under the new one. An empty title leaves the window without a listener.
    StopListening(*record);
    record->title = title;
    SDL_SetWindowTitle(record->sdlWindow, title.c_str());
    if (!title.empty())
        StartListening(*record);
    return TRUE;
}

int GetWindowTextA(HWND window, LPSTR buffer, int capacity)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || buffer == nullptr || capacity <= 0)
        return 0;
    // One byte is kept for the terminator: the title "Options" with capacity 5 yields "Opti" and
    // returns 4. The check above keeps capacity - 1 from going negative and turning into a huge
    // size.
    size_t length = std::min(record->title.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, record->title.data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

// This call, GetActiveWindow and GetFocus share one variable, so focus and activation cannot
// differ here. It is null after the active window is hidden or destroyed.
HWND GetForegroundWindow()
{
    return g_activeWindow;
}

HWND GetActiveWindow()
{
    return g_activeWindow;
}

HWND GetFocus()
{
    return g_activeWindow;
}

// A null result means either that no window was active before or that the handle is unknown.
HWND SetActiveWindow(HWND window)
{
    HWND previous = g_activeWindow;
    if (FindRecord(window) == nullptr)
        return nullptr;
    Activate(window);
    return previous;
}

BOOL SetForegroundWindow(HWND window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    SDL_RaiseWindow(record->sdlWindow);
    Activate(window);
    return TRUE;
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName)
{
    // Windows of this process win over those of others. Without a title the search ends here,
    // since peers are looked up by title.
    if (HWND local = FindByTitleOrClass(className, windowName))
        return local;
    if (windowName == nullptr)
        return nullptr;
    std::string path = FindPeerWindow(className, windowName);
    if (path.empty())
        return nullptr;
    // A socket seen before gives back its earlier handle, so repeated searches for the same window
    // compare equal. The handle has no record, so IsWindow answers FALSE for it.
    for (auto& [handle, peerPath] : PeerWindows()) {
        if (peerPath == path)
            return reinterpret_cast<HWND>(handle);
    }
    HWND handle = NewHandle();
    PeerWindows()[reinterpret_cast<uintptr_t>(handle)] = path;
    return handle;
}

DWORD WaitForMessagesOrClock(DWORD milliseconds)
{
    // The platform's own wait reads the stepped clock already.
    return MsgWaitForMultipleObjects(0, nullptr, FALSE, milliseconds, QS_ALLINPUT);
}

BOOL IsWindowReachable(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record != nullptr && record->listenFd >= 0 ? TRUE : FALSE;
}

// A local window is called directly on the caller's stack, past the queue. For a peer the call
// waits without limit, and 0 may be the receiver's answer or mean that nothing was delivered.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (WindowRecord* record = FindRecord(window))
        return CallWindowProcA(record->procedure, window, message, wParam, lParam);
    auto peer = PeerWindows().find(reinterpret_cast<uintptr_t>(window));
    if (peer == PeerWindows().end() || message != WM_COPYDATA || lParam == 0)
        return 0;
    LRESULT answer = 0;
    SendCopyData(peer->second, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam), -1, false, &answer);
    return answer;
}

LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMilliseconds, DWORD_PTR* result)
{
    if (WindowRecord* record = FindRecord(window)) {
        // The timeout and flags have no effect on a local window, whose procedure simply runs to
        // its end.
        LRESULT answer = CallWindowProcA(record->procedure, window, message, wParam, lParam);
        if (result != nullptr)
            *result = static_cast<DWORD_PTR>(answer);
        return TRUE;
    }
    auto peer = PeerWindows().find(reinterpret_cast<uintptr_t>(window));
    if (peer == PeerWindows().end()) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (message != WM_COPYDATA || lParam == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // SendCopyData takes a negative wait as no limit, so the unsigned value is capped before the
    // cast. 0xFFFFFFFF becomes 0x7fffffff milliseconds, roughly 24 days, instead of -1.
    int wait = static_cast<int>(std::min<UINT>(timeoutMilliseconds, 0x7fffffff));
    LRESULT answer = 0;
    CopyDataOutcome outcome = SendCopyData(peer->second, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam), wait,
                                           (flags & SMTO_ABORTIFHUNG) != 0, &answer);
    if (outcome != CopyDataOutcome::Answered) {
        SetLastError(outcome == CopyDataOutcome::TimedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (result != nullptr)
        *result = static_cast<DWORD_PTR>(answer);
    return TRUE;
}

namespace {

// An icon of the program's own, shared by every class that names it and kept
// for the life of the process, as icons of a module are.
struct ProgramIcon {
    int id = 0;
    SDL_Surface* surface = nullptr;
    ~ProgramIcon()
    {
        if (surface != nullptr)
            SDL_FreeSurface(surface);
    }
};

std::vector<std::unique_ptr<ProgramIcon>>& ProgramIcons()
{
    static std::vector<std::unique_ptr<ProgramIcon>> icons;
    return icons;
}

constexpr int kLargestIcon = 256;

// Icon resource id of the program is the picture data/icon<id>.bmp in the
// program's folder: 32 bits a pixel, the top byte its alpha. Without the file
// the program has no such icon; a file that cannot be read as one is said.
HICON LoadProgramIcon(int id)
{
    // The handle is the address of the ProgramIcon, which stays put when the vector grows because
    // each icon has its own allocation. Only successful loads are kept, so a missing file is
    // looked for again next time.
    for (const auto& icon : ProgramIcons())
        if (icon->id == id)
            return reinterpret_cast<HICON>(icon.get());
    char program[4096];
    DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
    // A length that fills the buffer may be a path cut short, so it is not used.
    if (length == 0 || length >= sizeof program - 1)
        return nullptr;
    std::string path(program, length);
    // Keeps the folder with its slash: "/opt/app/game" and id 5 give "/opt/app/data/icon5.bmp".
    // Without any slash, npos + 1 wraps to 0 and the path becomes relative.
    path.erase(path.rfind('/') + 1);
    path += "data/icon" + std::to_string(id) + ".bmp";
    if (access(path.c_str(), F_OK) != 0)
        return nullptr;
    SDL_Surface* surface = SDL_LoadBMP(path.c_str());
    if (surface == nullptr || surface->w <= 0 || surface->h <= 0 || surface->w > kLargestIcon ||
        surface->h > kLargestIcon) {
        ReportPlatformError("Platform: LoadIconA: %s is no icon picture (%s)", path.c_str(),
                            surface == nullptr ? SDL_GetError() : "too large");
        if (surface != nullptr)
            SDL_FreeSurface(surface);
        return nullptr;
    }
    auto icon = std::make_unique<ProgramIcon>();
    icon->id = id;
    icon->surface = surface;
    ProgramIcons().push_back(std::move(icon));
    return reinterpret_cast<HICON>(ProgramIcons().back().get());
}

// Compares the handle with known icons instead of dereferencing it, so null or the shared
// application icon simply yields no picture and CreateWindowExA sets none.
SDL_Surface* IconSurface(HICON handle)
{
    for (const auto& icon : ProgramIcons())
        if (reinterpret_cast<HICON>(icon.get()) == handle)
            return icon->surface;
    return nullptr;
}

} // namespace

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // Only the address of this variable matters: it serves as one distinct non-null handle for all
    // icons requested without an instance.
    static int applicationIcon;
    if (!IS_INTRESOURCE(name))
        return nullptr;
    if (instance == nullptr)
        return reinterpret_cast<HICON>(&applicationIcon);
    // Only the program's own module has icon files, and its handle is the one GetModuleHandleA
    // gives for null.
    if (instance != GetModuleHandleA(nullptr))
        return nullptr;
    return LoadProgramIcon(static_cast<int>(reinterpret_cast<uintptr_t>(name)));
}

HMENU LoadMenuA(HINSTANCE, LPCSTR)
{
    return nullptr;
}

BOOL DestroyMenu(HMENU)
{
    return FALSE;
}

// The program's handle is the address of a static, so it is non-null and the same on each call.
// Named modules are reported as not loaded.
HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    static int programModule;
    if (moduleName == nullptr)
        return reinterpret_cast<HMODULE>(&programModule);
    return nullptr;
}

// Presentation lookups that need the window table.
SDL_Window* GetSdlWindow(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record ? record->sdlWindow : nullptr;
}

HWND GetWindowFromSdlId(uint32_t sdlWindowId)
{
    WindowRecord* record = RecordForSdlId(sdlWindowId);
    return record ? record->handle : nullptr;
}
