// The message queue: posted messages and the quit request, SDL events
// translated into window messages, and the calls that read and post them.
#include "platform/Presentation.h"
#include "platform/SteppedClock.h"
#include "platform/Win32Time.h"
#include "platform/Win32Window.h"
#include "platform/sdl/WindowSystem.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <set>
#include <time.h>

using namespace platform_detail;

namespace {

// Posted messages and the quit request; posting may come from any thread.
struct MessageQueue {
    // Held for each access to the fields below. It is not recursive, so no window procedure may
    // run under it: one that posts a message would deadlock.
    std::mutex lock;
    std::deque<MSG> messages;
    // Changed under the same lock as the messages, so PostMessageA cannot slip one in after
    // DropMessagesFor has cleared a window.
    std::set<HWND> liveWindows; // for PostMessageA from other threads
    bool quitPending = false;
    int quitCode = 0;
};

MessageQueue& Queue()
{
    static MessageQueue* queue = new MessageQueue; // outlives static destruction
    return *queue;
}

DWORD MessageTime()
{
    return timeGetTime();
}

// Appends without the liveWindows check that PostMessageA makes; the window is taken as given.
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

LPARAM SurfacePointParam(WindowRecord& record, int x, int y)
{
    int sx = 0;
    int sy = 0;
    WindowToSurface(record.handle, x, y, &sx, &sy);
    // The x goes into the low 16 bits and y into the high ones: surface point (100, 50) becomes
    // 0x00320064.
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
        // A repeated gain for the active window posts nothing. WM_ACTIVATEAPP goes out only when
        // no window was active; a gain that arrives while another window is still recorded posts
        // WM_ACTIVATE alone.
        if (g_activeWindow != window) {
            if (g_activeWindow == nullptr)
                Post(window, WM_ACTIVATEAPP, TRUE, 0);
            Post(window, WM_ACTIVATE, WA_ACTIVE, 0);
            g_activeWindow = window;
        }
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // A late loss from a window that is no longer the recorded one is ignored, so it cannot
        // undo the activation of its successor.
        if (g_activeWindow == window) {
            Post(window, WM_ACTIVATE, WA_INACTIVE, 0);
            Post(window, WM_ACTIVATEAPP, FALSE, 0);
            g_activeWindow = nullptr;
        }
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        // Width is in the low word and height in the high one: 800 by 600 gives 0x02580320. Each
        // size change is also reported as a finished resize by the message after it.
        Post(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(event.data1, event.data2));
        Post(window, WM_EXITSIZEMOVE, 0, 0);
        ShowSurface(*record);
        // No WM_PAINT is queued. NextMessage makes one up while this flag is set, so several
        // exposures in a row collapse into one paint request.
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
        // Sent rather than posted, so the handler runs inside the pump, before this call returns.
        SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        break;
    default:
        break;
    }
}

void TranslateKeyEvent(const SDL_KeyboardEvent& event)
{
    WindowRecord* record = RecordForSdlId(event.windowID);
    // Keys whose SDL window is unknown go to the active window, and are dropped when there is
    // none.
    HWND window = record ? record->handle : g_activeWindow;
    if (window == nullptr)
        return;
    KeyCode key = TranslateKey(event.keysym);
    if (key.virtualKey == 0)
        return;
    bool down = event.type == SDL_KEYDOWN;
    // Alt itself counts as well: when it is released the modifier state may already be clear, and
    // the release must still go out as WM_SYSKEYUP.
    bool alt = (event.keysym.mod & KMOD_ALT) != 0 || key.virtualKey == VK_MENU;
    // Repeat count 1, scan code, extended flag, context (Alt), previous state,
    // transition.
    DWORD bits = 1u | (static_cast<DWORD>(key.scanCode) << 16);
    if (key.extended)
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    // Bit 30 says the key was down before this event, which holds for a repeat and for every
    // release. Releasing a plain key with scan code 0x1E gives 0xC01E0001.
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
        // Quitting is only a close request to the main window, whose procedure decides what
        // follows; no quit message is queued here.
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
        // One WM_CHAR per converted byte. The cast keeps bytes above 127 from being sign-extended:
        // 0xE9 arrives as 233.
        for (char c : Utf8ToWindows1252(event.text.text))
            Post(window, WM_CHAR, static_cast<unsigned char>(c), 1);
        break;
    }
    case SDL_MOUSEMOTION:
        if (WindowRecord* record = RecordForSdlId(event.motion.windowID)) {
            HWND window = record->handle;
            SendMessageA(window, WM_SETCURSOR, reinterpret_cast<WPARAM>(window), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
            // The message just sent may have run code that destroyed the window, so the record is
            // looked up again before it is used.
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
            // Buttons other than these three leave message at 0 and are dropped.
            if (message != 0)
                Post(record->handle, message, 0, SurfacePointParam(*record, event.button.x, event.button.y));
        }
        break;
    case SDL_MOUSEWHEEL:
        // A notch is 120 units in the high word. One notch down is -120, which as a WORD is
        // 0xFF88, so wParam becomes 0xFF880000.
        if (WindowRecord* record = RecordForSdlId(event.wheel.windowID))
            Post(record->handle, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(event.wheel.y * 120)) << 16, 0);
        break;
    default:
        break;
    }
}

