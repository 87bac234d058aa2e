/*
 * Keeps the table of this process's windows and turns SDL events into the messages their
 * procedures expect. The message calls look in the queue first and pump SDL and the copy-data
 * sockets when nothing matches; what the pump posts is then found by a second look. Some messages
 * are sent straight to a procedure from inside the pump, so handlers can run, and destroy windows,
 * during a retrieval call. For that reason code looks a window up again by handle after sending to
 * it. The queue has its own lock; the window table, active window and cursor state have none and
 * belong to the message thread.
 */
#include "framework/Log.h"
#include "platform/Presentation.h"
#include "platform/Win32Error.h"
#include "platform/Win32Gdi.h"
#include "platform/Win32Time.h"
#include "platform/Win32Window.h"
#include "platform/WindowHooks.h"
#include "platform/WindowSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <time.h>

using namespace platform_detail;

namespace {

// A registered class. A window copies the procedure, cursor and background at creation, so a
// window keeps working from its own copies; the name is what later ties it back to the class.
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

// Posted messages and the quit request; posting may come from any thread.
struct MessageQueue {
    std::mutex lock;
    std::deque<MSG> messages;
    // Mirrors the handles in Windows(), because that table has no lock and so cannot be searched
    // from other threads.
    std::set<HWND> liveWindows; // for PostMessageA from other threads
    // WM_QUIT is a flag, not a queue entry. However often PostQuitMessage is called before the
    // quit is read, it is delivered once, with the last exit code, and dropping a window's
    // messages cannot lose it.
    bool quitPending = false;
    int quitCode = 0;
};

MessageQueue& Queue()
{
    static MessageQueue* queue = new MessageQueue; // outlives static destruction
    return *queue;
}

// Entries live by value in a vector, so a pointer from FindClass holds only until the next
// registration or removal of a class.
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

// Shared by local windows and windows of other processes, so the two kinds of handle cannot be
// mistaken for each other. The first handle given out is 0x10010, which is above the 16-bit range
// that IS_INTRESOURCE takes for an integer name.
uintptr_t g_nextHandle = 0x10000;
ATOM g_nextAtom = 0xC000;
HWND g_activeWindow = nullptr;
CbtHookDispatcher g_cbtHook = nullptr;
bool g_videoStarted = false;
bool g_videoFailed = false;

HWND NewHandle()
{
    g_nextHandle += 0x10;
    return reinterpret_cast<HWND>(g_nextHandle);
}

// Accepts a name or an atom packed into the pointer. A value that fits in 16 bits, such as 0xC000,
// is compared with the atoms and never read as a string; anything larger is compared as text, with
// case mattering.
WindowClass* FindClass(LPCSTR name)
{
    if (name == nullptr)
        return nullptr;
    for (WindowClass& windowClass : Classes()) {
        if (IS_INTRESOURCE(name) ? windowClass.atom == LOWORD(reinterpret_cast<uintptr_t>(name))
                                 : windowClass.name == name)
            return &windowClass;
    }
    return nullptr;
}

DWORD MessageTime() { return timeGetTime(); }

// Queues a message without checking that the window is alive, so it is for callers on the message
// thread that have just looked the window up. The queue lock is not recursive: never call this
// while holding it.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MessageTime();
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.messages.push_back(msg);
}

// Takes the handle out of the live set and removes its messages under one lock. PostMessageA tests
// and pushes under the same lock, so another thread cannot slip in a message for the dead window
// afterwards.
void DropMessagesFor(HWND window)
{
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.liveWindows.erase(window);
    queue.messages.erase(std::remove_if(queue.messages.begin(), queue.messages.end(),
                                        [window](const MSG& m) { return m.hwnd == window; }),
                         queue.messages.end());
}

HWND MainWindow()
{
    for (auto& record : Windows()) {
        if (record->parent == nullptr && !record->destroying)
            return record->handle;
    }
    return nullptr;
}

// A null argument matches every window, so with both null the oldest window not being destroyed is
// returned. Both given must match exactly.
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

// Makes a window active by sending the messages at once, unlike the focus events from SDL, which
// post them. The new handle is stored before anything is sent, so a handler that asks for the
// active window sees the new one and a nested call for the same window returns at once.
void Activate(HWND window)
{
    if (g_activeWindow == window)
        return;
    HWND previous = g_activeWindow;
    g_activeWindow = window;
    // With a previous window still alive the program was already active, so that window only gets
    // its deactivation. Otherwise the program as a whole is coming to the front, and
    // WM_ACTIVATEAPP goes first.
    if (previous != nullptr && FindRecord(previous) != nullptr)
        SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(window));
    else
        SendMessageA(window, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
}

// Skips windows being destroyed, unlike FindRecord, so SDL events that arrive while WM_DESTROY is
// handled are not translated for them.
WindowRecord* RecordForSdlId(uint32_t id)
{
    for (auto& record : Windows()) {
        if (record->sdlId == id && !record->destroying)
            return record.get();
    }
    return nullptr;
}

