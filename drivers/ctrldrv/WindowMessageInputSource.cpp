/*
 * Feeds the InputDriver from two sides: window messages as they are dispatched, and game pads
 * whenever Poll runs. Start hooks the window, finds a function to read pads with and looks at
 * every slot once. Subclass then gives each message to Handle, which sorts it to Key, Typed,
 * Pointer or the wheel, while PollPad compares a pad with its last state and reports the
 * differences. m_held records the keys reported as down so that they can be released when the
 * focus goes. Stop undoes Start, and runs at the head of each Start and in the destructor.
 */
#include "drivers/ctrldrv/WindowMessageInputSource.h"

#include "drivers/ctrldrv/InputDriver.h"
#include "drivers/ctrldrv/MessageScanCodes.h"
#include "framework/Log.h"
#include "platform/Presentation.h"
#include "platform/Win32Error.h"
#include "platform/Win32Window.h"

#include <commctrl.h>

namespace {

// Tells this source's subclass from others on the same window.
constexpr UINT_PTR kSubclassId = 0x43544C44; // "CTLD"

constexpr UINT kWindows1252 = 1252;

// The high bit of GetKeyState means "down"; the low bit is only the toggle. The state belongs to
// the message being handled, not to the present moment, so a quick Ctrl+C still counts as Ctrl
// when it is handled late.
int32_t Modifiers()
{
    return ((GetKeyState(VK_CONTROL) & 0x8000) ? 1 : 0) | ((GetKeyState(VK_SHIFT) & 0x8000) ? 2 : 0);
}

// Taken from the flags of the message itself, so no button state has to be kept here. Left and
// middle together give 5.
int32_t Buttons(WPARAM wParam)
{
    return ((wParam & MK_LBUTTON) ? 1 : 0) | ((wParam & MK_RBUTTON) ? 2 : 0) | ((wParam & MK_MBUTTON) ? 4 : 0);
}

struct PadButton {
    WORD bit;
    ControllerButton button;
};

// PollPad walks this table only, so a pad button without an entry does not reach the driver.
constexpr PadButton kPadButtons[] = {
    {XINPUT_GAMEPAD_DPAD_LEFT, ControllerButton::Left}, {XINPUT_GAMEPAD_DPAD_RIGHT, ControllerButton::Right},
    {XINPUT_GAMEPAD_DPAD_UP, ControllerButton::Up},     {XINPUT_GAMEPAD_DPAD_DOWN, ControllerButton::Down},
    {XINPUT_GAMEPAD_A, ControllerButton::A},            {XINPUT_GAMEPAD_B, ControllerButton::B},
    {XINPUT_GAMEPAD_START, ControllerButton::Start},    {XINPUT_GAMEPAD_BACK, ControllerButton::Back},
};

} // namespace

std::unique_ptr<InputEventSource> CreateInputEventSource()
{
    return std::make_unique<WindowMessageInputSource>();
}

WindowMessageInputSource::~WindowMessageInputSource()
{
    Stop();
}

bool WindowMessageInputSource::Start(InputDriver* driver, HWND window)
{
    Stop();
    m_driver = driver;
    m_window = window;
    if (window != nullptr) {
        // The subclass holds a bare pointer to this object and must be removed before the object
        // dies; m_subclassed records that there is one to remove. Without a window this step is
        // skipped and only pads are read.
        if (!SetWindowSubclass(window, &WindowMessageInputSource::Subclass, kSubclassId,
                               reinterpret_cast<DWORD_PTR>(this))) {
            LogError("InputDriver: cannot read the window's messages (error %lu)", GetLastError());
            return false;
        }
        m_subclassed = true;
    }
    // The system's own XInput only; without it the keyboard still works.
    m_getState = m_padReader;
    // A reader passed to the constructor ends the loop at once and m_xinput stays null. Otherwise
    // the first library that exports XInputGetState is kept loaded, because m_getState points into
    // it.
    for (const char* name : {"xinput1_4.dll", "xinput1_3.dll", "xinput9_1_0.dll"}) {
        if (m_getState != nullptr)
            break;
        m_xinput = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        if (m_xinput == nullptr)
            continue;
        m_getState = reinterpret_cast<PadReader>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_xinput, "XInputGetState")));
        if (m_getState == nullptr) {
            FreeLibrary(m_xinput);
            m_xinput = nullptr;
        }
    }
    if (m_getState == nullptr)
        LogWarning("InputDriver: no game pads: the system has no XInput");
    // Searching right away finds pads that are already plugged in, without waiting for the first
    // timed search.
    for (int i = 0; i < kPads; ++i)
        PollPad(i, true);
    m_sinceSearch = 0;
    return true;
}