// Whether the copy-data listeners are due a look without waiting: at most
// once a millisecond. A loop that runs far faster than the clock (a headless
// run on a fixed step) would otherwise spend a system call on every pass;
// a request waits a millisecond longer at worst.
bool CopyDataLookDue()
{
    // Kept per thread, so one thread's look does not postpone another's.
    thread_local timespec last{0, 0};
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
        return true;
    // Seconds and nanoseconds are combined before comparing, as the nanosecond part alone may go
    // backwards: from 5 s 999900000 ns to 6 s 100000 ns is 200000 ns, not yet due.
    const long long sinceNs = (static_cast<long long>(now.tv_sec) - last.tv_sec) * 1000000000LL +
                              (static_cast<long long>(now.tv_nsec) - last.tv_nsec);
    if (sinceNs >= 0 && sinceNs < 1000000LL)
        return false;
    last = now;
    return true;
}

// Reads what SDL and the copy-data listeners have for us.
void PumpSystem(int waitMilliseconds)
{
    if (VideoStarted()) {
        SDL_PumpEvents();
        SDL_Event event;
        // SDL's queue is emptied completely, so one pump may post many messages.
        while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
            TranslateEvent(event);
    }
    // A pump that is about to wait looks regardless of the limit; only the non-waiting ones are
    // throttled.
    if (waitMilliseconds > 0 || CopyDataLookDue())
        ServeCopyData(0);
    if (waitMilliseconds <= 0)
        return;
    if (HasListeners()) {
        // SDL events that arrive during this wait are translated by the next pump, which is why
        // callers keep the wait to 10 ms.
        ServeCopyData(waitMilliseconds);
    } else if (VideoStarted()) {
        // With a null event SDL leaves the one that ended the wait in its queue, for the next pump
        // to translate.
        SDL_WaitEventTimeout(nullptr, waitMilliseconds);
    } else {
        // The nanosecond field must stay below one second, so this holds only for waits under 1000
        // ms.
        timespec pause{0, waitMilliseconds * 1000000L};
        nanosleep(&pause, nullptr);
    }
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window != nullptr && msg.hwnd != window)
        return false;
    // Two zeros mean no filter. A minimum above a maximum of 0 matches nothing.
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
        // The oldest match wins; messages passed over keep their place and order.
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
        // Matched against a null window, so a window filter does not hold the quit back, though a
        // message range can. It is reached only when no posted message fits the filter.
        if (queue.quitPending && Matches(quit, nullptr, filterMin, filterMax)) {
            quit.wParam = static_cast<WPARAM>(queue.quitCode);
            quit.time = MessageTime();
            *out = quit;
            if (remove)
                queue.quitPending = false;
            return true;
        }
    }
    for (auto& record : AllWindows()) {
        // The flag is not cleared here, even when remove is set: the same window yields WM_PAINT
        // again until its record stops being invalid.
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

} // namespace

