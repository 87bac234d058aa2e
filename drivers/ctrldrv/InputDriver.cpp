#include "drivers/ctrldrv/InputDriver.h"

#include "drivers/ctrldrv/ScanCodes.h"
#include "framework/Log.h"
#include "framework/plugins/KeyCodes.h"
#include "platform/Presentation.h"
#include "platform/TextEncoding.h"

#include <string>

namespace {

int32_t Modifiers(uint16_t mod)
{
    return ((mod & KMOD_CTRL) ? 1 : 0) | ((mod & KMOD_SHIFT) ? 2 : 0);
}

int16_t Clamp16(int v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

} // namespace

InputDriver::~InputDriver()
{
    Shutdown();
}

// Forgets every held and pressed key and button.
void InputDriver::ClearKeys()
{
    m_down.reset();
    m_pressedSinceUpdate.reset();
    m_pressedBeforeUpdate.reset();
    m_pressedSinceStep.reset();
    m_inFixedStep = false;
    m_buttons = 0;
}

bool InputDriver::Init(IEnvironment*, HWND window)
{
    if (m_started)
        Shutdown();
    m_window = window;
    ClearKeys();
    SDL_AddEventWatch(&InputDriver::Watch, this);
    m_started = true;
    return true;
}

void InputDriver::Shutdown()
{
    if (m_started)
        SDL_DelEventWatch(&InputDriver::Watch, this);
    m_started = false;
    ClearKeys();
}

void InputDriver::Update(float)
{
    m_pressedBeforeUpdate = m_pressedSinceUpdate;
    m_pressedSinceUpdate.reset();
}

bool InputDriver::IsKeyDown(int key)
{
    return key >= 0 && key < 256 && m_down[key];
}

void InputDriver::SetFixedStep(bool running)
{
    m_inFixedStep = running;
    // A press counts at one step only.
    if (!running)
        m_pressedSinceStep.reset();
}

bool InputDriver::WasKeyPressed(int key)
{
    if (key < 0 || key >= 256)
        return false;
    return m_inFixedStep ? m_pressedSinceStep[key] : m_pressedBeforeUpdate[key];
}

bool InputDriver::IsTabReversed()
{
    return m_down[kKeyLeftShift] || m_down[kKeyRightShift];
}

const int32_t* InputDriver::GetMousePosition(int32_t* buffer)
{
    if (buffer) {
        buffer[0] = m_pointer[0];
        buffer[1] = m_pointer[1];
    }
    return buffer;
}

int InputDriver::Watch(void* self, SDL_Event* event)
{
    if (event)
        static_cast<InputDriver*>(self)->Handle(*event);
    return 0;
}

bool InputDriver::FromOurWindow(uint32_t windowId) const
{
    if (!m_window || windowId == 0)
        return true;
    SDL_Window* ours = GetSdlWindow(m_window);
    return !ours || SDL_GetWindowID(ours) == windowId;
}

void InputDriver::Send(int32_t kind, int a, int b, int32_t c)
{
    InputEvent record{kind, Clamp16(a), Clamp16(b), c};
    Dispatch(&record);
}

void InputDriver::MovePointer(int windowX, int windowY)
{
    int x = windowX, y = windowY;
    if (m_window && GetSdlWindow(m_window))
        WindowToSurface(m_window, windowX, windowY, &x, &y);
    m_pointer[0] = x;
    m_pointer[1] = y;
}

void InputDriver::Handle(const SDL_Event& event)
{
    if (!m_started)
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (!FromOurWindow(event.key.windowID))
            return;
        int code = ScanCodeFromSdl(event.key.keysym.scancode);
        if (code == 0)
            return;
        int32_t mods = Modifiers(event.key.keysym.mod);
        if (event.type == SDL_KEYUP) {
            m_down[code] = false;
            Send(kInputKeyUp, code, 0, mods);
            return;
        }
        if (!event.key.repeat) {
            m_pressedSinceUpdate[code] = true;
            m_pressedSinceStep[code] = true;
        }
        m_down[code] = true;
        Send(kInputKeyDown, code, 0, mods);
        // The GUI navigates and edits with arrow keys read as characters.
        if (code == kKeyUp || code == kKeyLeft || code == kKeyRight || code == kKeyDown)
            Send(kInputCharacter, 0, 0, code);
        return;
    }
    case SDL_TEXTINPUT: {
        if (!FromOurWindow(event.text.windowID))
            return;
        std::string bytes = Utf8ToWindows1252(event.text.text);
        for (unsigned char c : bytes)
            Send(kInputCharacter, 0, 0, c);
        return;
    }
    case SDL_MOUSEMOTION:
        if (!FromOurWindow(event.motion.windowID))
            return;
        MovePointer(event.motion.x, event.motion.y);
        Send(kInputPointerMoved, m_pointer[1], m_pointer[0], m_buttons);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!FromOurWindow(event.button.windowID))
            return;
        int bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                  : event.button.button == SDL_BUTTON_RIGHT  ? 2
                  : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                             : 0;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            m_buttons |= bit;
        else
            m_buttons &= ~bit;
        MovePointer(event.button.x, event.button.y);
        Send(kInputPointerMoved, m_pointer[1], m_pointer[0], m_buttons);
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (!FromOurWindow(event.wheel.windowID) || event.wheel.y == 0)
            return;
        int32_t kind = event.wheel.y > 0 ? kInputWheelForward : kInputWheelBack;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            kind = kind == kInputWheelForward ? kInputWheelBack : kInputWheelForward;
        Send(kind, m_pointer[1], m_pointer[0], 0);
        return;
    }
    default:
        return;
    }
}