void WindowMessageInputSource::Stop()
{
    // Windows finds the subclass by window, procedure and id together, so m_window is cleared only
    // afterwards.
    if (m_subclassed)
        RemoveWindowSubclass(m_window, &WindowMessageInputSource::Subclass, kSubclassId);
    m_subclassed = false;
    m_window = nullptr;
    m_getState = nullptr;
    if (m_xinput != nullptr)
        FreeLibrary(m_xinput);
    m_xinput = nullptr;
    m_padConnected.fill(false);
    m_padState = {};
    m_held.reset();
    m_pendingCharacter.clear();
}

size_t WindowMessageInputSource::ControllerCount() const
{
    size_t count = 0;
    for (bool connected : m_padConnected)
        count += connected ? 1 : 0;
    return count;
}

void WindowMessageInputSource::Poll(float seconds)
{
    // Negative steps count as zero. At 0.25 seconds a call, every fourth call searches the empty
    // slots; connected pads are read at each call.
    m_sinceSearch += seconds > 0 ? seconds : 0;
    const bool search = m_sinceSearch >= kPadSearchSeconds;
    if (search)
        m_sinceSearch = 0;
    for (int i = 0; i < kPads; ++i)
        PollPad(i, search);
}

void WindowMessageInputSource::PollPad(int index, bool search)
{
    if (m_getState == nullptr || (!m_padConnected[index] && !search))
        return;
    XINPUT_STATE state{};
    if (m_getState(DWORD(index), &state) != ERROR_SUCCESS) {
        if (m_padConnected[index]) {
            m_padConnected[index] = false;
            // Zeroed so that a pad plugged in again is compared with nothing pressed, and a button
            // already held then is reported as a press.
            m_padState[index] = XINPUT_GAMEPAD{};
            Log("InputDriver: game pad %d unplugged", index + 1);
            // A pulled pad sends no releases.
            m_driver->OnControllerGone();
        }
        return;
    }
    if (!m_padConnected[index]) {
        m_padConnected[index] = true;
        Log("InputDriver: game pad %d plugged in", index + 1);
    }
    const XINPUT_GAMEPAD& now = state.Gamepad;
    XINPUT_GAMEPAD& before = m_padState[index];
    for (const PadButton& b : kPadButtons)
        if ((now.wButtons & b.bit) != (before.wButtons & b.bit))
            m_driver->OnControllerButton(b.button, (now.wButtons & b.bit) != 0);
    // The vertical value is widened to int before it is negated, so the lowest reading, -32768,
    // becomes 32768 instead of overflowing a short.
    if (now.sThumbLX != before.sThumbLX)
        m_driver->OnControllerStick(false, now.sThumbLX);
    // XInput's stick grows upwards.
    if (now.sThumbLY != before.sThumbLY)
        m_driver->OnControllerStick(true, -int(now.sThumbLY));
    before = now;
}

LRESULT CALLBACK WindowMessageInputSource::Subclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                    UINT_PTR, DWORD_PTR self)
{
    // The driver hears of a message before the window's own procedure does.
    reinterpret_cast<WindowMessageInputSource*>(self)->Handle(message, wParam, lParam);
    return DefSubclassProc(window, message, wParam, lParam);
}