// Packs a position in window pixels as surface pixels, the coordinates GetClientRect reports, so
// handlers need not know about scaling or the letterbox.
LPARAM SurfacePointParam(WindowRecord& record, int x, int y)
{
    int sx = 0;
    int sy = 0;
    WindowToSurface(record.handle, x, y, &sx, &sy);
    return MAKELPARAM(sx, sy);
}

void TranslateWindowEvent(const SDL_WindowEvent& event)
{
    WindowRecord* record = RecordForSdlId(event.windowID);
    if (record == nullptr)
        return;
    HWND window = record->handle;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        Post(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // ShowWindow and SetForegroundWindow have already made the window active and sent the
        // messages by the time SDL reports the focus. The test keeps that late event from
        // announcing the activation twice.
        if (g_activeWindow != window) {
            if (g_activeWindow == nullptr)
                Post(window, WM_ACTIVATEAPP, TRUE, 0);
            Post(window, WM_ACTIVATE, WA_ACTIVE, 0);
            g_activeWindow = window;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // A loss reported for a window that is no longer the active one is ignored, so it cannot
        // clear the activation of its successor.
        if (g_activeWindow == window) {
            Post(window, WM_ACTIVATE, WA_INACTIVE, 0);
            Post(window, WM_ACTIVATEAPP, FALSE, 0);
            g_activeWindow = nullptr;
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // The message carries the new window size in pixels, whereas GetClientRect goes on
        // reporting the surface size. The surface is shown again and a repaint requested, because
        // the output area has changed.
        Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.data1, event.data2));
        Post(window, WM_EXITSIZEMOVE, 0, 0);
        ShowSurface(*record);
        record->invalid = true;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        Post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        ShowSurface(*record);
        record->invalid = true;
        break;
    case SDL_WINDOWEVENT_ENTER:
        SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        break;
    default:
        break;
    }
}

void TranslateKeyEvent(const SDL_KeyboardEvent& event)
{
    WindowRecord* record = RecordForSdlId(event.windowID);
    // Key events without a known window go to the active window; with none active they are
    // dropped.
    HWND window = record ? record->handle : g_activeWindow;
    if (window == nullptr)
        return;
    KeyCode key = TranslateKey(event.keysym);
    if (key.virtualKey == 0)
        return;
    bool down = event.type == SDL_KEYDOWN;
    // The Alt key itself counts as Alt being held. Its release therefore arrives as WM_SYSKEYUP
    // even if SDL has already cleared the modifier.
    bool alt = (event.keysym.mod & KMOD_ALT) != 0 || key.virtualKey == VK_MENU;
    // Repeat count 1, scan code, extended flag, context (Alt), previous state,
    // transition.
    DWORD bits = 1u | (static_cast<DWORD>(key.scanCode) << 16);
    if (key.extended)
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    // Bit 30 tells a handler that the key was down before: true for every release and for
    // auto-repeat. With scan code 0x1E and no Alt, a first press gives 0x001E0001, a repeat
    // 0x401E0001 and the release 0xC01E0001.
    if (!down || event.repeat)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    UINT message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    Post(window, message, key.virtualKey, static_cast<LPARAM>(bits));
}

void TranslateEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // Only asks the window to close: its procedure decides, and without a top-level window the
        // request is dropped.
        if (HWND main = MainWindow())
            Post(main, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        TranslateWindowEvent(event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        TranslateKeyEvent(event.key);
        break;
    case SDL_TEXTINPUT: {
        WindowRecord* record = RecordForSdlId(event.text.windowID);
        HWND window = record ? record->handle : g_activeWindow;
        if (window == nullptr)
            break;
        // One SDL text event can hold several characters, each posted separately. The cast to
        // unsigned char stops sign extension: byte 0xE9 must arrive as 0xE9, not as a value with
        // all upper bits set.
        for (char c : Utf8ToWindows1252(event.text.text))
            Post(window, WM_CHAR, static_cast<unsigned char>(c), 1);
        break;
    }
    case SDL_MOUSEMOTION:
        if (WindowRecord* record = RecordForSdlId(event.motion.windowID)) {
            HWND window = record->handle;
            // Sent rather than posted, so the pointer shape is set before the move is queued.
            SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            // The WM_SETCURSOR handler may have destroyed the window, which would leave the old
            // record pointer dangling, hence the fresh lookup by handle.
            if ((record = FindRecord(window)) != nullptr)
                Post(window, WM_MOUSEMOVE, 0, SurfacePointParam(*record, event.motion.x, event.motion.y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (WindowRecord* record = RecordForSdlId(event.button.windowID)) {
            bool down = event.type == SDL_MOUSEBUTTONDOWN;
            UINT message = 0;
            if (event.button.button == SDL_BUTTON_LEFT)
                message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            else if (event.button.button == SDL_BUTTON_RIGHT)
                message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else if (event.button.button == SDL_BUTTON_MIDDLE)
                message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
            // Buttons other than left, right and middle leave message at 0 and are ignored. The
            // wParam is 0, so handlers get no state of other buttons or modifier keys with a
            // click.
            if (message != 0)
                Post(record->handle, message, 0, SurfacePointParam(*record, event.button.x, event.button.y));
        }
        break;
    case SDL_MOUSEWHEEL:
        // The high word holds the signed distance, 120 per notch. One notch of -1 becomes -120, as
        // a WORD 0xFF88, so wParam is 0xFF880000; going through WORD keeps the sign bits out of
        // the upper half of the 64-bit value.
        if (WindowRecord* record = RecordForSdlId(event.wheel.windowID))
            Post(record->handle, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(event.wheel.y * 120)) << 16, 0);
        break;
    default:
        break;
    }
}

// Reads what SDL and the copy-data listeners have for us.
void PumpSystem(int waitMilliseconds)
{
    // Without video there is no SDL queue to read, but copy-data requests are still served. The
    // loop empties the queue, and TranslateEvent may call window procedures, so the caller must
    // not hold the queue lock here.
    if (g_videoStarted) {
        SDL_PumpEvents();
        SDL_Event event;
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            TranslateEvent(event);
    }
    ServeCopyData(0);
    if (waitMilliseconds <= 0)
        return;
    // Waits on one source only: the sockets when this process has listeners, otherwise SDL. While
    // it waits on sockets, SDL input is not noticed until the next pump, so callers should keep
    // the wait short; GetMessageA uses 10 ms.
    if (HasListeners()) {
        ServeCopyData(waitMilliseconds);
    } else if (g_videoStarted) {
        // The null event pointer leaves the event that ended the wait in SDL's queue, where the
        // next pump reads it.
        SDL_WaitEventTimeout(nullptr, waitMilliseconds);
    } else {
        // The wait goes entirely into the nanosecond field, which must stay below one second, so
        // waitMilliseconds must be under 1000.
        timespec pause{0, waitMilliseconds * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window != nullptr && msg.hwnd != window)
        return false;
    // Both limits 0 mean no filter on the message number; otherwise the range includes both ends.
    // A filter of 0x0100 to 0x0102 lets WM_KEYDOWN, WM_KEYUP and WM_CHAR through.
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes (or with remove false, copies) the next message for the filter:
// posted messages, then WM_QUIT, then WM_PAINT of an invalid window.
bool NextMessage(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    MessageQueue& queue = Queue();
    {
        std::lock_guard<std::mutex> guard(queue.lock);
        for (auto it = queue.messages.begin(); it != queue.messages.end(); ++it) {
            if (!Matches(*it, window, filterMin, filterMax))
                continue;
            *out = *it;
            if (remove)
                queue.messages.erase(it);
            return true;
        }
        MSG quit{};
        quit.message = WM_QUIT;
        // Matched with a null window on purpose: the quit request belongs to no window, so a
        // caller that reads only one window's messages still receives it. The message number range
        // does apply.
        if (queue.quitPending && Matches(quit, nullptr, filterMin, filterMax)) {
            quit.wParam = static_cast<WPARAM>(queue.quitCode);
            quit.time = MessageTime();
            *out = quit;
            if (remove)
                queue.quitPending = false;
            return true;
        }
    }
    // Runs after the queue lock is released, as the window table is not guarded by it. The remove
    // flag has no effect on a paint request: the window stays invalid, so the same WM_PAINT comes
    // back on every call until it is validated. The oldest invalid window comes first.
    for (auto& record : Windows()) {
        if (!record->invalid || !record->visible || record->destroying)
            continue;
        MSG paint{};
        paint.hwnd = record->handle;
        paint.message = WM_PAINT;
        paint.time = MessageTime();
        if (!Matches(paint, window, filterMin, filterMax))
            continue;
        *out = paint;
        return true;
    }
    return false;
}

// Cursor handles: the system cursors, each an SDL cursor made on first use.
struct CursorRecord {
    // The integer name the IDC_ macros produce, compared by LoadCursorA. The address of the whole
    // entry serves as the cursor handle.
    ULONG_PTR resource;
    SDL_SystemCursor shape;
    SDL_Cursor* cursor;
};

CursorRecord g_cursors[] = {
    {32512, SDL_SYSTEM_CURSOR_ARROW, nullptr},  {32513, SDL_SYSTEM_CURSOR_IBEAM, nullptr},
    {32514, SDL_SYSTEM_CURSOR_WAIT, nullptr},   {32515, SDL_SYSTEM_CURSOR_CROSSHAIR, nullptr},
    {32649, SDL_SYSTEM_CURSOR_HAND, nullptr},
};

HCURSOR g_currentCursor = nullptr;
// Tells a null current cursor at startup, where the default pointer should show, from
// SetCursor(null), which hides it.
bool g_cursorEverSet = false;
int g_cursorCount = 0;

// Brings SDL in line with the cursor state. Before video starts it does nothing; the state is kept
// in the globals and takes effect at the next call.
void ApplyCursor()
{
    if (!g_videoStarted)
        return;
    CursorRecord* record = reinterpret_cast<CursorRecord*>(g_currentCursor);
    // The display count and the cursor must both allow it. At count 0 the pointer shows; one
    // ShowCursor(FALSE) makes it -1 and hides it whatever cursor is set, and one ShowCursor(TRUE)
    // brings it back.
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
    if (!g_videoStarted)
        return;
    for (auto& record : Windows()) {
        if (record->sdlWindow == nullptr)
            continue;
        // Only the active window confines the pointer. The others have any earlier rectangle
        // removed, so switching the clip off also goes through here.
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
        // SDL wants the area relative to the window. A clip from (110, 120) to (310, 220) with the
        // window at (100, 100) becomes x 10, y 20, width 200, height 100.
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
    SDL_Rect target = LetterboxInWindow(record);
    // Without a surface size there is nothing to scale by; passing the point through avoids a
    // division by zero.
    if (record.surface.width <= 0 || record.surface.height <= 0) {
        *wx = sx;
        *wy = sy;
        return;
    }
    *wx = target.x + static_cast<int>(static_cast<int64_t>(sx) * target.w / record.surface.width);
    *wy = target.y + static_cast<int>(static_cast<int64_t>(sy) * target.h / record.surface.height);
}

// The plain data slots that can be read and written without side effects. Null for any other
// index, which the callers answer with 0.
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

// The pointers stay valid until their window is destroyed, as growth of the table moves only the
// owning pointers. Windows in the middle of destruction are included.
std::vector<WindowRecord*> AllWindows()
{
    std::vector<WindowRecord*> all;
    for (auto& record : Windows())
        all.push_back(record.get());
    return all;
}

// Finds windows being destroyed too. DestroyWindow relies on this: WM_DESTROY and WM_NCDESTROY
// reach the procedure through SendMessageA, which looks the window up here.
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

// Starts SDL video on first need. A failure is remembered, so later calls return false at once
// without another attempt or another log line.
bool StartVideo()
{
    if (g_videoStarted)
        return true;
    if (g_videoFailed)
        return false;
    // Ctrl+C and SIGTERM arrive as SDL_QUIT; closing a window is our WM_CLOSE.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
    // Without this, SDL would add its own SDL_QUIT after the last window closes, and
    // TranslateEvent would treat it as a new close request. Both hints are set before the
    // subsystem starts.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        LogError("Platform: SDL video could not start: %s", SDL_GetError());
        g_videoFailed = true;
        return false;
    }
    g_videoStarted = true;
    // SDL delivers SDL_TEXTINPUT, the source of WM_CHAR for typed text, only while text input is
    // on.
    SDL_StartTextInput();
    return true;
}

} // namespace platform_detail

// There is one slot, not a chain. The previous dispatcher is returned so that the caller can
// restore it or call it.
CbtHookDispatcher SetCbtHookDispatcher(CbtHookDispatcher dispatcher)
{
    CbtHookDispatcher previous = g_cbtHook;
    g_cbtHook = dispatcher;
    return previous;
}

// Returns 0 for a null, empty or integer name, a missing procedure or a name already taken. The
// extra byte counts and the menu name are not kept.
ATOM RegisterClassA(const WNDCLASSA* windowClass)
{
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || IS_INTRESOURCE(windowClass->lpszClassName) ||
        windowClass->lpszClassName[0] == 0 || windowClass->lpfnWndProc == nullptr)
        return 0;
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
    // The size must match exactly, so a structure whose cbSize was not filled in is refused. The
    // small icon is dropped when the rest is passed on.
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA))
        return 0;
    WNDCLASSA plain{windowClass->style,         windowClass->lpfnWndProc, windowClass->cbClsExtra,
                    windowClass->cbWndExtra,    windowClass->hInstance,   windowClass->hIcon,
                    windowClass->hCursor,       windowClass->hbrBackground, windowClass->lpszMenuName,
                    windowClass->lpszClassName};
    return RegisterClassA(&plain);
}

