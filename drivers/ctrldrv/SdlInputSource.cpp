/*
 * Translates SDL events into calls on the InputDriver given to Start. SDL runs Watch for each
 * event, and Handle filters it by window, converts it and reports keys, text, pointer and wheel,
 * or passes it to HandleController. A controller that is plugged in only joins m_devicesToOpen
 * until Poll opens it, so hot-plugging depends on Poll being called. m_controllers holds the
 * opened handles by instance id and decides whose buttons and sticks count. Stop undoes Start, and
 * runs at the head of each Start and in the destructor.
 */
#include "drivers/ctrldrv/SdlInputSource.h"

#include "drivers/ctrldrv/InputDriver.h"
#include "drivers/ctrldrv/ScanCodes.h"
#include "framework/Log.h"
#include "platform/Presentation.h"
#include "platform/TextEncoding.h"

#include <string>

namespace {

// Bit 0 is Ctrl and bit 1 is Shift, from either side of the keyboard, so Ctrl+Shift gives 3.
int32_t Modifiers(uint16_t mod)
{
    return ((mod & KMOD_CTRL) ? 1 : 0) | ((mod & KMOD_SHIFT) ? 2 : 0);
}

// A button outside these eight returns false and leaves *out unwritten, so the result must be
// tested before *out is read.
bool ButtonOfSdl(int button, ControllerButton* out)
{
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        *out = ControllerButton::Left;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        *out = ControllerButton::Right;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        *out = ControllerButton::Up;
        return true;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        *out = ControllerButton::Down;
        return true;
    case SDL_CONTROLLER_BUTTON_A:
        *out = ControllerButton::A;
        return true;
    case SDL_CONTROLLER_BUTTON_B:
        *out = ControllerButton::B;
        return true;
    case SDL_CONTROLLER_BUTTON_START:
        *out = ControllerButton::Start;
        return true;
    case SDL_CONTROLLER_BUTTON_BACK:
        *out = ControllerButton::Back;
        return true;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<InputEventSource> CreateInputEventSource()
{
    return std::make_unique<SdlInputSource>();
}

SdlInputSource::~SdlInputSource()
{
    Stop();
}

bool SdlInputSource::Start(InputDriver* driver, HWND window)
{
    // Without this, a second Start would attach the watch twice and each event would be reported
    // twice.
    Stop();
    m_driver = driver;
    m_window = window;
    m_buttons = 0;
    SDL_AddEventWatch(&SdlInputSource::Watch, this);
    m_watching = true;
    // Without controller support the keyboard still works.
    m_controllerSystem = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!m_controllerSystem)
        LogWarning("InputDriver: no game controllers: %s", SDL_GetError());
    // Opens what is already plugged in without waiting for a Poll. SDL may announce the same
    // devices through the watch as well; OpenController sorts out the duplicates by instance id.
    for (int i = 0; m_controllerSystem && i < SDL_NumJoysticks(); ++i)
        OpenController(i);
    return true;
}

void SdlInputSource::Stop()
{
    // The watch goes before the controllers, so that events raised while they close cannot reach
    // Handle and change m_controllers under the loop in CloseControllers.
    if (m_watching)
        SDL_DelEventWatch(&SdlInputSource::Watch, this);
    m_watching = false;
    CloseControllers();
}

void SdlInputSource::Poll(float)
{
    // The list is swapped out first because opening a device may bring new announcements, and a
    // push_back on the vector being walked would invalidate the loop's iterators.
    std::vector<int> devices;
    devices.swap(m_devicesToOpen);
    for (int device : devices)
        OpenController(device);
}

void SdlInputSource::OpenController(int deviceIndex)
{
    // Device indices shift as devices come and go, so an index queued by the watch is checked
    // against the present list before use.
    if (!m_controllerSystem || deviceIndex < 0 || deviceIndex >= SDL_NumJoysticks() ||
        !SDL_IsGameController(deviceIndex))
        return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) {
        LogWarning("InputDriver: cannot open the game controller %d: %s", deviceIndex, SDL_GetError());
        return;
    }
    // The instance id stays with the device while it is plugged in, and button, axis and removal
    // events carry it, which makes it the key of the map.
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // Opening one twice only counts it twice: give the second back.
    if (m_controllers.count(id) != 0) {
        SDL_GameControllerClose(controller);
        return;
    }
    m_controllers[id] = controller;
    Log("InputDriver: game controller \"%s\" plugged in", SDL_GameControllerName(controller));
}

void SdlInputSource::CloseController(SDL_JoystickID id)
{
    auto it = m_controllers.find(id);
    if (it == m_controllers.end())
        return;
    SDL_GameControllerClose(it->second);
    m_controllers.erase(it);
    // A pulled controller sends no releases.
    m_driver->OnControllerGone();
}