void WindowMessageInputSource::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    // Windows sends the SYS variants for F10 and for keys pressed with Alt.
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        Key(wParam, lParam, true);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        Key(wParam, lParam, false);
        return;
    case WM_CHAR:
        Typed(wParam);
        return;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        Pointer(lParam, wParam);
        return;
    case WM_MOUSEWHEEL: {
        // HIWORD is unsigned, and the cast brings the sign back: 0xFF88 becomes -120, a turn
        // backwards.
        const short delta = short(HIWORD(wParam));
        if (delta != 0)
            m_driver->OnWheel(delta > 0);
        return;
    }
    case WM_KILLFOCUS:
        ReleaseHeldKeys();
        return;
    default:
        return;
    }
}

void WindowMessageInputSource::Key(WPARAM wParam, LPARAM lParam, bool down)
{
    const int code = ScanCodeFromKeyMessage(unsigned(wParam), uintptr_t(lParam));
    if (code == 0)
        return;
    // Bit 30: the key was already down, so this press is a repeat.
    const bool repeat = down && (lParam & (LPARAM(1) << 30)) != 0 && m_held[code];
    // Written after the repeat test, which needs the old value. A key held since before this
    // window had the focus has bit 30 set but no mark here, so it counts as a fresh press.
    m_held[code] = down;
    m_driver->OnKey(code, Modifiers(), down, repeat);
}

// Once the focus is gone, key releases go to another window, and the driver would believe the keys
// held for good. They are reported with no modifiers. Code 0 means "no key" and is skipped.
void WindowMessageInputSource::ReleaseHeldKeys()
{
    for (int code = 1; code < 256; ++code)
        if (m_held[code]) {
            m_held[code] = false;
            m_driver->OnKey(code, 0, false, false);
        }
}

void WindowMessageInputSource::Typed(WPARAM wParam)
{
    wchar_t wide[2] = {};
    int units = 0;
    if (IsWindowUnicode(m_window)) {
        wide[0] = wchar_t(wParam);
        units = 1;
    } else {
        // A window of the code page gets its characters a byte at a time;
        // a character of several bytes is complete when it converts.
        const UINT codePage = GetACP();
        // The byte is already in the driver's encoding and needs no conversion.
        if (codePage == kWindows1252) {
            m_driver->OnCharacter(static_cast<unsigned char>(wParam));
            return;
        }
        // MB_ERR_INVALID_CHARS makes an unfinished character fail. In code page 932 the first byte
        // of a pair fails and waits, and the second completes it.
        m_pendingCharacter.push_back(static_cast<char>(wParam));
        units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, m_pendingCharacter.data(),
                                    int(m_pendingCharacter.size()), wide, 2);
        if (units <= 0) {
            // Four bytes that still do not convert are given up, so that they cannot swallow the
            // characters typed after them.
            if (m_pendingCharacter.size() >= 4)
                m_pendingCharacter.clear();
            return;
        }
        m_pendingCharacter.clear();
    }
    char bytes[4] = {};
    BOOL unmapped = FALSE;
    const int count = WideCharToMultiByte(kWindows1252, 0, wide, units, bytes, sizeof bytes, nullptr, &unmapped);
    // Characters without a Windows-1252 byte are dropped.
    if (unmapped)
        return;
    for (int i = 0; i < count; ++i)
        m_driver->OnCharacter(static_cast<unsigned char>(bytes[i]));
}

void WindowMessageInputSource::Pointer(LPARAM lParam, WPARAM wParam)
{
    // Positions can be negative, for instance while the mouse is captured: a low word of 0xFFFB
    // must be read as -5, not 65531.
    const int windowX = short(LOWORD(lParam));
    const int windowY = short(HIWORD(lParam));
    int x = windowX, y = windowY;
    WindowToSurface(m_window, windowX, windowY, &x, &y);
    m_driver->OnPointer(x, y, Buttons(wParam));
}