// A class is kept as long as one window carries its name, including a window still being
// destroyed. The class may be given by atom, so the comparison uses the name stored in the entry.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr)
        return FALSE;
    for (auto& record : Windows()) {
        if (record->className == windowClass->name)
            return FALSE;
    }
    auto& classes = Classes();
    // FindClass returned a pointer into this same vector, so the difference to its start is the
    // index to erase.
    classes.erase(classes.begin() + (windowClass - classes.data()));
    return TRUE;
}

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    WindowClass* windowClass = FindClass(className);
    if (windowClass == nullptr) {
        LogError("Platform: CreateWindowExA: class %s is not registered", IS_INTRESOURCE(className) ? "#atom" : className ? className : "(null)");
        return nullptr;
    }
    if (parent != nullptr && FindRecord(parent) == nullptr)
        return nullptr;
    if (!StartVideo())
        return nullptr;
    // Zero and negative sizes are treated like CW_USEDEFAULT, each side on its own: width 800 with
    // height 0 gives 800 × 480. The upper limit keeps both sides within the 16-bit halves of the
    // WM_SIZE parameter.
    if (width == CW_USEDEFAULT || width <= 0)
        width = 640;
    if (height == CW_USEDEFAULT || height <= 0)
        height = 480;
    if (width > 16384 || height > 16384)
        return nullptr;

    auto owned = std::make_unique<WindowRecord>();
    WindowRecord* record = owned.get();
    record->handle = NewHandle();
    // What is needed from the class is copied now. The hook and handlers called further down may
    // register or remove classes, after which windowClass could point at nothing valid.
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
    // A default x centres the window on both axes, whatever y says; a default y alone centres only
    // vertically.
    int sdlY = (x == CW_USEDEFAULT || y == CW_USEDEFAULT) ? static_cast<int>(SDL_WINDOWPOS_CENTERED) : y;
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (style & (WS_THICKFRAME | WS_MAXIMIZEBOX))
        flags |= SDL_WINDOW_RESIZABLE;
    // WS_CAPTION is two bits, so this asks that neither WS_BORDER nor WS_DLGFRAME is set. A plain
    // WS_POPUP window loses its frame; a popup with a caption keeps it.
    if ((style & WS_CAPTION) == 0 && (style & WS_POPUP))
        flags |= SDL_WINDOW_BORDERLESS;
    record->sdlWindow = SDL_CreateWindow(record->title.c_str(), sdlX, sdlY, width, height, flags);
    if (record->sdlWindow == nullptr) {
        LogError("Platform: CreateWindowExA: %s", SDL_GetError());
        return nullptr;
    }
    record->sdlId = SDL_GetWindowID(record->sdlWindow);
    CreateSurface(*record, width, height);
    HWND window = record->handle;
    // From here the table owns the record. It must be listed, here and in the live set, before the
    // first message, because SendMessageA and PostMessageA ignore handles they do not know. Every
    // later failure has to go through DestroyWindow.
    Windows().push_back(std::move(owned));
    {
        MessageQueue& queue = Queue();
        std::lock_guard<std::mutex> guard(queue.lock);
        queue.liveWindows.insert(window);
    }

    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), windowName,
                         className, exStyle};
    if (g_cbtHook != nullptr) {
        CBT_CREATEWNDA cbt{&create, nullptr};
        // A nonzero answer from the hook vetoes the window. The hook runs before WM_NCCREATE, so
        // it can subclass the window and see its very first message.
        if (g_cbtHook(HCBT_CREATEWND, reinterpret_cast<WPARAM>(window), reinterpret_cast<LPARAM>(&cbt)) != 0) {
            DestroyWindow(window);
            return nullptr;
        }
    }
    // Each step may have destroyed the window, so its existence is checked before the next
    // message. If it is already gone, DestroyWindow just returns FALSE.
    if (FindRecord(window) == nullptr || SendMessageA(window, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == 0) {
        DestroyWindow(window);
        return nullptr;
    }
    if (FindRecord(window) == nullptr || SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (FindRecord(window) == nullptr)
        return nullptr;
    // The low half holds the width and the high half the height: 640 × 480 is sent as 0x01E00280.
    SendMessageA(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if ((record = FindRecord(window)) == nullptr)
        return nullptr;
    // Listening starts only once creation has succeeded, so other processes cannot reach a
    // half-built window. An untitled window has no name to be found by.
    if (!record->title.empty())
        StartListening(*record);
    if (style & WS_VISIBLE) {
        // The bit is taken out so that ShowWindow sets it together with the visible flag, which is
        // what it tests.
        record->style &= ~static_cast<DWORD>(WS_VISIBLE);
        ShowWindow(window, SW_SHOW);
    }
    // Showing and activating send messages too, so a handler may have closed the window; the
    // caller then gets null instead of a dead handle.
    return FindRecord(window) ? window : nullptr;
}

HWND CreateWindowA(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                   HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    return CreateWindowExA(0, className, windowName, style, x, y, width, height, parent, menu, instance, param);
}

BOOL DestroyWindow(HWND window)
{
    WindowRecord* record = FindRecord(window);
    // The flag makes a second call from inside a WM_DESTROY handler return FALSE, which prevents
    // endless recursion and a double release.
    if (record == nullptr || record->destroying)
        return FALSE;
    record->destroying = true;
    // Children first, like their owner's destruction takes them along.
    std::vector<HWND> children;
    // The handles are collected first because each nested DestroyWindow erases from the table
    // being walked. A child that is already gone by its turn is simply refused.
    for (auto& other : Windows()) {
        if (other->parent == window)
            children.push_back(other->handle);
    }
    for (HWND child : children)
        DestroyWindow(child);
    // Cleared before WM_DESTROY, so handlers no longer see the dying window as active. No
    // deactivation messages are sent.
    if (g_activeWindow == window)
        g_activeWindow = nullptr;
    SendMessageA(window, WM_DESTROY, 0, 0);
    SendMessageA(window, WM_NCDESTROY, 0, 0);
    // Still present: the destroying flag stopped any nested call from erasing it. The record must
    // outlive both messages, and its listener, surface and SDL window are released before it is
    // erased.
    record = FindRecord(window);
    StopListening(*record);
    DestroySurface(*record);
    if (record->sdlWindow != nullptr)
        SDL_DestroyWindow(record->sdlWindow);
    auto& windows = Windows();
    windows.erase(std::find_if(windows.begin(), windows.end(), [window](auto& r) { return r->handle == window; }));
    // Done after the handlers have run, so messages they posted to this window go as well. A
    // PostQuitMessage made in WM_DESTROY survives, as it is not held in the message list.
    DropMessagesFor(window);
    if (g_clipOn)
        ApplyClip();
    return TRUE;
}

BOOL IsWindow(HWND window) { return FindRecord(window) != nullptr ? TRUE : FALSE; }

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

// Default handling that the rest of the layer counts on: TRUE for WM_NCCREATE and 0 for WM_CREATE
// let a creation succeed. WM_CLOSE destroys the window but does not post a quit; the program's
// procedure must do that itself.
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return 0;
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    // The BeginPaint and EndPaint pair validates the window even though nothing is drawn.
    // Otherwise NextMessage would offer the same WM_PAINT forever.
    case WM_PAINT: {
        PAINTSTRUCT paint;
        if (BeginPaint(window, &paint) != nullptr)
            EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        // Returning 0 says that the background was not erased; wParam carries the device context
        // to fill.
        if (record->background == nullptr)
            return 0;
        {
            RECT client;
            GetClientRect(window, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, record->background);
        }
        return 1;
    case WM_SETCURSOR:
        if (LOWORD(lParam) == HTCLIENT && record->classCursor != nullptr) {
            SetCursor(record->classCursor);
            return TRUE;
        }
        return FALSE;
    case WM_SYSKEYDOWN:
        // Alt+F4 sends WM_CLOSE at once, so the window may be gone when this returns.
        if (wParam == VK_F4)
            SendMessageA(window, WM_CLOSE, 0, 0);
        return 0;
    case WM_SETTEXT:
        return SetWindowTextA(window, reinterpret_cast<LPCSTR>(lParam));
    case WM_GETTEXT:
        return GetWindowTextA(window, reinterpret_cast<LPSTR>(lParam), static_cast<int>(wParam));
    default:
        return 0;
    }
}

// Calls the given procedure, not the window's current one. A subclass procedure passes on to its
// predecessor this way; using SendMessageA there would call itself again.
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

// Returns the previous value, or 0 on failure, so a 0 can also mean that the slot held 0. Changing
// a style alters only the stored value; the SDL window keeps its frame and visibility.
LONG_PTR SetWindowLongA(HWND window, int index, LONG_PTR value)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return 0;
    LONG_PTR previous = GetWindowLongA(window, index);
    switch (index) {
    case GWL_WNDPROC:
        // A null procedure is refused, which leaves the current one in place.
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

LONG_PTR GetWindowLongPtrA(HWND window, int index) { return GetWindowLongA(window, index); }

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) { return SetWindowLongA(window, index, value); }

// Returns whether the window was visible before, not whether the call worked.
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
            // Cleared before the two messages, so a handler that asks for the active window gets
            // null.
            g_activeWindow = nullptr;
            SendMessageA(window, WM_ACTIVATE, WA_INACTIVE, 0);
            SendMessageA(window, WM_ACTIVATEAPP, FALSE, 0);
        }
        return wasVisible;
    }
    // Applied to hidden windows as well; the block below then also marks them visible.
    // SW_SHOWMAXIMIZED has the same value as SW_MAXIMIZE and takes that branch.
    if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED)
        SDL_MinimizeWindow(record->sdlWindow);
    else if (command == SW_MAXIMIZE)
        SDL_MaximizeWindow(record->sdlWindow);
    else if (command == SW_RESTORE)
        SDL_RestoreWindow(record->sdlWindow);
    if (!record->visible) {
        record->visible = true;
        record->style |= WS_VISIBLE;
        // A newly shown window needs a full repaint with its background, so both requests are set
        // before any message goes out.
        record->invalid = true;
        record->erasePending = true;
        SDL_ShowWindow(record->sdlWindow);
        SendMessageA(window, WM_SHOWWINDOW, TRUE, 0);
        // The WM_SHOWWINDOW handler may destroy the window, and record would then dangle.
        if (FindRecord(window) == nullptr)
            return wasVisible;
        ShowSurface(*record);
        // Child windows are not activated, nor are windows shown minimized or with one of the
        // commands that ask for no activation.
        bool activate = command != SW_SHOWNOACTIVATE && command != SW_SHOWNA && command != SW_SHOWMINIMIZED &&
                        command != SW_MINIMIZE && record->parent == nullptr;
        if (activate)
            Activate(window);
    }
    return wasVisible;
}