namespace platform_detail {

void DropMessagesFor(HWND window)
{
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.liveWindows.erase(window);
    // Done under the same lock as the erase above, so no message for the dead handle remains to be
    // dispatched.
    queue.messages.erase(std::remove_if(queue.messages.begin(), queue.messages.end(),
                                        [window](const MSG& m) { return m.hwnd == window; }),
                         queue.messages.end());
}

void AcceptMessagesFor(HWND window)
{
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    queue.liveWindows.insert(window);
}

} // namespace platform_detail

BOOL GetMessageA(MSG* message, HWND window, UINT filterMin, UINT filterMax)
{
    // The error value is -1, which also counts as true: a loop has to test for a result above 0.
    if (message == nullptr)
        return -1;
    if (window != nullptr && FindRecord(window) == nullptr)
        return -1;
    StartVideo();
    for (;;) {
        // What is already queued is served before SDL is asked, then comes a pump without waiting,
        // and only then one that waits up to 10 ms. An event that ends the wait is translated on
        // the next pass.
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
    // WM_QUIT counts as a found message here and gives TRUE, unlike in GetMessageA.
    return NextMessage(message, window, filterMin, filterMax, remove) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr || message->message != WM_KEYDOWN)
        return FALSE;
    // Other characters arrive through SDL_TEXTINPUT, so translating them here too would double
    // them. For these four the virtual key equals the character code, as with Return, 13 in both.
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
    // Messages without a window, WM_QUIT among them, have no procedure to go to.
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
    // A null window is accepted; such a message is only found by reads that do not filter by
    // window.
    if (window != nullptr && queue.liveWindows.count(window) == 0)
        return FALSE;
    queue.messages.push_back(msg);
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    MessageQueue& queue = Queue();
    std::lock_guard<std::mutex> guard(queue.lock);
    // A flag rather than a queued message: calling twice before it is read yields one WM_QUIT,
    // with the later code.
    queue.quitPending = true;
    queue.quitCode = exitCode;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE*, BOOL, DWORD milliseconds, DWORD wakeMask)
{
    // Waiting on handles is not supported; only the message queue can end the wait.
    if (count != 0)
        return WAIT_FAILED;
    auto ready = [wakeMask] {
        // Looks without removing, so the caller can still read the message. Of wakeMask only the
        // paint bit counts.
        MSG next{};
        // Posted messages and the quit request come before paint requests.
        return NextMessage(&next, nullptr, 0, 0, false) && (next.message != WM_PAINT || (wakeMask & QS_PAINT) != 0);
    };
    if (ready())
        return WAIT_OBJECT_0;
    PumpSystem(0);
    if (ready())
        return WAIT_OBJECT_0;
    if (IsSteppedClockEnabled()) {
        // Under the stepped clock the timeout passes at once by moving the clock: 250 ms advances
        // it by 0.25 s. An infinite wait leaves the clock alone but returns too.
        if (milliseconds != INFINITE)
            AdvanceSteppedClock(milliseconds / 1000.0);
        return WAIT_TIMEOUT;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        // A negative nanosecond difference is made up by the seconds: from 5.9 s to 6.1 s is 1000
        // - 800 = 200 ms.
        const long long waitedMs = (static_cast<long long>(now.tv_sec) - start.tv_sec) * 1000LL +
                                   (static_cast<long long>(now.tv_nsec) - start.tv_nsec) / 1000000LL;
        if (milliseconds != INFINITE && waitedMs >= static_cast<long long>(milliseconds))
            return WAIT_TIMEOUT;
        // In short slices: a signal's close request is read from SDL by the
        // next pump.
        const long long left = milliseconds == INFINITE ? 10 : static_cast<long long>(milliseconds) - waitedMs;
        // The wait is at least 1 ms, since an expired timeout has returned above. If each slice
        // runs its full length, a 25 ms timeout waits 10, 10 and 5 ms.
        PumpSystem(static_cast<int>(left < 10 ? left : 10));
        if (ready())
            return WAIT_OBJECT_0;
    }
}

BOOL IsDialogMessageA(HWND, MSG*)
{
    // Claims no message, so the caller goes on to translate and dispatch it.
    return FALSE;
}