// Tells the driver nothing, unlike CloseController: m_driver is still null when a source that was
// never started is destroyed.
void SdlInputSource::CloseControllers()
{
    for (auto& [id, controller] : m_controllers)
        SDL_GameControllerClose(controller);
    m_controllers.clear();
    m_devicesToOpen.clear();
    // SDL counts the starts of a subsystem, so only a start that succeeded is given back, and only
    // after the handles are closed.
    if (m_controllerSystem)
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    m_controllerSystem = false;
}

int SdlInputSource::Watch(void* self, SDL_Event* event)
{
    if (event)
        static_cast<SdlInputSource*>(self)->Handle(*event);
    // SDL ignores the result of an event watch, so 0 does not take the event out of the queue.
    return 0;
}

// Rejects only events that name a different window. Without a window of our own, without an id in
// the event, or when the handle has no SDL window, there is nothing to compare and the event is
// accepted.
bool SdlInputSource::FromOurWindow(uint32_t windowId) const
{
    if (!m_window || windowId == 0)
        return true;
    SDL_Window* ours = GetSdlWindow(m_window);
    return !ours || SDL_GetWindowID(ours) == windowId;
}

void SdlInputSource::MovePointer(int windowX, int windowY, int32_t buttons)
{
    int x = windowX, y = windowY;
    if (m_window && GetSdlWindow(m_window))
        WindowToSurface(m_window, windowX, windowY, &x, &y);
    m_driver->OnPointer(x, y, buttons);
}

void SdlInputSource::HandleController(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        // Opened outside the watch, which may run inside SDL's own event code.
        m_devicesToOpen.push_back(event.cdevice.which);
        return;
    // Here cdevice.which is an instance id, whereas in the added event above it is a device index.
    case SDL_CONTROLLERDEVICEREMOVED:
        CloseController(event.cdevice.which);
        return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        ControllerButton button;
        if (m_controllers.count(event.cbutton.which) == 0 || !ButtonOfSdl(event.cbutton.button, &button))
            return;
        m_driver->OnControllerButton(button, event.type == SDL_CONTROLLERBUTTONDOWN);
        return;
    }
    case SDL_CONTROLLERAXISMOTION:
        if (m_controllers.count(event.caxis.which) == 0)
            return;
        // Only the left stick is reported, with true for the vertical axis. SDL's vertical value
        // grows downwards and is passed on as it is.
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX)
            m_driver->OnControllerStick(false, event.caxis.value);
        else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
            m_driver->OnControllerStick(true, event.caxis.value);
        return;
    default:
        return;
    }
}

void SdlInputSource::Handle(const SDL_Event& event)
{
    if (!m_watching)
        return;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (!FromOurWindow(event.key.windowID))
            return;
        int code = ScanCodeFromSdl(event.key.keysym.scancode);
        if (code == 0)
            return;
        m_driver->OnKey(code, Modifiers(event.key.keysym.mod), event.type == SDL_KEYDOWN, event.key.repeat != 0);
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
        // One text event can hold several characters, each a single byte after conversion. Reading
        // them as unsigned char keeps those above 127 positive: é is 233, not -23.
        std::string bytes = Utf8ToWindows1252(event.text.text);
        for (unsigned char c : bytes)
            m_driver->OnCharacter(c);
        return;
    }
    case SDL_MOUSEMOTION:
        if (!FromOurWindow(event.motion.windowID))
            return;
        MovePointer(event.motion.x, event.motion.y, m_buttons);
        return;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (!FromOurWindow(event.button.windowID))
            return;
        // The mask is updated before MovePointer, so the driver sees the state after the click.
        // With left and right held it is 3, and letting go of left leaves 2. Other buttons give 0:
        // they change no bit but still report the position.
        int bit = event.button.button == SDL_BUTTON_LEFT     ? 1
                  : event.button.button == SDL_BUTTON_RIGHT  ? 2
                  : event.button.button == SDL_BUTTON_MIDDLE ? 4
                                                             : 0;
        if (event.type == SDL_MOUSEBUTTONDOWN)
            m_buttons |= bit;
        else
            m_buttons &= ~bit;
        MovePointer(event.button.x, event.button.y, m_buttons);
        return;
    }
    case SDL_MOUSEWHEEL: {
        if (!FromOurWindow(event.wheel.windowID) || event.wheel.y == 0)
            return;
        // A flipped wheel delivers y with the opposite sign, so y = -1 counts as forward there.
        bool forward = event.wheel.y > 0;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            forward = !forward;
        m_driver->OnWheel(forward);
        return;
    }
    default:
        return;
    }
}