BOOL UpdateWindow(HWND window)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    if (record->invalid && record->visible)
        SendMessageA(window, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND, int x, int y, int width, int height, UINT flags)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr)
        return FALSE;
    // Move and resize are independent, and a size that is not positive is skipped rather than
    // refused. The resize reaches the program later, as WM_SIZE from SDL's event; the stacking
    // order is not changed.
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

BOOL GetClientRect(HWND window, RECT* rect)
{
    WindowRecord* record = FindRecord(window);
    if (record == nullptr || rect == nullptr)
        return FALSE;
    *rect = RECT{0, 0, record->surface.width, record->surface.height};
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) { return rect != nullptr ? TRUE : FALSE; }

BOOL AdjustWindowRectEx(RECT* rect, DWORD, BOOL, DWORD) { return rect != nullptr ? TRUE : FALSE; }

int GetSystemMetrics(int index)
{
    if (index != SM_CXSCREEN && index != SM_CYSCREEN)
        return 0;
    SDL_DisplayMode mode;
    // Without video or a readable mode of the first display, a 1024 × 768 screen is reported, so
    // callers that centre windows still get usable numbers. Other indexes give 0.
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
    // An unchanged title leaves the listener alone, so connections are not interrupted for
    // nothing.
    if (title == record->title)
        return TRUE;
    // Other processes find the window by its title, so listening ends under the old title and
    // starts again under the new one. An empty title leaves the window unreachable.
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
    // One place is kept for the terminating zero: with capacity 5 the title "Window" is copied as
    // "Wind" and 4 is returned.
    size_t length = std::min(record->title.size(), static_cast<size_t>(capacity - 1));
    std::memcpy(buffer, record->title.data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

HWND GetForegroundWindow() { return g_activeWindow; }

HWND GetActiveWindow() { return g_activeWindow; }

HWND GetFocus() { return g_activeWindow; }

// Null means either that no window was active before or that the handle is unknown. Only this
// layer's state and messages change; SetForegroundWindow also raises the SDL window.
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
    if (HWND local = FindByTitleOrClass(className, windowName))
        return local;
    // Windows of other processes are looked up by title only, so a search by class alone ends with
    // the local windows.
    if (windowName == nullptr)
        return nullptr;
    std::string path = FindPeerWindow(className, windowName);
    if (path.empty())
        return nullptr;
    // The same socket path gets the same handle again, so callers can compare the results of
    // repeated searches and the map does not grow with each one.
    for (auto& [handle, peerPath] : PeerWindows()) {
        if (peerPath == path)
            return reinterpret_cast<HWND>(handle);
    }
    HWND handle = NewHandle();
    PeerWindows()[reinterpret_cast<uintptr_t>(handle)] = path;
    return handle;
}

BOOL IsWindowReachable(HWND window)
{
    WindowRecord* record = FindRecord(window);
    return record != nullptr && record->listenFd >= 0 ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    // The result has three values: -1 for a null message or an unknown window, 0 for WM_QUIT, 1
    // otherwise. A loop that only tests for nonzero would run on after an error.
    if (message == nullptr)
        return -1;
    if (window != nullptr && FindRecord(window) == nullptr)
        return -1;
    StartVideo();
    for (;;) {
        // What is already queued is delivered before new system events are read. Only when two
        // looks with a pump between them find nothing does it sleep, in 10 ms slices, so a message
        // posted by another thread waits about that long at most.
        if (NextMessage(message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        PumpSystem(0);
        if (NextMessage(message, window, filterMin, filterMax, true))
            return message->message == WM_QUIT ? FALSE : TRUE;
        PumpSystem(10);
    }
}

BOOL PeekMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    if (message == nullptr)
        return FALSE;
    StartVideo();
    bool remove = (removeFlags & PM_REMOVE) != 0;
    if (NextMessage(message, window, filterMin, filterMax, remove))
        return TRUE;
    PumpSystem(0);
    return NextMessage(message, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

// Handles the keys for which SDL produces no text; printable characters come from SDL_TEXTINPUT,
// and translating them here too would double them. WM_SYSKEYDOWN is left out, so Alt with one of
// these keys gives no WM_CHAR.
BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr || message->message != WM_KEYDOWN)
        return FALSE;
    switch (message->wParam) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        Post(message->hwnd, WM_CHAR, message->wParam, message->lParam);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT DispatchMessageA(const MSG* message)
{
    // Messages posted with a null window have no procedure to go to; the message loop must handle
    // them before dispatching.
    if (message == nullptr || message->hwnd == nullptr)
        return 0;
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG msg{};
    msg.hwnd = window;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = MessageTime();
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    // Checked against the live set because this call may come from any thread. The lock is held
    // from the check to the push, so the window cannot be dropped in between.
    if (window != nullptr && queue.liveWindows.count(window) == 0)
        return FALSE;
    queue.messages.push_back(msg);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

BOOL IsDialogMessageA(HWND, MSG*) { return FALSE; }

// A local window's procedure runs directly on the caller's stack, past the queue and its filters.
// For a handle from FindWindowA only WM_COPYDATA with data goes out; everything else returns 0.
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

// For a window of this process the time limit does not apply: its procedure is called directly and
// runs to its end. On failure *result is left as it was.
LRESULT SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                            UINT timeoutMilliseconds, DWORD_PTR* result)
{
    if (WindowRecord* record = FindRecord(window)) {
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
    // Clamped before the conversion: INFINITE, 0xFFFFFFFF, would become -1 as an int, but is
    // passed as 0x7fffffff milliseconds, about 24.8 days.
    int wait = static_cast<int>(std::min<UINT>(timeoutMilliseconds, 0x7fffffff));
    LRESULT answer = 0;
    CopyDataOutcome outcome = SendCopyData(peer->second, wParam, reinterpret_cast<const COPYDATASTRUCT*>(lParam),
                                           wait, (flags & SMTO_ABORTIFHUNG) != 0, &answer);
    if (outcome != CopyDataOutcome::Answered) {
        SetLastError(outcome == CopyDataOutcome::TimedOut ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (result != nullptr)
        *result = static_cast<DWORD_PTR>(answer);
    return TRUE;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name)
{
    if (instance != nullptr || !IS_INTRESOURCE(name))
        return nullptr;
    for (CursorRecord& cursor : g_cursors) {
        // The handle is the address of the static entry, so it stays valid for the whole run and
        // needs no release. ApplyCursor casts it back, so SetCursor must only be given null or a
        // handle from here.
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

// The rectangle is kept in screen coordinates and converted for each window in ApplyClip. Before
// video starts it is only remembered.
BOOL ClipCursor(const RECT* rect)
{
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
    // Succeeds even without video; the position is then (0, 0).
    if (StartVideo())
        SDL_GetGlobalMouseState(&x, &y);
    point->x = x;
    point->y = y;
    return TRUE;
}

// Two steps: subtracting the window position gives window pixels, then WindowToSurface undoes the
// scaling. ClientToScreen takes the same path backwards; integer rounding can shift a point when
// the window is scaled.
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
    SurfaceToWindow(*record, point->x, point->y, &wx, &wy);
    point->x = x + wx;
    point->y = y + wy;
    return TRUE;
}

SHORT GetKeyState(int virtualKey)
{
    if (!StartVideo())
        return 0;
    // SDL's table reflects the events pumped so far, so a loop that polls keys without any message
    // call would not see changes.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    auto down = [keys](SDL_Scancode a, SDL_Scancode b) { return keys[a] || (b != SDL_SCANCODE_UNKNOWN && keys[b]); };
    bool pressed;
    // The generic Shift, Control and Alt codes are pressed when either side is down. The left and
    // right mouse buttons are not in the keyboard table and are asked from SDL's mouse state.
    switch (virtualKey) {
    case VK_SHIFT:
        pressed = down(SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT);
        break;
    case VK_CONTROL:
        pressed = down(SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL);
        break;
    case VK_MENU:
        pressed = down(SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
        break;
    case VK_LBUTTON:
        pressed = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
        break;
    case VK_RBUTTON:
        pressed = (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_RMASK) != 0;
        break;
    default: {
        SDL_Scancode scancode = ScancodeForVirtualKey(virtualKey);
        pressed = scancode != SDL_SCANCODE_UNKNOWN && keys[scancode];
    }
    }
    // As a SHORT, 0x8000 is -32768, so both a test for a negative value and a mask with 0x8000
    // work. The low toggle bit is never set, so Caps Lock state cannot be read here.
    return pressed ? static_cast<SHORT>(0x8000) : 0;
}

SHORT GetAsyncKeyState(int virtualKey) { return GetKeyState(virtualKey); }

HICON LoadIconA(HINSTANCE instance, LPCSTR name)
{
    // Only its address matters: a unique non-null handle with no image behind it, the same for
    // every integer name.
    static int applicationIcon;
    if (instance == nullptr && IS_INTRESOURCE(name))
        return reinterpret_cast<HICON>(&applicationIcon);
    return nullptr;
}

HMENU LoadMenuA(HINSTANCE, LPCSTR) { return nullptr; }

BOOL DestroyMenu(HMENU) { return FALSE; }

HMODULE GetModuleHandleA(LPCSTR moduleName)
{
    // Its address stands for the program's own module as an opaque token. It is not a load address
    // and must not be read through.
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

// Null for an unknown id and also for a window being destroyed, whereas GetSdlWindow still answers
// for the latter until its record is erased.
HWND GetWindowFromSdlId(uint32_t sdlWindowId)
{
    WindowRecord* record = RecordForSdlId(sdlWindowId);
    return record ? record->handle : nullptr;
}
