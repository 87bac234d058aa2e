/*
 * Turns reports of keys, pointer, wheel and controllers into key state and records for the
 * listeners. Keyboard and controller input meet in PressKey and ReleaseKey, which update the state
 * before Send dispatches the record. Presses are gathered in two sets with different lifetimes,
 * one handed over at each Update and one kept until a fixed step ends, and WasKeyPressed chooses
 * between them. Init clears the state before starting the source, and Shutdown stops the source
 * before clearing it.
 */
#include "drivers/ctrldrv/InputDriver.h"

#include "framework/plugins/KeyCodes.h"

namespace {

// Limits instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536.
int16_t Clamp16(int v)
{
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}

// Bits that combine in m_controllerHeld: 3 means that a button and the stick both hold the key.
enum ControllerSource : uint8_t {
    kFromButton = 1,
    kFromStick = 2,
};

// The key each controller button presses.
int KeyOfButton(ControllerButton button)
{
    switch (button) {
    case ControllerButton::Left:
        return kKeyLeft;
    case ControllerButton::Right:
        return kKeyRight;
    case ControllerButton::Up:
        return kKeyUp;
    case ControllerButton::Down:
        return kKeyDown;
    case ControllerButton::A:
        return kKeySpace;
    case ControllerButton::B:
        return kKeyEnter;
    case ControllerButton::Start:
        return kKeyP;
    case ControllerButton::Back:
        return kKeyEscape;
    }
    // HoldFromController ignores key 0.
    return 0;
}

} // namespace

InputDriver::~InputDriver()
{
    Shutdown();
}

// Forgets every held and pressed key and button.
void InputDriver::ClearKeys()
{
    // Listeners get no key-up records for the keys forgotten here, and the pointer position is
    // kept.
    m_down.reset();
    m_pressedSinceUpdate.reset();
    m_pressedBeforeUpdate.reset();
    m_pressedSinceStep.reset();
    m_inFixedStep = false;
    m_buttons = 0;
    m_controllerHeld.fill(0);
}

bool InputDriver::Init(IEnvironment*, HWND window)
{
    if (m_started)
        Shutdown();
    m_window = window;
    ClearKeys();
    m_source = CreateInputEventSource();
    if (!m_source->Start(this, window)) {
        m_source.reset();
        return false;
    }
    m_started = true;
    return true;
}

void InputDriver::Shutdown()
{
    if (m_source)
        m_source->Stop();
    m_source.reset();
    m_started = false;
    ClearKeys();
}

void InputDriver::Update(float seconds)
{
    if (m_source)
        m_source->Poll(seconds);
    // Follows the poll, so presses reported by it are included. WasKeyPressed answers for this set
    // until the next Update replaces it.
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
    // A press followed by two updates without a fixed step is gone from the update set but still
    // shows in the next step.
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

void InputDriver::Send(int32_t kind, int a, int b, int32_t c)
{
    InputEvent record{kind, Clamp16(a), Clamp16(b), c};
    Dispatch(&record);
}

void InputDriver::PressKey(int code, int32_t mods, bool repeat)
{
    // A repeat still sends a key-down record but does not count as a new press.
    if (!repeat) {
        m_pressedSinceUpdate[code] = true;
        m_pressedSinceStep[code] = true;
    }
    m_down[code] = true;
    Send(kInputKeyDown, code, 0, mods);
    // The GUI navigates with arrow keys read as characters, marked so that
    // no text field takes them for text.
    if (code == kKeyUp || code == kKeyLeft || code == kKeyRight || code == kKeyDown)
        Send(kInputCharacter, 0, 0, code | kInputNavigationKey);
}

void InputDriver::ReleaseKey(int code, int32_t mods)
{
    m_down[code] = false;
    Send(kInputKeyUp, code, 0, mods);
}

void InputDriver::HoldFromController(int code, uint8_t source, bool held)
{
    if (code <= 0 || code >= 256)
        return;
    uint8_t& sources = m_controllerHeld[static_cast<size_t>(code)];
    const bool was = sources != 0;
    sources = held ? static_cast<uint8_t>(sources | source) : static_cast<uint8_t>(sources & ~source);
    // Only the first hold and the last release reach the key. With the D-pad and then the stick
    // pushed left, sources goes 1, 3; letting go of the D-pad leaves 2 and the key stays down
    // until the stick returns and gives 0.
    if (!was && sources != 0)
        PressKey(code, 0, false);
    else if (was && sources == 0)
        ReleaseKey(code, 0);
}

void InputDriver::OnKey(int code, int32_t mods, bool down, bool repeat)
{
    // Code 0 stands for no key, and the bitsets do not check an index given in brackets.
    if (code <= 0 || code >= 256)
        return;
    if (down)
        PressKey(code, mods, repeat);
    else
        ReleaseKey(code, mods);
}

void InputDriver::OnCharacter(unsigned char character)
{
    if (character >= 32 && character != 127)
        Send(kInputCharacter, 0, 0, character);
}

void InputDriver::OnPointer(int surfaceX, int surfaceY, int32_t buttons)
{
    m_pointer[0] = surfaceX;
    m_pointer[1] = surfaceY;
    m_buttons = buttons;
    // The record carries y before x, as the wheel records do.
    Send(kInputPointerMoved, m_pointer[1], m_pointer[0], m_buttons);
}

void InputDriver::OnWheel(bool forward)
{
    Send(forward ? kInputWheelForward : kInputWheelBack, m_pointer[1], m_pointer[0], 0);
}

void InputDriver::OnControllerButton(ControllerButton button, bool down)
{
    HoldFromController(KeyOfButton(button), kFromButton, down);
}

void InputDriver::OnControllerStick(bool vertical, int value)
{
    // Both directions are updated at each report, so a jump from -20000 to 20000 releases the left
    // key and then presses the right one. Exactly 12000 either way presses nothing.
    HoldFromController(vertical ? kKeyUp : kKeyLeft, kFromStick, value < -kStickDeadZone);
    HoldFromController(vertical ? kKeyDown : kKeyRight, kFromStick, value > kStickDeadZone);
}

void InputDriver::OnControllerGone()
{
    for (int code = 1; code < 256; ++code)
        if (m_controllerHeld[static_cast<size_t>(code)] != 0) {
            // Drops both source bits at once, so each key gets a single key-up.
            m_controllerHeld[static_cast<size_t>(code)] = 0;
            ReleaseKey(code, 0);
        }
}
