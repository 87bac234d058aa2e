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

enum ControllerSource : uint8_t {
    kFromButton = 1,
    kFromStick = 2,
};

// The key each controller button presses; 0 for none.
int KeyOfButton(int button)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return kKeyLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return kKeyRight;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return kKeyUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return kKeyDown;
    case SDL_CONTROLLER_BUTTON_A:
        return kKeySpace;
    case SDL_CONTROLLER_BUTTON_B:
        return kKeyEnter;
    case SDL_CONTROLLER_BUTTON_START:
        return kKeyP;
    case SDL_CONTROLLER_BUTTON_BACK:
        return kKeyEscape;
    default:
        return 0;
    }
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
    m_controllerHeld.fill(0);
}

bool InputDriver::Init(IEnvironment*, HWND window)
{
    if (m_started)
        Shutdown();
    m_window = window;
    ClearKeys();
    SDL_AddEventWatch(&InputDriver::Watch, this);
    m_started = true;
    // Without controller support the keyboard still works.
    m_controllerSystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_controllerSystem)
        LogWarning("InputDriver: no game controllers: %s", SDL_GetError());
    for (int i = 0; m_controllerSystem && i < SDL_NumJoysticks(); ++i)
        OpenController(i);
    return true;
}

void InputDriver::Shutdown()
{
    if (m_started)
        SDL_DelEventWatch(&InputDriver::Watch, this);
    m_started = false;
    CloseControllers();
    ClearKeys();
}

void InputDriver::OpenController(int deviceIndex)
{
    if (!m_controllerSystem || deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks() ||
        !SDL_IsGameController(deviceIndex))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        LogWarning("InputDriver: cannot open the game controller %d: %s", deviceIndex, SDL_GetError());
        return;
    }
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // Opening one twice only counts it twice: give the second back.
    if (m_controllers.count(id) != 0) {
        SDL_GameControllerClose(controller);
        return;
    }
    m_controllers[id] = controller;
    Log("InputDriver: game controller \"%s\" plugged in", SDL_GameControllerName(controller));
}

void InputDriver::CloseController(SDL_JoystickID id)
{
    auto it = m_controllers.find(id);
    if (it == m_controllers.end())
        return;
    SDL_GameControllerClose(it->second);
    m_controllers.erase(it);
    // Whatever a controller held is let go: a pulled one sends no releases.
    for (int code = 1; code < 256; ++code)
        if (m_controllerHeld[static_cast<size_t>(code)] != 0) {
            m_controllerHeld[static_cast<size_t>(code)] = 0;
            ReleaseKey(code, 0);
        }
}

void InputDriver::CloseControllers()
{
    for (auto& [id, controller] : m_controllers)
        SDL_GameControllerClose(controller);
    m_controllers.clear();
    m_devicesToOpen.clear();
    if (m_controllerSystem)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_controllerSystem = false;
}

void InputDriver::Update(float)
{
    std::vector<int> devices;
    devices.swap(m_devicesToOpen);
    for (int device : devices)
        OpenController(device);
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

void InputDriver::PressKey(int code, int32_t mods, bool repeat)
{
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
    if (!was && sources != 0)
        PressKey(code, 0, false);
    else if (was && sources == 0)
        ReleaseKey(code, 0);
}

void InputDriver::HandleController(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // Opened outside the watch, which may run inside SDL's own event code.
        m_devicesToOpen.push_back(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(event.cdevice.which);
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (m_controllers.count(event.cbutton.which) == 0)
            return;
        HoldFromController(KeyOfButton(event.cbutton.button), kFromButton, event.type == SDL_CONTROLLERBUTTONDOWN);
        return;
    case SDL_CONTROLLERAXISMOTION: {
        if (m_controllers.count(event.caxis.which) == 0)
            return;
        const int value = event.caxis.value;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX) {
            HoldFromController(kKeyLeft, kFromStick, value < -kStickDeadZone);
            HoldFromController(kKeyRight, kFromStick, value > kStickDeadZone);
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            HoldFromController(kKeyUp, kFromStick, value < -kStickDeadZone);
            HoldFromController(kKeyDown, kFromStick, value > kStickDeadZone);
        }
        return;
    }
    default:
        return;
    }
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
        if (event.type == SDL_KEYUP)
            ReleaseKey(code, mods);
        else
            PressKey(code, mods, event.key.repeat != 0);
        return;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        HandleController(event);
        return;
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
